#pragma once
// The fractional Brownian motion texture ("TextureMpxFBm") and the
// turbulence texture ("TextureMpxTurbulence"), which shares its inputs:
// roughness, gain and the octave count. Both shaders read the scene's
// improved-noise permutation, bound once when the shader is made.

#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekMpxFbm : public CTolvekMpx2ColorBase {
 public:
  CTolvekMpxFbm(ITolvekSceneServer* sceneServer, void* parent);

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
};

class CTolvekMpxTurbulence : public CTolvekMpxFbm {
 public:
  CTolvekMpxTurbulence(ITolvekSceneServer* sceneServer, void* parent);

  bool CreateShader(const CUlMpxContent& content) override;
};
