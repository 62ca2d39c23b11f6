#pragma once
// The fallback translator of every material content without a class of
// its own (and of the older renderer's types while another renderer is
// current): the content simulates itself as the host's classic material
// record, and the surface ("SurfaceKV_MaterialAssembly") is built from that
// record, with the content's "mpx_richsim_…" values overriding its
// reflectivity, transparency, emission, disable-lighting and Fresnel switch.

#include <ulvane/KvMaterial.h>

#include "Materials/TolvekMaterialWrapper.h"

class CTolvekSimulatedBRDFComponent;

class CTolvekSimulatedMaterial : public CTolvekMaterialWrapper {
 public:
  CTolvekSimulatedMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner);
  ~CTolvekSimulatedMaterial() override;

  // Any content; one with a class of its own is translated with a warning.
  bool Create(const CUlMpxContent& content) override;
  // Simulates the content afresh when its render CRC changed; the structure
  // CRC is left as it is.
  bool Update(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  // Gives back what the inputs hold but the components', the scene's and
  // the material's own colour shaders; always true.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  const wchar_t* GetHighlightLevelName() const override { return L""; }

  virtual bool ConnectSimulatedHighlight(const CUlMpxContent& content, const KV_Material& material,
                                         Orvex::Effects::IParameter* parameter);
  virtual bool SetWhiteHighlightLevel(const CUlMpxContent& content, const KV_Material& material,
                                      Orvex::Effects::IParameter* parameter);
  virtual bool ConnectSimulatedReflection(const CUlMpxContent& content, const KV_Material& material,
                                          Orvex::Effects::IParameter* parameter);
  virtual bool ConnectSimulatedRefraction(const CUlMpxContent& content, const KV_Material& material,
                                          Orvex::Effects::IParameter* parameter);
  virtual bool ConnectSimulatedBump(const CUlMpxContent& content, const KV_Material& material,
                                    Orvex::Effects::IParameter* parameter);

 protected:
  // Root, BRDF, reflection, refraction, bump, highlight.
  bool CreateComponents(const CUlMpxContent& content) override;
  void PrepareSurface() override;

 private:
  void WarnIfNative(const CUlMpxContent& content) const;
  double Reflectivity(const CUlMpxContent& content) const;
  double Transparency(const CUlMpxContent& content) const;
  bool LightingDisabled(const CUlMpxContent& content) const;
  // The content's transparency slot's "texture-on"; without a child false,
  // or, with `recordFallback`, whether the record has a transparency texture.
  bool TransparencyTextureOn(const CUlMpxContent& content, bool recordFallback) const;
  bool SetReflectColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  bool SetRefractColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
  bool SetEmissionColor(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);

  Orvex::Effects::IShader* m_pFresnelTexture = nullptr;
  Orvex::Effects::IShader* m_pReflectColor = nullptr;
  Orvex::Effects::IShader* m_pRefractColor = nullptr;
  CTolvekSimulatedBRDFComponent* m_pBRDFComponent = nullptr;
  CTolvekTexture* m_pRefractColorTexture = nullptr;
  CTolvekTexture* m_pEmissionTexture = nullptr;
  KV_Material m_hostMaterial;
};
