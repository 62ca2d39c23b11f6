#pragma once
// The gradient texture ("TextureMpxGradient"): colour one to colour two
// along "gradient-type", optionally shaped by the curve of
// "custom-curve-data" (a 512-texel curve texture). A curve that cannot be
// made switches the shader's curve off for that update, with a warning,
// so the gradient stays the plain one.

#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekCustomCurveTexture;

class CTolvekMpxGradient : public CTolvekMpx2ColorBase {
 public:
  CTolvekMpxGradient(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxGradient() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

 protected:
  // m_iUseCustomCurve: "custom-curve" when the curve texture could be
  // made, else 0. Builds the curve texture for the update.
  virtual bool SetUseCustomCurve(const CUlMpxContent& content, IParameter* parameter);
  // m_sCustomCurve: the curve texture when it was made; left as it is
  // otherwise (the shader does not read it then).
  virtual bool SetCustomCurve(const CUlMpxContent& content, IParameter* parameter);

 private:
  // Brings the curve texture up to date with "custom-curve-data"; false,
  // with "MPX Gradient: Could not set custom curve", when it cannot be made.
  bool UpdateCustomCurve(const CUlMpxContent& content);

  CTolvekCustomCurveTexture* m_pCustomCurve = nullptr;
  bool m_bCustomCurveReady = false;
};
