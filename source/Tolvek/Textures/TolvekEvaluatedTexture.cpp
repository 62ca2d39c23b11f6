/*
 * Samples an image of the host's evaluation through a "TextureImage" shader, whose visited inputs
 * lead to the coordinate generator or to the shared bitmap.
 */
#include "Textures/TolvekEvaluatedTexture.h"

#include <ulvane/MpxTexture.h>

#include "Textures/TolvekTextureTypes.h"

CTolvekEvaluatedTexture::CTolvekEvaluatedTexture(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  SetTypeId(TolvekEvaluatedTextureType());
}

bool CTolvekEvaluatedTexture::CreateShader(const CUlMpxContent& content) {
  return RecreateRootShader("TextureImage", content);
}

bool CTolvekEvaluatedTexture::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  // Both setters below dereference CurrentContent, so this check has to come first.
  if (!CanVisit(parameter)) return false;
  if (name == "m_rCoordGen") return SetCoordGen(*CurrentContent(), parameter);
  if (name == "m_sBitmap") return SetBitmapParameter(*CurrentContent(), parameter);
  return UnknownParameter(name);
}

bool CTolvekEvaluatedTexture::SetBitmapParameter(const CUlMpxContent& content, IParameter* parameter) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(&content);
  // Content that is not a texture fails the cast and leaves the held bitmap alone.
  return texture != nullptr && m_bitmap.Bind(*texture, UsesLinearWorkflow(), parameter);
}
