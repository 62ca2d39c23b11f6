#pragma once
// BRDF components: the diffuse BRDF shader a surface shader takes in its
// base BRDF input, with its colour channel from a content field. The base
// makes a "BRDFLambert"; the advanced material's classes multiply the
// colour by an amount channel, and the paper and Oren-Nayar classes make
// their own shader and fill it at creation.

#include <string>

#include "Materials/ITolvekMaterialComponent.h"

class CTolvekMultipliedTexture;
class CTolvekTexture;
class ITolvekSceneServer;

class CTolvekBRDFComponent : public ITolvekMaterialComponent {
 public:
  explicit CTolvekBRDFComponent(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}
  // Deletes the colour translator, then releases the BRDF shader with the
  // channels it holds.
  ~CTolvekBRDFComponent() override;
  CTolvekBRDFComponent(const CTolvekBRDFComponent&) = delete;
  CTolvekBRDFComponent& operator=(const CTolvekBRDFComponent&) = delete;

  Orvex::Effects::IShader* GetShader() override { return m_pBRDFShader; }
  // A "BRDFLambert" with its defaults given back (a second call keeps it).
  bool Create(const CUlMpxContent& content) override;
  // The parameter visit with the content as current content.
  bool Update(const CUlMpxContent& content) override;

  virtual const wchar_t* GetColorName() const = 0;
  virtual const wchar_t* GetColorTextureName() const { return GetColorName(); }
  virtual bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  // The colour channel (linear-workflow gamma applied) into the input.
  virtual bool SetColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

 protected:
  // The BRDF shader holds one of the class (see TolvekUseShaderClass).
  bool UseClass(const char* className);
  // The unknown-input line with the class's prefix; false.
  bool Unknown(const char* owner, const std::string& name) const;
  ITolvekSceneServer* SceneServer() const { return m_pSceneServer; }
  CTolvekTexture** ColorTextureSlot() { return &m_pColorTexture; }
  const CUlMpxContent* CurrentContent() const { return m_pCurrentContent; }
  void SetCurrentContent(const CUlMpxContent* content) { m_pCurrentContent = content; }
  Orvex::Effects::IShader* m_pBRDFShader = nullptr;

 private:
  ITolvekSceneServer* m_pSceneServer;
  CTolvekTexture* m_pColorTexture = nullptr;
  const CUlMpxContent* m_pCurrentContent = nullptr;
};

class CTolvekBasicBRDFComponent : public CTolvekBRDFComponent {
 public:
  using CTolvekBRDFComponent::CTolvekBRDFComponent;
  const wchar_t* GetColorName() const override { return L"diffuse"; }
  const wchar_t* GetColorTextureName() const override { return L"bitmap-texture"; }
};

class CTolvekPorcelainBRDFComponent : public CTolvekBRDFComponent {
 public:
  using CTolvekBRDFComponent::CTolvekBRDFComponent;
  const wchar_t* GetColorName() const override { return L"color"; }
};

// The advanced material's diffuse: colour times amount as one multiplied
// texture, made on the first update and refreshed afterwards.
class CTolvekPAMBRDFComponent : public CTolvekBRDFComponent {
 public:
  using CTolvekBRDFComponent::CTolvekBRDFComponent;
  ~CTolvekPAMBRDFComponent() override;
  const wchar_t* GetColorName() const override { return L"ams-diffuse-color"; }
  virtual const wchar_t* GetAmountName() const { return L"ams-diffuse-amount"; }
  virtual const wchar_t* GetAmountTextureName() const { return GetAmountName(); }
  // Sets the BRDF shader's "m_rColor" to the multiplied texture; the
  // parameter is not used.
  bool SetColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;

  CTolvekMultipliedTexture* GetMultipliedTexture() const { return m_pMultipliedTexture; }

 private:
  CTolvekMultipliedTexture* m_pMultipliedTexture = nullptr;
};

// A thin sheet: "BRDFPaper", filled at creation.
class CTolvekPaperBRDFComponent : public CTolvekPAMBRDFComponent {
 public:
  using CTolvekPAMBRDFComponent::CTolvekPAMBRDFComponent;
  bool Create(const CUlMpxContent& content) override;
};

// "BRDFOrenNayar" with a roughness channel of "ams-oren-nayar-roughness",
// filled at creation.
class CTolvekPAMBRDFOrenNayarComponent : public CTolvekPAMBRDFComponent {
 public:
  using CTolvekPAMBRDFComponent::CTolvekPAMBRDFComponent;
  ~CTolvekPAMBRDFOrenNayarComponent() override;
  bool Create(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;

 private:
  CTolvekTexture* m_pRoughnessTexture = nullptr;
};
