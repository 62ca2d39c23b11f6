#pragma once
// The advanced material's default family: the "default" base shader with a
// luminosity channel (colour times amount), a reflection switched on by a
// non-black "ams-reflect-color" or its texture, and a transparency that is
// the opacity colour itself while "base-use-os-as-tx-on" is set. The
// Oren-Nayar base shader changes the diffuse BRDF and the index field.

#include "Materials/TolvekPalvioPAMMaterial.h"

class CTolvekMultipliedTexture;

class CTolvekPalvioPAMDefault : public CTolvekPalvioPAMMaterial {
 public:
  CTolvekPalvioPAMDefault(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekPalvioPAMDefault() override;

  // Gives back what the inputs hold but the components', the luminosity
  // texture's and the scene's, the colour accumulator's inputs first.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // "ams-luminosity-color" times "ams-luminosity-amount", one multiplied
  // texture made on first use.
  bool SetLuminosityColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  // Reflection is off when "ams-reflect-color" is exactly black and its
  // slot has no texture switched on.
  bool SetDoReflectParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  // The channel of "ams-reflect-color".
  bool SetReflectColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;

 protected:
  bool OpacityIsTransparency(const CUlMpxContent& content) const override;
  const char* VisitorName() const override { return "PAMMaterial"; }

 private:
  CTolvekMultipliedTexture* m_pLuminosityTexture = nullptr;
  CTolvekTexture* m_pReflectColorTexture = nullptr;
};

class CTolvekPalvioPAMOrenNayar : public CTolvekPalvioPAMDefault {
 public:
  CTolvekPalvioPAMOrenNayar(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
};
