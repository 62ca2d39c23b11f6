#pragma once
// The advanced velvet material's BRDF: a "BRDFAdd" of a diffuse lobe (an
// advanced-material BRDF component) and a sheen lobe (a velvet sheen
// highlight), both children made once by Create.

#include "Materials/TolvekBRDFComponent.h"

class CTolvekVelvetBRDFSheen;

class CTolvekPAMBRDFVelvetComponent : public CTolvekBRDFComponent {
 public:
  using CTolvekBRDFComponent::CTolvekBRDFComponent;
  // Deletes the two children first.
  ~CTolvekPAMBRDFVelvetComponent() override;
  const wchar_t* GetColorName() const override { return L""; }
  bool Create(const CUlMpxContent& content) override;
  // "m_aBRDFs": both children updated, element 0 the diffuse lobe, element 1
  // the sheen.
  bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;

  // The sheen's channel shaders, or null without a sheen child.
  Orvex::Effects::IShader* GetBackscatterShader() const;
  Orvex::Effects::IShader* GetEdginessShader() const;
  Orvex::Effects::IShader* GetRoughnessShader() const;
  CTolvekPAMBRDFComponent* GetDiffuse() const { return m_pDiffuse; }
  CTolvekVelvetBRDFSheen* GetSheen() const { return m_pSheen; }

 private:
  CTolvekPAMBRDFComponent* m_pDiffuse = nullptr;
  CTolvekVelvetBRDFSheen* m_pSheen = nullptr;
};
