#pragma once
// The older renderer's angular blend ("SurfaceAngularBlend": the surfaces of
// the slots "Cs1" and "Cs2" by the angle between view and normal, from a
// start to an end angle, with decay, an additive mode and an optional
// custom curve) and world angular blend ("SurfaceWorldAngularBlend": the
// slots "CsX", "CsY" and "CsZ" by the world normal). Each slot is a
// child-slot colour blend.

#include "Materials/TolvekChildSurfaceMaterial.h"

class CTolvekCustomCurveTexture;

class CTolvekAngularBlend : public CTolvekChildSurfaceMaterial {
 public:
  CTolvekAngularBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekAngularBlend() override;

  // Refuses a content of another type.
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  bool SetSurfacesParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  // The curve texture, made on the first visit of the curve input.
  const CTolvekCustomCurveTexture* GetCustomCurve() const { return m_pCustomCurve; }

 private:
  CTolvekCustomCurveTexture* m_pCustomCurve = nullptr;
};

class CTolvekWorldAngularBlend : public CTolvekChildSurfaceMaterial {
 public:
  CTolvekWorldAngularBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekWorldAngularBlend() override;

  // Refuses a content of another type.
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  bool SetSurfacesParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
};
