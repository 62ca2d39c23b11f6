#pragma once
// The advanced material's velvet: the default family with a diffuse plus
// sheen BRDF, its own index field, and a reflect colour that is a
// "TolvekVelvetReflectivity" over the "ams-reflect-color" channel which,
// with "ams-velvet-lock-to-sheen-on", follows the sheen's backscatter,
// edginess and roughness shaders.

#include "Materials/TolvekPalvioPAMDefault.h"

class CTolvekPAMBRDFVelvetComponent;

class CTolvekPalvioPAMVelvet : public CTolvekPalvioPAMDefault {
 public:
  CTolvekPalvioPAMVelvet(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  // Gives back the reflectivity's own channel before the surface goes.
  ~CTolvekPalvioPAMVelvet() override;

  // The shared update, then the reflectivity's inputs.
  bool Update(const CUlMpxContent& content) override;
  // The input holds a "TolvekVelvetReflectivity".
  bool SetReflectColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  virtual bool ReflectivityReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  virtual bool ReflectivityParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  virtual bool SetSheenBackscatterParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetSheenEdginessParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetSheenRoughnessParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

 private:
  // The shader the surface's "m_rReflectColor" holds, or null.
  Orvex::Effects::IShader* Reflectivity() const;
  // One of the velvet BRDF's sheen shaders into the input; false without
  // a velvet BRDF or without the shader.
  using SheenShader = Orvex::Effects::IShader* (CTolvekPAMBRDFVelvetComponent::*)() const;
  bool SetSheenShader(SheenShader which, Orvex::Effects::IParameter* parameter);

  const CUlMpxContent* m_pReflectivityContent = nullptr;
};
