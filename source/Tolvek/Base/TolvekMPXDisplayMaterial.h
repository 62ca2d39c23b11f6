#pragma once
// A render-kit material of the plug-in's own that users never see: the
// container of a display mode's front and back materials (children in the
// slots "front" and "back"). Each child counts as a texture switched on at
// full strength.

#include <ulvane/MpxContent.h>

class CTolvekMPXDisplayMaterial : public CUlMpxMaterial, public IAutoUIExtraRequirements {
 public:
  CTolvekMPXDisplayMaterial();

  KV_UUID RenderEngineId() const override { return PlugInId(); }
  KV_UUID PlugInId() const override;
  KV_UUID TypeId() const override;
  std::wstring TypeName() const override { return L"_internal-display-material"; }
  std::wstring TypeDisplayName() const override { return L"_Internal DisplayPipeline Material"; }
  std::wstring TypeDescription() const override { return L"If you see this, derp"; }
  // A new display material with copies of the children, each child's
  // parameter marked "texture-on".
  CUlMpxContent* MakeCopy() const override;

  // The content's own requirement when it has one; else "texture-on" is
  // true for a parameter whose child slot holds a child and
  // "texture-amount" is 100.
  bool GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement,
                                    CUlMpxVariant& value) const override;
  bool SetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, const CUlMpxVariant& value,
                                    int setContext) override;
  void* EVF(const wchar_t* functionName, void* data) override;
};

// The display material's type uuid.
const KV_UUID& TolvekDisplayMaterialTypeUuid();
