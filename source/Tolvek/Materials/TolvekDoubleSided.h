#pragma once
// The older renderer's double-sided material and the plug-in's display
// material: "SurfaceDoubleSided" shows the child-slot colour blend of the
// front ("Cs1", or "front" for the display material) on the side facing the
// viewer and that of the back ("Cs2", or "back") on the other side.

#include "Materials/TolvekChildSurfaceMaterial.h"

class CTolvekDoubleSided : public CTolvekChildSurfaceMaterial {
 public:
  CTolvekDoubleSided(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekDoubleSided() override;

  // Refuses a content of another type than the class's own.
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // The side's colour blend (0 front, 1 back) into the input.
  bool SetSideParameter(int side, const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  virtual const wchar_t* GetFrontColorName() const { return L"Cs1"; }
  virtual const wchar_t* GetFrontChildName() const { return GetFrontColorName(); }
  virtual const wchar_t* GetBackColorName() const { return L"Cs2"; }
  virtual const wchar_t* GetBackChildName() const { return GetBackColorName(); }

 protected:
  CTolvekDoubleSided(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner, const KV_UUID& type);
};

class CTolvekDisplayMaterial : public CTolvekDoubleSided {
 public:
  CTolvekDisplayMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);

  const wchar_t* GetFrontColorName() const override { return L"front"; }
  const wchar_t* GetBackColorName() const override { return L"back"; }
};
