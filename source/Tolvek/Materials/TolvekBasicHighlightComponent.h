#pragma once
// Highlights from a shine value: the host's basic material ("shine",
// "specular") and materials read from the host's classic-material
// simulation (its shine and specular colour, or the content's
// "mpx_richsim_…" values). "BRDFPhong" while the shine is above 0, else
// "BRDFNull"; colour and gloss are constant-colour channels, soften 0.1 and
// gain 0.5.

#include <string>

#include <Orvex/Vector.h>

#include "Materials/ITolvekMaterialComponent.h"

class ITolvekSceneServer;
class KV_Material;

// The part both share: the shader of the wanted class and its four inputs.
class CTolvekShineHighlight : public ITolvekMaterialComponent {
 public:
  // The lobe's gain at full gloss; the Phong lobe turns gain g into a
  // reflectance of 2 g times the colour.
  static constexpr float kFullGain = 0.5f;

  explicit CTolvekShineHighlight(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}
  // Releases the shader with its channels.
  ~CTolvekShineHighlight() override;
  CTolvekShineHighlight(const CTolvekShineHighlight&) = delete;
  CTolvekShineHighlight& operator=(const CTolvekShineHighlight&) = delete;

  Orvex::Effects::IShader* GetShader() override { return m_pHighlightShader; }
  bool Create(const CUlMpxContent&) override { return true; }

 protected:
  // The class by the shine, then the inputs: colour and gloss as constant
  // colours, soften fixed at 0.1 and the gain (the highlight's strength)
  // 0.5 times the gloss (clamped to 0 to 1). The host's shine sets both the
  // lobe's width and its strength: a dull material (shine 5 of 255) keeps
  // a highlight of 2 % of its specular colour instead of a broad sheen as
  // bright as the colour, and the strength falls to nothing as the shine
  // reaches 0, where the highlight is the null BRDF. An input of another
  // name prints the message with `owner` in front and fails the update.
  bool Apply(float shine, const Orvex::Vector3f& colour, const Orvex::Vector3f& gloss, const char* owner);

 private:
  bool Visit(const std::string& name, Orvex::Effects::IParameter* parameter);

  ITolvekSceneServer* m_pSceneServer;
  Orvex::Effects::IShader* m_pHighlightShader = nullptr;
  // Set only during Apply's visit.
  const Orvex::Vector3f* m_pColour = nullptr;
  const Orvex::Vector3f* m_pGloss = nullptr;
  const char* m_pOwner = nullptr;
};

class CTolvekBasicHighlightComponent : public CTolvekShineHighlight {
 public:
  using CTolvekShineHighlight::CTolvekShineHighlight;
  bool Update(const CUlMpxContent& content) override;
  virtual const wchar_t* GetSpecularName() const { return L"specular"; }
  virtual const wchar_t* GetShineName() const { return L"shine"; }
};

class CTolvekSimulatedHighlightComponent : public CTolvekShineHighlight {
 public:
  using CTolvekShineHighlight::CTolvekShineHighlight;
  // Simulates the content and applies the classic material; false when the
  // content is not a material.
  bool Update(const CUlMpxContent& content) override;
  virtual bool UpdateFromMaterial(const CUlMpxContent& content, const KV_Material& material);
};
