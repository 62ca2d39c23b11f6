#pragma once
// Reflection components: the ray probe of a material's reflections with the
// filter colour, gloss focus and distance decay of the content's fields.
// The decay fades reflected rays to a colour, or to the scene's environment
// texture, through a "PrefixSurfaceLinearDecay" on a prefix primitive of the
// component's own, made once.

#include "Materials/TolvekProbeComponent.h"

class KV_Material;
namespace Orvex {
namespace Entities {
class PrefixPrimitive;
}
}  // namespace Orvex

class CTolvekReflectionComponent : public CTolvekProbeComponent {
 public:
  explicit CTolvekReflectionComponent(ITolvekSceneServer* sceneServer);
  // Also shuts the decay primitive down (which gives back the decay shader
  // it carries) and releases the decay shader's own black texture.
  ~CTolvekReflectionComponent() override;

  virtual const wchar_t* GetDecayOnName() const = 0;
  virtual const wchar_t* GetDecayEndName() const = 0;
  virtual const wchar_t* GetDecayModeName() const = 0;
  virtual const wchar_t* GetDecayColorName() const = 0;
  virtual const wchar_t* GetDecayEnvironmentName() const = 0;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // Red, green and blue with the gamma; alpha 1.
  bool SetFilterColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  // The decay shader's distance and target (the decay colour, or the
  // environment texture when the mode names the environment), then the
  // primitive's handle into the input.
  virtual bool SetDecayPrefixPrimitive(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  Orvex::Effects::IShader* GetDecayShader() const { return m_pDecayShader; }
  Orvex::Entities::PrefixPrimitive* GetDecayPrimitive() const { return m_pDecayPrimitive; }

 private:
  void SetDecayTarget(const CUlMpxContent& content);

  Orvex::Effects::IShader* m_pDecayShader = nullptr;
  Orvex::Entities::PrefixPrimitive* m_pDecayPrimitive = nullptr;
  // What the decay shader's texture input holds outside the environment
  // mode (and when the scene has no environment texture).
  Orvex::Effects::IShader* m_pDecayBlack = nullptr;
};

class CTolvekPAMReflectionComponent : public CTolvekReflectionComponent {
 public:
  using CTolvekReflectionComponent::CTolvekReflectionComponent;
  const wchar_t* GetFilterColorName() const override { return L"ams-reflect-tint-color"; }
  const wchar_t* GetGlossFocusName() const override { return L"reflection-gloss-focus"; }
  const wchar_t* GetGlossyOnName() const override { return L"reflection-glossiness-on"; }
  const wchar_t* GetDecayOnName() const override { return L"reflection-decay-on"; }
  const wchar_t* GetDecayEndName() const override { return L"reflection-decay-end"; }
  const wchar_t* GetDecayModeName() const override { return L"reflection-fade-mode"; }
  const wchar_t* GetDecayColorName() const override { return L"reflection-decay-color"; }
  const wchar_t* GetDecayEnvironmentName() const override { return L"reflection-decay-environment"; }
};

class CTolvekChromeReflectionComponent : public CTolvekReflectionComponent {
 public:
  using CTolvekReflectionComponent::CTolvekReflectionComponent;
  const wchar_t* GetFilterColorName() const override { return L"basicrefl-filter-color"; }
  const wchar_t* GetGlossFocusName() const override { return L"glossyrefl-gloss-focus"; }
  const wchar_t* GetGlossyOnName() const override { return L"glossyrefl-glossiness-on"; }
  const wchar_t* GetDecayOnName() const override { return L"decay-on"; }
  const wchar_t* GetDecayEndName() const override { return L"decay-end"; }
  const wchar_t* GetDecayModeName() const override { return L"decay-mode"; }
  const wchar_t* GetDecayColorName() const override { return L"color"; }
  const wchar_t* GetDecayEnvironmentName() const override { return L"environment"; }
};

// Porcelain reads the advanced material's fields but its own tint.
class CTolvekPorcelainReflectionComponent : public CTolvekPAMReflectionComponent {
 public:
  using CTolvekPAMReflectionComponent::CTolvekPAMReflectionComponent;
  const wchar_t* GetFilterColorName() const override { return L"reflect-tint"; }
};

// Glass reads chrome's fields but its own focus and decay colour and
// environment value.
class CTolvekGlassReflectionComponent : public CTolvekChromeReflectionComponent {
 public:
  using CTolvekChromeReflectionComponent::CTolvekChromeReflectionComponent;
  const wchar_t* GetGlossFocusName() const override { return L"glossyrefl-focus"; }
  const wchar_t* GetDecayColorName() const override { return L"decay-color"; }
  const wchar_t* GetDecayEnvironmentName() const override { return L"decay-environment"; }
};

// The name operations of the variants that read no decay fields.
class CTolvekReflectionWithoutDecay : public CTolvekReflectionComponent {
 public:
  using CTolvekReflectionComponent::CTolvekReflectionComponent;
  const wchar_t* GetGlossFocusName() const override { return L""; }
  const wchar_t* GetGlossyOnName() const override { return L""; }
  const wchar_t* GetDecayOnName() const override { return L""; }
  const wchar_t* GetDecayEndName() const override { return L""; }
  const wchar_t* GetDecayModeName() const override { return L""; }
  const wchar_t* GetDecayColorName() const override { return L""; }
  const wchar_t* GetDecayEnvironmentName() const override { return L""; }
};

// The host's basic material: glossy while "reflectivity" is below 0; the
// filter is the constant "reflectivity-color", the focus the ramp of
// "reflectivity".
class CTolvekBasicReflectionComponent : public CTolvekReflectionWithoutDecay {
 public:
  using CTolvekReflectionWithoutDecay::CTolvekReflectionWithoutDecay;
  const wchar_t* GetFilterColorName() const override { return L"reflectivity-color"; }
  bool SetFilterColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  bool SetFocusTexture(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;

 protected:
  bool WantsGlossy(const CUlMpxContent& content) override;
};

// Materials read from the classic-material simulation: glossy while the
// glossy amount is present and not about 0; no decay, the environment
// primitive as the decay target.
class CTolvekSimulatedReflectionComponent : public CTolvekReflectionWithoutDecay {
 public:
  using CTolvekReflectionWithoutDecay::CTolvekReflectionWithoutDecay;
  const wchar_t* GetFilterColorName() const override { return L"mpx_richsim_reflectivity_color"; }
  const wchar_t* GetGlossFocusName() const override { return L"mpx_richsim_glossy_reflection_amount"; }
  // False when the content is not a material.
  bool Update(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  virtual bool UpdateFromMaterial(const CUlMpxContent& content, const KV_Material& material);
  virtual bool SetFilterColorFromMaterial(const CUlMpxContent& content, const KV_Material& material,
                                          Orvex::Effects::IParameter* parameter);
  virtual bool SetFocusTextureFromMaterial(const CUlMpxContent& content, const KV_Material& material,
                                           Orvex::Effects::IParameter* parameter);

 private:
  const KV_Material* m_pMaterial = nullptr;
};

// The shadow matte: the specular probe only, its filter a white texture.
class CTolvekShadowMatteReflectionComponent : public CTolvekReflectionWithoutDecay {
 public:
  using CTolvekReflectionWithoutDecay::CTolvekReflectionWithoutDecay;
  const wchar_t* GetFilterColorName() const override { return L""; }
  bool Update(const CUlMpxContent& content) override;
  bool SetFilterColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
};
