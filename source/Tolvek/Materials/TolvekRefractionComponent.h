#pragma once
// Refraction components: the ray probe of a material's transmitted light
// with the filter colour, gloss focus and index of refraction of the
// content's fields. Refracted rays never decay; their decay target is the
// scene's environment primitive.

#include "Materials/TolvekProbeComponent.h"

class KV_Material;

class CTolvekRefractionComponent : public CTolvekProbeComponent {
 public:
  explicit CTolvekRefractionComponent(ITolvekSceneServer* sceneServer);

  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // 1 while the refract switch is present and off, else the index field.
  virtual bool SetRefractIOR(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual const wchar_t* GetIORName() const = 0;
  virtual const wchar_t* GetRefractOnName() const = 0;
};

// The older renderer's advanced material: a white filter, the focus / 100.
class CTolvekPAMRefractionComponent : public CTolvekRefractionComponent {
 public:
  using CTolvekRefractionComponent::CTolvekRefractionComponent;
  const wchar_t* GetGlossyOnName() const override { return L"refraction-glossiness-on"; }
  const wchar_t* GetIORName() const override { return L"ams-default-ior"; }
  const wchar_t* GetRefractOnName() const override { return L"ams-refract-on"; }
  const wchar_t* GetFilterColorName() const override { return L"refraction-filter-color"; }
  const wchar_t* GetGlossFocusName() const override { return L"refraction-gloss-focus"; }
  bool SetFilterColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  bool SetFocusTexture(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
};

class CTolvekPAMOrenNayarRefractionComponent : public CTolvekPAMRefractionComponent {
 public:
  using CTolvekPAMRefractionComponent::CTolvekPAMRefractionComponent;
  const wchar_t* GetIORName() const override { return L"ams-oren-nayar-ior"; }
};

class CTolvekPAMVelvetRefractionComponent : public CTolvekPAMRefractionComponent {
 public:
  using CTolvekPAMRefractionComponent::CTolvekPAMRefractionComponent;
  const wchar_t* GetIORName() const override { return L"ams-velvet-ior"; }
};

class CTolvekGlassRefractionComponent : public CTolvekRefractionComponent {
 public:
  using CTolvekRefractionComponent::CTolvekRefractionComponent;
  const wchar_t* GetGlossyOnName() const override { return L"refraction-glossiness-on"; }
  const wchar_t* GetIORName() const override { return L"refraction-ior"; }
  const wchar_t* GetRefractOnName() const override { return L""; }
  const wchar_t* GetFilterColorName() const override { return L"refraction-filter-color"; }
  const wchar_t* GetGlossFocusName() const override { return L"refraction-gloss-focus"; }
};

// The host's basic material: glossy while "transparency" is below 0; the
// filter is the constant "transparency-color" (texture slot
// "transparency-texture"), the focus the ramp of "transparency".
class CTolvekBasicRefractionComponent : public CTolvekRefractionComponent {
 public:
  using CTolvekRefractionComponent::CTolvekRefractionComponent;
  const wchar_t* GetGlossyOnName() const override { return L""; }
  const wchar_t* GetIORName() const override { return L"ior"; }
  const wchar_t* GetRefractOnName() const override { return L""; }
  const wchar_t* GetFilterColorName() const override { return L"transparency-color"; }
  const wchar_t* GetFilterColorTextureName() const override { return L"transparency-texture"; }
  const wchar_t* GetGlossFocusName() const override { return L""; }
  bool SetFilterColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  bool SetFocusTexture(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;

 protected:
  bool WantsGlossy(const CUlMpxContent& content) override;
};

// Materials read from the classic-material simulation: glossy while the
// glossy amount is present and not about 0; filter, focus and index from
// the classic material unless the content has its "mpx_richsim_…" value.
class CTolvekSimulatedRefractionComponent : public CTolvekRefractionComponent {
 public:
  using CTolvekRefractionComponent::CTolvekRefractionComponent;
  const wchar_t* GetGlossyOnName() const override { return L""; }
  const wchar_t* GetIORName() const override { return L"mpx_richsim_ior"; }
  const wchar_t* GetRefractOnName() const override { return L""; }
  const wchar_t* GetFilterColorName() const override { return L"mpx_richsim_transparency_color"; }
  const wchar_t* GetFilterColorTextureName() const override { return L""; }
  const wchar_t* GetGlossFocusName() const override { return L"mpx_richsim_glossy_refraction_amount"; }
  const wchar_t* GetGlossFocusTextureName() const override { return L""; }
  // False when the content is not a material.
  bool Update(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  virtual bool UpdateFromMaterial(const CUlMpxContent& content, const KV_Material& material);
  virtual bool SetFilterColorFromMaterial(const CUlMpxContent& content, const KV_Material& material,
                                          Orvex::Effects::IParameter* parameter);
  virtual bool SetFocusTextureFromMaterial(const CUlMpxContent& content, const KV_Material& material,
                                           Orvex::Effects::IParameter* parameter);
  virtual bool SetRefractIORFromMaterial(const CUlMpxContent& content, const KV_Material& material,
                                         Orvex::Effects::IParameter* parameter);

 private:
  const KV_Material* m_pMaterial = nullptr;
};
