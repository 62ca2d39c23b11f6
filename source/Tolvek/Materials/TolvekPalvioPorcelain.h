#pragma once
// The older renderer's porcelain: a diffuse base, a Phong highlight and a
// reflection weighted by the Fresnel term of "fresnel-ior" and scaled by
// "reflectivity", without refraction, on a "SurfaceAssembly".

#include "Materials/TolvekBRDFComponent.h"
#include "Materials/TolvekMaterialWrapper.h"

class CTolvekPalvioPorcelain : public CTolvekMaterialWrapper {
 public:
  CTolvekPalvioPorcelain(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekPalvioPorcelain() override;

  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // Gives back what the inputs hold but the components' and the scene's;
  // the Fresnel reflect colour goes together with its constant colour.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // A null probe: porcelain never refracts.
  bool ConnectRefraction(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetHighlightLevelName() const override { return L"hilight-level"; }

 protected:
  // Root, BRDF, reflection, bump, highlight.
  bool CreateComponents(const CUlMpxContent& content) override;

 private:
  // A "TextureFresnel" over a "TextureConstantColor", made once and refilled.
  bool SetFresnelReflectColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  CTolvekPorcelainBRDFComponent m_BRDFComponent;
};
