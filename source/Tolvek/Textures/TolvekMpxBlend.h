#pragma once
// The blend texture ("TextureMpxBlend"): colour one and colour two mixed
// by a mask, the "blend-texture" child when "texture-on" is set, else a
// constant grey of "blend-factor". Child entry 2 holds the mask texture's
// translator.

#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekMpxBlend : public CTolvekMpx2ColorBase {
 public:
  CTolvekMpxBlend(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxBlend() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

 protected:
  virtual bool SetTextureMask(const CUlMpxContent& content, IParameter* parameter);

 private:
  IShader* m_pConstantColorShader = nullptr;
};
