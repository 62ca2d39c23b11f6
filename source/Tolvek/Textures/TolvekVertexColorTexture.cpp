/*
 * Translates vertex colours through a single root shader. CreateShader names the shader,
 * PrepareRootShader binds its coordinate input, and VisitShaderParameter answers for its
 * parameters one by one.
 */
#include "Textures/TolvekVertexColorTexture.h"

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Textures/TolvekTextureTypes.h"

CTolvekVertexColorTexture::CTolvekVertexColorTexture(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekTexture(sceneServer, parent) {
  SetTypeId(TolvekVertexColorTextureType());
}

bool CTolvekVertexColorTexture::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureVertexColor", content);
}

void CTolvekVertexColorTexture::PrepareRootShader() {
  RootShader()->SetCoord(nullptr, "m_vCoord", "CoordVertexColors");
}

bool CTolvekVertexColorTexture::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  // PrepareRootShader has bound this input, so it is reported as handled without being set again.
  if (name == "m_vCoord") return true;
  if (name == "m_iSubID") return parameter->Set(0);
  return UnknownParameter(name, L"Vertex Color Texture: Unknown shader parameter: ");
}
