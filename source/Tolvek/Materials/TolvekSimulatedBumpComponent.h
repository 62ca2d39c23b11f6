#pragma once
// The bump of materials read through the host's classic-material
// simulation: the texture in the host material's bump slot, or, without
// one, the classic material's bump texture (its file, on flag and amount)
// through a temporary host texture. The amount is the slot's percentage
// over 100 (or the classic amount), handed to the shader over 5.

#include "Materials/TolvekBumpComponent.h"

class KV_Material;

class CTolvekSimulatedBumpComponent : public CTolvekBumpComponent {
 public:
  using CTolvekBumpComponent::CTolvekBumpComponent;
  std::wstring GetBumpSlotName() const override { return std::wstring(); }
  // Simulates the content and applies the classic material; false when the
  // content is not a material.
  bool Update(const CUlMpxContent& content) override;
  virtual bool UpdateFromMaterial(const CUlMpxContent& content, const KV_Material& material);
  virtual bool ParameterVisitor(const std::string& name, Orvex::Effects::IParameter* parameter);
  float GetAmount() const { return m_fAmount; }

 private:
  // Both set only during the visit.
  const CUlMpxContent* m_pCurrentContent = nullptr;
  const KV_Material* m_pCurrentMaterial = nullptr;
  float m_fAmount = 0.0f;
};
