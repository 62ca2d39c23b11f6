#pragma once
// Highlight components driven by host field names: the specular highlight
// of a material content as one BRDF shader ("BRDFPhong", "BRDFBlinn",
// "BRDFSheen" or "BRDFNull"), chosen by the content's highlight shape and
// refilled on every update. Subclasses name the fields; an empty name means
// the content has no such field (and never matches a shape).

#include <string>

#include "Materials/ITolvekMaterialComponent.h"

class CTolvekTexture;
class ITolvekSceneServer;

class CTolvekHighlightComponent : public ITolvekMaterialComponent {
 public:
  explicit CTolvekHighlightComponent(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}
  // Releases the highlight shader with every channel it holds, then deletes
  // the texture translators.
  ~CTolvekHighlightComponent() override;
  CTolvekHighlightComponent(const CTolvekHighlightComponent&) = delete;
  CTolvekHighlightComponent& operator=(const CTolvekHighlightComponent&) = delete;

  Orvex::Effects::IShader* GetShader() override { return m_pHighlightShader; }
  bool Create(const CUlMpxContent&) override { return true; }
  // Picks the class by the shape field (an unknown shape prints a line and
  // takes "BRDFNull"), replaces a shader of another class, then fills the
  // inputs. False when the class cannot be created or an input fails.
  bool Update(const CUlMpxContent& content) override;

