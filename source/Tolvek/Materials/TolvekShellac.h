#pragma once
// The older renderer's shellac material: "TolvekSurfaceShellac" lays the
// surface of the material in the slot "shellac" over that of the material
// in "base" by the "amount" channel, which may hold a texture.

#include "Materials/TolvekChildSurfaceMaterial.h"

class CTolvekShellac : public CTolvekChildSurfaceMaterial {
 public:
  CTolvekShellac(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekShellac() override;

  // Refuses a content of another type.
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // Layer 0 is the "base" slot, layer 1 the "shellac" slot.
  bool SetLayerParameter(int layer, const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  bool SetAmountParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

 private:
  CTolvekTexture* m_pAmountTexture = nullptr;
  Orvex::Effects::IShader* m_pAmountShader = nullptr;
};
