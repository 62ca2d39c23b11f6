#pragma once
// The older renderer's brightness material: "SurfaceBrightness" emits the
// source colour ("Cs") times the brightness ("Amount"), each a
// colour-or-texture channel, on front faces and, when "IncludeBackFaces" is
// set, on back faces too. It has no child materials.

#include "Materials/TolvekChildSurfaceMaterial.h"

class CTolvekBrightness : public CTolvekChildSurfaceMaterial {
 public:
  CTolvekBrightness(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekBrightness() override;

  // Refuses a content of another type.
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;

 private:
  CTolvekTexture* m_pSourceTexture = nullptr;
  CTolvekTexture* m_pBrightnessTexture = nullptr;
};
