#pragma once
// Contents of the older renderer's material types for the translator tests:
// a material content of the type with the fields a test sets, and child
// textures (the adjustment texture the plug-in translates) or child
// materials in named slots.

#include <memory>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include "Base/TolvekMaterialTypes.h"
#include "TranslationFixture.h"

class OlderRendererContent : public CUlMpxMaterial {
 public:
  explicit OlderRendererContent(const wchar_t* typeName)
      : CUlMpxMaterial(TolvekPalvioContentType(typeName), typeName) {
    SetInstanceName(typeName);
  }
  // An advanced material of the base shader.
  static std::unique_ptr<OlderRendererContent> Advanced(const wchar_t* baseShader) {
    auto content = std::make_unique<OlderRendererContent>(L"palvio-pam");
    content->SetParameter(L"base-shader", CUlMpxVariant(baseShader));
    return content;
  }
  void Set(const wchar_t* field, const CUlMpxVariant& value) { SetParameter(field, value); }
  // The slot holds a texture; "texture-on" and "texture-amount" (percent)
  // are the slot's extra requirements.
  void AddTexture(const wchar_t* slot, bool on = true, double percent = 50.0) {
    auto child = NewTextureContent(uuidTextureAdjustmentTextureType);
    child->SetChildSlotName(slot);
    DeleteChild(slot);
    AddChild(child.release());
    SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(on), 2);
    SetExtraRequirementParameter(slot, L"texture-amount", CUlMpxVariant(percent), 2);
  }
  // The slot holds a material content (owned by this content from now on).
  CUlMpxMaterial* AddMaterial(const wchar_t* slot, std::unique_ptr<CUlMpxMaterial> child) {
    child->SetChildSlotName(slot);
    DeleteChild(slot);
    CUlMpxMaterial* held = child.get();
    AddChild(child.release());
    return held;
  }
};
