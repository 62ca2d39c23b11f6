#pragma once
// The BRDF of materials read from the host's classic-material simulation:
// a "BRDFLambert" whose colour is the classic diffuse colour (or the
// content's "mpx_richsim_diffuse"), with the classic bitmap texture as the
// fall-back texture of the content's diffuse slot.

#include "Materials/TolvekBRDFComponent.h"

class KV_Material;

class CTolvekSimulatedBRDFComponent : public CTolvekBRDFComponent {
 public:
  using CTolvekBRDFComponent::CTolvekBRDFComponent;
  const wchar_t* GetColorName() const override { return L"mpx_richsim_diffuse"; }
  // Makes nothing: the shader comes with the first update.
  bool Create(const CUlMpxContent&) override { return true; }
  // Simulates the content and applies the classic material; false when the
  // content is not a material.
  bool Update(const CUlMpxContent& content) override;
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;
  virtual bool UpdateFromMaterial(const CUlMpxContent& content, const KV_Material& material);
  virtual bool SetColorFromMaterial(const CUlMpxContent& content, const KV_Material& material,
                                    Orvex::Effects::IParameter* parameter);

 private:
  const KV_Material* m_pMaterial = nullptr;
};
