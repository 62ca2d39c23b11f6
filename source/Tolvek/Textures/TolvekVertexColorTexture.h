#pragma once
// The mesh's vertex colours as a texture ("TextureVertexColor"): its
// coordinate input is bound to the vertex-colour stream at creation and its
// sub-object index is always 0.

#include "Textures/TolvekTexture.h"

class CTolvekVertexColorTexture : public CTolvekTexture {
 public:
  CTolvekVertexColorTexture(ITolvekSceneServer* sceneServer, void* parent);
  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

 protected:
  void PrepareRootShader() override;
};
