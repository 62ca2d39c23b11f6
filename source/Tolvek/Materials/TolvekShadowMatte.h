#pragma once
// The older renderer's shadow matte and the ground plane's shadow catcher:
// "SurfaceTolvekShadowMatte" shows the scene's environment texture as its
// background, darkened where the scene's lights are shadowed, plus a
// specular reflection while the reflection amount is not zero. Without an
// environment texture the background is a red texture of the matte's own
// (with a warning), so a missing environment is plain to see. The matte
// never refracts.
//
// CTolvekShadowMatteHack is the same material read from a host basic
// material (its "reflectivity", never a child slot); the ground plane makes
// and owns it directly, never through the factory or the content manager.

#include "Materials/TolvekChildSurfaceMaterial.h"

class CTolvekShadowMatte : public CTolvekChildSurfaceMaterial {
 public:
  CTolvekShadowMatte(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekShadowMatte() override;

  // Any content: the base's update refuses one of another type later.
  bool Create(const CUlMpxContent& content) override;
  // Re-reads the scene's environment texture into the background.
  void UpdateBackground() override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;

  virtual const wchar_t* GetReflectionAmountName() const { return L"reflection-amount"; }
  // The child slot whose texture switches reflection on; empty: none.
  virtual const wchar_t* GetReflectionAmountChildName() const { return GetReflectionAmountName(); }

  bool SetBackgroundTextureParameter(Orvex::Effects::IParameter* parameter);
  bool SetDoReflectParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  bool SetReflectColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  // The red texture shown while the scene has no environment; null before.
  Orvex::Effects::IShader* GetBackgroundFallback() const { return m_pBackgroundFallback; }

 private:
  Orvex::Effects::IShader* m_pBackgroundFallback = nullptr;
};

class CTolvekShadowMatteHack : public CTolvekShadowMatte {
 public:
  explicit CTolvekShadowMatteHack(ITolvekSceneServer* sceneServer);

  const wchar_t* GetReflectionAmountName() const override { return L"reflectivity"; }
  const wchar_t* GetReflectionAmountChildName() const override { return L""; }
};