  virtual bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  // Releases what one input holds (a channel wrapper with its blend) and
  // clears it; true for every input.
  virtual bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  virtual bool SetColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // Glossiness / 100.
  virtual bool SetGloss(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetSpecularSoften(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetSpecularGain(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetBackscatter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // Edginess x 10.
  virtual bool SetEdginess(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetRoughness(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  virtual bool SetSheenLevel(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  virtual const wchar_t* GetShapeName() const = 0;
  virtual const wchar_t* GetPhongName() const = 0;
  virtual const wchar_t* GetBlinnName() const = 0;
  virtual const wchar_t* GetSheenName() const = 0;
  virtual const wchar_t* GetNoneName() const = 0;
  virtual const wchar_t* GetSoftenName() const = 0;
  virtual const wchar_t* GetGainName() const = 0;
  virtual const wchar_t* GetSpecularColorName() const = 0;
  virtual const wchar_t* GetSpecularColorTextureName() const { return GetSpecularColorName(); }
  virtual const wchar_t* GetGlossinessName() const = 0;
  virtual const wchar_t* GetGlossinessTextureName() const { return GetGlossinessName(); }
  virtual const wchar_t* GetBackscatterName() const = 0;
  virtual const wchar_t* GetBackscatterTextureName() const { return GetBackscatterName(); }
  virtual const wchar_t* GetEdginessName() const = 0;
  virtual const wchar_t* GetEdginessTextureName() const { return GetEdginessName(); }
  virtual const wchar_t* GetRoughnessName() const = 0;
  virtual const wchar_t* GetRoughnessTextureName() const { return GetRoughnessName(); }
  virtual const wchar_t* GetSheenLevelName() const = 0;
  virtual const wchar_t* GetSheenLevelTextureName() const { return GetSheenLevelName(); }

  // The shaders the highlight shader's channel inputs hold, or null.
  Orvex::Effects::IShader* GetBackscatterShader() const;
  Orvex::Effects::IShader* GetEdginessShader() const;
  Orvex::Effects::IShader* GetRoughnessShader() const;

 protected:
  // Makes the highlight shader one of the class: a shader of another class
  // goes first, together with every channel it holds. False when the class
  // cannot be created (there is no shader then).
  bool UseClass(const char* className);
  // The parameter visit with the content as current content.
  bool FillInputs(const CUlMpxContent& content);
  // One scalar channel: the float of the field times the scale in all four
  // components.
  bool SetScalarChannel(const CUlMpxContent& content, const wchar_t* field, const wchar_t* childSlot, float scale,
                        CTolvekTexture** textureSlot, Orvex::Effects::IParameter* parameter);
  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }
  CTolvekTexture** GlossinessTextureSlot() { return &m_pGlossinessTexture; }

 private:
  Orvex::Effects::IShader* HeldShader(const char* input) const;

  ITolvekSceneServer* m_pSceneServer;
  Orvex::Effects::IShader* m_pHighlightShader = nullptr;
  CTolvekTexture* m_pSpecularColorTexture = nullptr;
  CTolvekTexture* m_pGlossinessTexture = nullptr;
  CTolvekTexture* m_pBackscatterTexture = nullptr;
  CTolvekTexture* m_pEdginessTexture = nullptr;
  CTolvekTexture* m_pRoughnessTexture = nullptr;
  CTolvekTexture* m_pSheenLevelTexture = nullptr;
  const CUlMpxContent* m_pCurrentContent = nullptr;
};

// The older renderer's advanced material: shape "highlight-shader", the
// glossiness passed unchanged.
class CTolvekPAMHighlightComponent : public CTolvekHighlightComponent {
 public:
  using CTolvekHighlightComponent::CTolvekHighlightComponent;
  bool SetGloss(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetShapeName() const override { return L"highlight-shader"; }
  const wchar_t* GetPhongName() const override { return L"phong"; }
  const wchar_t* GetBlinnName() const override { return L"blinn"; }
  const wchar_t* GetSheenName() const override { return L"sheen"; }
  const wchar_t* GetNoneName() const override { return L"none"; }
  const wchar_t* GetSoftenName() const override { return L"hl-ams-soften"; }
  const wchar_t* GetGainName() const override { return L"hl-ams-gain"; }
  const wchar_t* GetSpecularColorName() const override { return L"hl-ams-specular-color"; }
  const wchar_t* GetGlossinessName() const override { return L"hl-ams-glossiness"; }
  const wchar_t* GetBackscatterName() const override { return L"hl-ams-sheen-backscatter"; }
  const wchar_t* GetEdginessName() const override { return L"hl-ams-sheen-edginess"; }
  const wchar_t* GetRoughnessName() const override { return L"hl-ams-sheen-roughness"; }
  const wchar_t* GetSheenLevelName() const override { return L"hl-ams-sheen-level"; }
};

// Chrome and glass: shape "highlight-shape" without a sheen shape.
class CTolvekChromeHighlightComponent : public CTolvekHighlightComponent {
 public:
  using CTolvekHighlightComponent::CTolvekHighlightComponent;
  const wchar_t* GetShapeName() const override { return L"highlight-shape"; }
  const wchar_t* GetPhongName() const override { return L"phong"; }
  const wchar_t* GetBlinnName() const override { return L"blinn"; }
  const wchar_t* GetSheenName() const override { return L""; }
  const wchar_t* GetNoneName() const override { return L"none"; }
  const wchar_t* GetSoftenName() const override { return L"highlight-soften"; }
  const wchar_t* GetGainName() const override { return L"highlight-gain"; }
  const wchar_t* GetSpecularColorName() const override { return L"highlight-specular-color"; }
  const wchar_t* GetGlossinessName() const override { return L"highlight-glossiness"; }
  const wchar_t* GetBackscatterName() const override { return L""; }
  const wchar_t* GetEdginessName() const override { return L""; }
  const wchar_t* GetRoughnessName() const override { return L""; }
  const wchar_t* GetSheenLevelName() const override { return L""; }
};

// Porcelain: always "BRDFPhong".
class CTolvekPorcelainHighlightComponent : public CTolvekHighlightComponent {
 public:
  using CTolvekHighlightComponent::CTolvekHighlightComponent;
  bool Update(const CUlMpxContent& content) override;
  const wchar_t* GetShapeName() const override { return L""; }
  const wchar_t* GetPhongName() const override { return L""; }
  const wchar_t* GetBlinnName() const override { return L""; }
  const wchar_t* GetSheenName() const override { return L""; }
  const wchar_t* GetNoneName() const override { return L""; }
  const wchar_t* GetSoftenName() const override { return L"hilight-soften"; }
  const wchar_t* GetGainName() const override { return L"hilight-gain"; }
  const wchar_t* GetSpecularColorName() const override { return L"hilight-specular-color"; }
  const wchar_t* GetGlossinessName() const override { return L"hilight-glossiness"; }
  const wchar_t* GetBackscatterName() const override { return L""; }
  const wchar_t* GetEdginessName() const override { return L""; }
  const wchar_t* GetRoughnessName() const override { return L""; }
  const wchar_t* GetSheenLevelName() const override { return L""; }
};

// The sheen lobe of the advanced velvet material: always "BRDFSheen", gain
// fixed at 0.5.
class CTolvekVelvetBRDFSheen : public CTolvekHighlightComponent {
 public:
  using CTolvekHighlightComponent::CTolvekHighlightComponent;
  bool Update(const CUlMpxContent& content) override;
  bool SetSpecularGain(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetShapeName() const override { return L""; }
  const wchar_t* GetPhongName() const override { return L""; }
  const wchar_t* GetBlinnName() const override { return L""; }
  const wchar_t* GetSheenName() const override { return L""; }
  const wchar_t* GetNoneName() const override { return L""; }
  const wchar_t* GetSoftenName() const override { return L""; }
  const wchar_t* GetGainName() const override { return L""; }
  const wchar_t* GetSpecularColorName() const override { return L"ams-velvet-sheen-color"; }
  const wchar_t* GetGlossinessName() const override { return L""; }
  const wchar_t* GetBackscatterName() const override { return L"ams-velvet-backscatter"; }
  const wchar_t* GetEdginessName() const override { return L"ams-velvet-edginess"; }
  const wchar_t* GetRoughnessName() const override { return L"ams-velvet-roughness"; }
  const wchar_t* GetSheenLevelName() const override { return L"ams-velvet-sheen-amount"; }
};
