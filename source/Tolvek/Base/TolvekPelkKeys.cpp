/*
 * Makes texture copies that the caller owns, from a pointer or from an instance id looked up in
 * the open documents, and compares two textures by render CRC.
 */
#include "Base/TolvekPelkKeys.h"

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

std::unique_ptr<CUlMpxTexture> TolvekCopyTexture(const CUlMpxTexture* texture) {
  if (!texture) return nullptr;
  std::unique_ptr<CUlMpxContent> copy(texture->MakeCopy());
  // A copy that is no texture is still owned here, so it is freed.
  if (!CUlMpxTexture::Cast(copy.get())) return nullptr;
  return std::unique_ptr<CUlMpxTexture>(CUlMpxTexture::Cast(copy.release()));
}

std::unique_ptr<CUlMpxTexture> TolvekCopyNamedTexture(const CUlMpxVariant& on, const CUlMpxVariant& instance) {
  if (!on.AsSmartBool(false, false) || instance.IsNull()) return nullptr;
  return TolvekCopyTexture(CUlMpxTexture::Cast(UlMpxFindContentInstance(instance.AsUuid())));
}

bool TolvekTexturesRenderAlike(const CUlMpxTexture* a, const CUlMpxTexture* b) {
  return !a || !b || a->RenderCRC() == b->RenderCRC();
}
