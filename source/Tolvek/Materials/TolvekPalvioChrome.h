#pragma once
// The older renderer's chrome: a purely reflective "SurfaceAssembly" with no
// diffuse part and no refraction. The reflection probe, the highlight and
// the bump come from components; the highlight level is "highlight-level"
// divided by 100.

#include "Materials/TolvekMaterialWrapper.h"

class CTolvekPalvioChrome : public CTolvekMaterialWrapper {
 public:
  CTolvekPalvioChrome(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekPalvioChrome() override;

  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // Gives back what the inputs hold but the components' and the scene's,
  // the colour accumulator's inputs first; always true.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // A null probe: chrome never refracts.
  bool ConnectRefraction(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetHighlightLevelName() const override { return L"highlight-level"; }

 protected:
  // Root, reflection, bump, highlight.
  bool CreateComponents(const CUlMpxContent& content) override;
};
