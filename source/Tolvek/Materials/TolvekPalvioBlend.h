#pragma once
// The host's blend material and the older renderer's advanced blend: a
// "SurfaceBlend" over the surfaces of the materials in the slots
// "material-1" and "material-2" (child materials of the blend's own), mixed
// by a constant amount ("mix-amount"), or, for the advanced blend, by the
// "amount" channel that may hold a texture. The mix curve stays off.

#include "Materials/TolvekChildSurfaceMaterial.h"

class CTolvekPalvioBlend : public CTolvekChildSurfaceMaterial {
 public:
  CTolvekPalvioBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekPalvioBlend() override;

  // Any content; the base's update refuses one of another type later.
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;

  virtual bool SetMixTextureParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetSurfacesParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetMixCurveOnParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetMixCurveAParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetMixCurveBParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual const wchar_t* GetFirstMaterialName() const { return L"material-1"; }
  virtual const wchar_t* GetSecondMaterialName() const { return L"material-2"; }
  virtual const wchar_t* GetAmountName() const { return L"mix-amount"; }

 protected:
  CTolvekPalvioBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner, const KV_UUID& type);
};

class CTolvekPalvioAdvancedBlend : public CTolvekPalvioBlend {
 public:
  CTolvekPalvioAdvancedBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekPalvioAdvancedBlend() override;

  // The "amount" channel: the constant amount, blended with the slot's
  // texture while it is switched on.
  bool SetMixTextureParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetAmountName() const override { return L"amount"; }

 private:
  CTolvekTexture* m_pAmountTexture = nullptr;
};
