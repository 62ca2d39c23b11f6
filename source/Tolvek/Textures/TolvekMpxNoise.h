#pragma once
// The general noise texture ("TextureMpxNoise"): octaves of one of eight
// noise functions ("noise-type"), summed as a fractal sum or turbulence,
// clamped, scaled, inverted and gained. The function is a second shader in
// m_noiseFunction whose class names it; every lookup table that class
// declares is bound from the scene's noise tables.

#include "Textures/TolvekMpx2ColorBase.h"

class CTolvekMpxNoise : public CTolvekMpx2ColorBase {
 public:
  CTolvekMpxNoise(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxNoise() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // One input of the noise-function shader: a lookup table (false when the
  // scene has none to give) or m_t (left alone).
  virtual bool VisitNoiseFunctionParameter(const std::string& name, IParameter* parameter);

  // The noise-function class of a "noise-type" (compared without regard
  // to case); null for an unknown type.
  static const char* NoiseFunctionClass(const std::wstring& noiseType);

 private:
  bool SetNoiseFunction(const CUlMpxContent& content, IParameter* parameter);

  IShader* m_pNoiseFunctionShader = nullptr;
};
