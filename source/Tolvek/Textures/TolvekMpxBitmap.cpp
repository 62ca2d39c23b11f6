/*
 * Translates a bitmap texture into a "TextureImage" shader whose image comes from a changed copy
 * of the content. Both SetBitmap versions go through BindNeutralCopy, which copies, optionally
 * prepares, neutralises and then binds through m_image. The HDR child differs only in its
 * preparing step and its local transform.
 */
#include "Textures/TolvekMpxBitmap.h"

#include <memory>

#include <ulvane/MpxTexture.h>

#include "Textures/TolvekTextureTypes.h"

void TolvekNeutraliseTexture(CUlMpxTexture& texture) {
  texture.SetRepeat(KV_3dVector(1, 1, 1));
  texture.SetOffset(KV_3dVector(0, 0, 0));
  texture.SetRotation(KV_3dVector(0, 0, 0));
  texture.SetProjectionMode(CUlMpxTexture::mapping_channel);
  texture.SetAdjustmentClamp(false);
  texture.SetAdjustmentScaleToClamp(false);
  texture.SetAdjustmentGrayscale(false);
  texture.SetAdjustmentInvert(false);
  // The neutral gain is 0.5, unlike gamma, saturation and multiplier, which are neutral at 1.
  texture.SetAdjustmentGain(0.5);
  texture.SetAdjustmentGamma(1.0);
  texture.SetAdjustmentHueShift(0.0);
  texture.SetAdjustmentSaturation(1.0);
  texture.SetAdjustmentMultiplier(1.0);
}

CTolvekMpxBitmap::CTolvekMpxBitmap(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  SetTypeId(uuidBasicTextureType);
}

bool CTolvekMpxBitmap::CreateShader(const CUlMpxContent& content) {
  return RecreateRootShader("TextureImage", content);
}

bool CTolvekMpxBitmap::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  if (name == "m_rCoordGen") return SetCoordGen(*CurrentContent(), parameter);
  if (name == "m_sBitmap") return SetBitmap(*CurrentContent(), parameter);
  return UnknownParameter(name);
}

bool CTolvekMpxBitmap::SetBitmap(const CUlMpxContent& content, IParameter* parameter) {
  return BindNeutralCopy(content, parameter, nullptr);
}

bool CTolvekMpxBitmap::BindNeutralCopy(const CUlMpxContent& content, IParameter* parameter,
                                       void (*prepare)(CUlMpxTexture&)) {
  // All changes are made to this copy, which is freed on return, so the document's content keeps
  // its own mapping and adjustments.
  const std::unique_ptr<CUlMpxContent> copy(content.MakeCopy());
  CUlMpxTexture* texture = CUlMpxTexture::Cast(copy.get());
  if (texture == nullptr) return false;
  // The preparing step runs first, so where both write the same setting the neutral value wins.
  if (prepare != nullptr) prepare(*texture);
  TolvekNeutraliseTexture(*texture);
  // The copy has no material above it: the bump use was decided on the
  // document's content by the update.
  return m_image.Bind(*texture, UsesLinearWorkflow(), parameter);
}

namespace {

// The host reads an HDR image flat, unrotated and unscaled; projection,
// rotation and multiplier are applied by the shaders around the image.
void FlattenHDR(CUlMpxTexture& texture) {
  // These settings are written by parameter name, before TolvekNeutraliseTexture resets the
  // general mapping and adjustments.
  texture.SetParameter(L"input-projection", CUlMpxVariant(1));
  texture.SetParameter(L"output-projection", CUlMpxVariant(1));
  texture.SetParameter(L"altitude", CUlMpxVariant(0.0f));
  texture.SetParameter(L"azimuth", CUlMpxVariant(0.0f));
  texture.SetParameter(L"multiplier", CUlMpxVariant(1.0f));
  texture.SetParameter(L"tone-mapping", CUlMpxVariant(2));
}

}  // namespace

CTolvekHDRChild::CTolvekHDRChild(ITolvekSceneServer* sceneServer, void* parent) : CTolvekMpxBitmap(sceneServer, parent) {
  SetTypeId(TolvekHDRChildTextureType());
}

bool CTolvekHDRChild::SetBitmap(const CUlMpxContent& content, IParameter* parameter) {
  // The caller's content still holds its projection, rotation and multiplier, since only the copy
  // is flattened.
  return BindNeutralCopy(content, parameter, &FlattenHDR);
}

bool CTolvekHDRChild::GetLocalTransform(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  // Content that is not a texture is mapped by the identity instead of failing.
  return SetTransformParameter(texture != nullptr ? texture->LocalMappingTransform() : KV_Xform::Identity(), parameter);
}
