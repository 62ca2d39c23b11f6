#pragma once
// What the older renderer's advanced material (PAM) classes share: a
// "SurfaceAssembly" with a diffuse BRDF component, a highlight whose level
// is "hl-ams-specular-level" as it is, a bump, a refraction driven by the
// opacity colour "ams-opacity-color", and the parameter visit over the
// surface. The default family adds luminosity and reflection; the Lambert
// family has neither.

#include <Orvex/Vector.h>

#include "Materials/TolvekMaterialWrapper.h"

class CTolvekPalvioPAMMaterial : public CTolvekMaterialWrapper {
 public:
  // Root, highlight, bump, diffuse BRDF and refraction components of the
  // advanced material; the type is the base shader's.
  CTolvekPalvioPAMMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner, const KV_UUID& type);
  // Deletes the components and textures; the surface is given back by the
  // concrete families' destructors, whose release visits it needs.
  ~CTolvekPalvioPAMMaterial() override;

  bool Create(const CUlMpxContent& content) override;
  // The visit shared by both families (false without current content or
  // parameter); an unknown input prints its line with VisitorName.
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // The level channel with the value as it is (not divided by 100).
  bool SetHighlightLevel(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetHighlightLevelName() const override { return L"hl-ams-specular-level"; }

  virtual bool SetLuminosityColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) = 0;
  virtual bool SetDoReflectParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) = 0;
  // 0 when the transparency is exactly white without an opacity texture.
  virtual bool SetDoBackfaceReflectParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetReflectColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) = 0;
  // Refraction is off when the transparency is exactly black without an
  // opacity texture.
  virtual bool SetDoRefractParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // The opacity colour's channel: the colour as it is while the opacity
  // serves as transparency, else its inverse with alpha 1 and the texture
  // inverted.
  virtual bool SetRefractColorParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  ITolvekMaterialComponent* GetBRDFComponent() const { return m_pBRDFComponent; }

 protected:
  // Root, bump, highlight, BRDF, reflection (when there is one), refraction.
  bool CreateComponents(const CUlMpxContent& content) override;
  // Whether the opacity colour is the transparency as it is
  // ("base-use-os-as-tx-on" in the default family; never for Lambert).
  virtual bool OpacityIsTransparency(const CUlMpxContent& content) const = 0;
  // The class name in the unknown-input line.
  virtual const char* VisitorName() const = 0;
  // The transparency colour T (gamma applied).
  Orvex::Vector3f Transparency(const CUlMpxContent& content) const;
  // The opacity slot holds a texture whose "texture-on" is set.
  bool OpacityTextureOn(const CUlMpxContent& content) const;
  // Replaces the diffuse BRDF component (the old one is deleted).
  void ReplaceBRDFComponent(ITolvekMaterialComponent* component);
  void ReplaceRefractionComponent(ITolvekMaterialComponent* component);

 private:
  bool ConnectBRDF(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  ITolvekMaterialComponent* m_pBRDFComponent = nullptr;
  CTolvekTexture* m_pRefractColorTexture = nullptr;
};
