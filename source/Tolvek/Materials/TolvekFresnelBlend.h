#pragma once
// The older renderer's fresnel blend: "SurfaceFresnelBlend" mixes the
// child-slot colour blends of "inColor1" and "inColor2" by the fresnel term
// of the index "inIOR", which reaches the surface as a constant colour.

#include "Materials/TolvekChildSurfaceMaterial.h"

class CTolvekFresnelBlend : public CTolvekChildSurfaceMaterial {
 public:
  CTolvekFresnelBlend(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekFresnelBlend() override;

  // Refuses a content of another type.
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  bool SetSurfacesParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // A "TextureConstantColor" of (ior, ior, ior), unclamped.
  bool SetIORParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
};
