#include "Textures/TolvekSharedBitmap.h"

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/IParameter.h>

namespace {
// Set once, when the content manager is made.
ITolvekBitmapTextures* g_bitmapTextures = nullptr;
}  // namespace

ITolvekBitmapTextures* TolvekBitmapTextures() { return g_bitmapTextures; }

void TolvekSetBitmapTextures(ITolvekBitmapTextures* textures) { g_bitmapTextures = textures; }

bool CTolvekSharedBitmap::Acquire(const CUlMpxTexture& content, bool bump) {
  ITolvekBitmapTextures* manager = TolvekBitmapTextures();
  Orvex::IQVTexImage2D* texture = manager != nullptr ? manager->GetBitmapTexture(&content, bump) : nullptr;
  if (texture == nullptr) return false;
  // The old reference goes back before the new texture is used; the same
  // texture again only gives back the reference just taken.
  if (texture != m_pTexture) {
    Release();
    m_pTexture = texture;
  } else {
    manager->ReleaseBitmapTexture(texture);
  }
  return true;
}

bool CTolvekSharedBitmap::Bind(const CUlMpxTexture& content, bool bump, Orvex::Effects::IParameter* parameter) {
  if (parameter == nullptr || !Acquire(content, bump)) return false;
  return parameter->Set(Orvex::Effects::QVtexture(m_pTexture->GetQVTexture()));
}

void CTolvekSharedBitmap::Release() {
  if (m_pTexture == nullptr) return;
  if (ITolvekBitmapTextures* manager = TolvekBitmapTextures()) manager->ReleaseBitmapTexture(m_pTexture);
  m_pTexture = nullptr;
}
