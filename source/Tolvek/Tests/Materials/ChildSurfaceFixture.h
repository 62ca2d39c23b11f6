#pragma once
// The fixture of the materials over child surfaces: contents of a type with
// child materials and textures in their slots, the shaders their surfaces
// hold by input and index, and the warnings printed.

#include <memory>
#include <string>

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "TranslatorFixture.h"

template <class Material>
class ChildSurfaceTest : public TranslatorTest<Material> {
 protected:
  // A basic material of the diffuse colour in the slot, its switch and
  // amount set as given.
  static void AddMaterial(CUlMpxContent& parent, const wchar_t* slot, const CUlMpxColor& diffuse, bool on = true,
                          double percent = 100.0) {
    parent.DeleteChild(slot);
    auto child = std::make_unique<CUlMpxBasicMaterial>();
    child->SetParameter(L"diffuse", CUlMpxVariant(diffuse));
    child->SetChildSlotName(slot);
    parent.AddChild(child.release());
    SetSwitch(parent, slot, on, percent);
  }
  // A texture the plug-in translates in the slot.
  static void AddTexture(CUlMpxContent& parent, const wchar_t* slot, bool on = true, double percent = 100.0) {
    parent.DeleteChild(slot);
    auto child = NewTextureContent(uuidTextureAdjustmentTextureType);
    child->SetChildSlotName(slot);
    parent.AddChild(child.release());
    SetSwitch(parent, slot, on, percent);
  }
  static void SetSwitch(CUlMpxContent& parent, const wchar_t* slot, bool on, double percent = 100.0) {
    parent.SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(on), 2);
    parent.SetExtraRequirementParameter(slot, L"texture-amount", CUlMpxVariant(percent), 2);
  }
  // Element `index` of a shader-valued input; null when it holds none.
  static Orvex::Effects::IShader* Held(Orvex::Effects::IShader* shader, const char* input, int index = 0) {
    Orvex::Effects::IParameter* parameter = shader != nullptr ? shader->GetParameter(input) : nullptr;
    Orvex::Effects::IShader* held = nullptr;
    if (parameter == nullptr || !parameter->Get(held, index)) return nullptr;
    return held;
  }
  int WarningsWith(const std::string& text) const {
    int count = 0;
    for (const std::string& line : this->Warnings()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }
};
