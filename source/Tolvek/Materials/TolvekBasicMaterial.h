#pragma once
// The host's basic material: diffuse colour and bitmap, reflectivity,
// transparency with its texture, index of refraction, emission with the
// environment texture, highlight and bump, on a
// "SurfaceKV_MaterialAssembly" (the SDK's "SurfaceAssembly" while the
// shell's built-in-shader test switch is on).

#include "Materials/TolvekBRDFComponent.h"
#include "Materials/TolvekMaterialWrapper.h"

class CTolvekBasicMaterial : public CTolvekMaterialWrapper {
 public:
  CTolvekBasicMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekBasicMaterial() override;

  // Refuses a content of another type.
  bool Create(const CUlMpxContent& content) override;
  // Brings the environment texture's camera transform up to date.
  bool UpdateView() override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // Gives back every shader the surface's inputs hold but the components'
  // and the scene's, descending into the reflectivity, refractivity and
  // colour accumulator shaders first; always true.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // A white texture, whatever the content says.
  bool SetHighlightLevel(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetHighlightLevelName() const override { return L""; }
  const wchar_t* GetHighlightLevelTextureName() const override { return L""; }
  virtual const wchar_t* GetTransparencyColorName() const { return L"transparency-color"; }
  virtual const wchar_t* GetTransparencyTextureName() const { return L"transparency-texture"; }
  virtual const wchar_t* GetTransparencyTextureOnName() const { return L"transparency-texture-on"; }
  virtual const wchar_t* GetTransparencyTextureAmountName() const { return L"transparency-texture-amount"; }
  virtual const wchar_t* GetIORName() const { return L"ior"; }
  virtual const wchar_t* GetEmissionName() const { return L"emission"; }
  virtual const wchar_t* GetEnvironmentTextureName() const { return L"environment-texture"; }
  virtual const wchar_t* GetEnvironmentTextureAmountName() const { return L"environment-texture-amount"; }
  virtual const wchar_t* GetEnvironmentTextureOnName() const { return L"environment-texture-on"; }
  virtual const wchar_t* GetDisableLightingName() const { return L"disable-lighting"; }

 protected:
  // Root, BRDF, reflection, refraction, bump, highlight.
  bool CreateComponents(const CUlMpxContent& content) override;
  void PrepareSurface() override;

 private:
  bool SetReflectColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  bool SetRefractColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  bool SetEmissionColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  // The input holds a shader of the class (another one is given back with
  // its channels); its held shader through `shader`.
  bool UseColorShader(Orvex::Effects::IParameter* parameter, const char* className, Orvex::Effects::IShader*& shader);
  // The shader's "m_rTransparency" channel of the transparency.
  bool SetTransparency(const CUlMpxContent& content, Orvex::Effects::IShader* shader);
  // The slot has a texture and its "texture-on" is set.
  bool TransparencyTextureOn(const CUlMpxContent& content) const;
  double Field(const CUlMpxContent& content, const wchar_t* name) const;

  CTolvekBasicBRDFComponent m_BRDFComponent;
  CTolvekTexture* m_pTransparencyTexture = nullptr;
  CTolvekTexture* m_pEnvironmentTexture = nullptr;
};
