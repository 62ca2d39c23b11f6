#pragma once
// The advanced material's Lambert family: the "lambert" base shader without
// luminosity or reflection (a black luminosity and reflect colour, a null
// reflection probe, never reflective) and a transparency that is always the
// inverse of the opacity colour. The paper base shader changes the diffuse
// BRDF.

#include "Materials/TolvekPalvioPAMMaterial.h"

class CTolvekPalvioPAMLambert : public CTolvekPalvioPAMMaterial {
 public:
  CTolvekPalvioPAMLambert(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekPalvioPAMLambert() override;

  // Gives back what the inputs hold but the components' and the scene's.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // A null probe.
  bool ConnectReflection(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  bool SetLuminosityColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  bool SetDoReflectParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  bool SetReflectColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;

 protected:
  bool OpacityIsTransparency(const CUlMpxContent&) const override { return false; }
  const char* VisitorName() const override { return "PalvioLambert"; }
};

class CTolvekPalvioPAMPaper : public CTolvekPalvioPAMLambert {
 public:
  CTolvekPalvioPAMPaper(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
};
