#pragma once
// The older renderer's glass: a "SurfaceAssemblyDielectric" with a Fresnel
// weighted reflection, a refraction that is always on, a highlight, a bump
// and an absorption function ("AbsorptionNull", "AbsorptionLinearRGB" or
// "AbsorptionExponentialRGB") whose colour, start, scale and absorptivity
// come from the content's "refraction-…" fields.

#include "Materials/TolvekMaterialWrapper.h"

class CTolvekPalvioGlass : public CTolvekMaterialWrapper {
 public:
  CTolvekPalvioGlass(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekPalvioGlass() override;

  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // Gives back what the inputs hold but the components' and the scene's; an
  // absorption shader goes together with its colour channel.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetHighlightLevelName() const override { return L"highlight-level"; }

 protected:
  // Root, reflection, refraction, bump, highlight.
  bool CreateComponents(const CUlMpxContent& content) override;

 private:
  // The absorption shader of the content's type (a null one while
  // absorption is off), made anew only when the class changes, then its
  // colour channel and distances. False for an unknown type.
  bool SetAbsorption(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // The input holds a shader of the class: another one goes back with its
  // colour channel. The new shader's defaults are given back.
  bool UseAbsorptionClass(Orvex::Effects::IParameter* parameter, const char* className);
  bool SetAbsorptionInputs(const CUlMpxContent& content, Orvex::Effects::IShader* absorption);

  CTolvekTexture* m_pAbsorptionColorTexture = nullptr;
};
