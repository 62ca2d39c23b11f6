#include "Scene/TolvekDisplayModeMaterial.h"

#include <memory>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneObject.h>

#include "Base/TolvekMPXDisplayMaterial.h"

namespace {

// A basic material of one side's settings: the display material whole, or
// only its shine and transparency with the side's colour as diffuse; the
// object's draw colour (black read as white) replaces the colour unless the
// side keeps its own.
std::unique_ptr<CUlMpxContent> SideMaterial(const CDisplayAttributeMaterial& side, const CUlvaneObject& object) {
  KV_Material material;
  if (side.m_bUseWholeMaterial) {
    material = side.m_Material;
  } else {
    material.SetShine(side.m_Material.Shine());
    material.SetTransparency(side.m_Material.Transparency());
    material.SetDiffuse(side.m_Color);
  }
  if (!side.m_bKeepColor) {
    const KV_Color draw = object.Attributes().m_color;
    const bool black = draw.Red() == 0 && draw.Green() == 0 && draw.Blue() == 0;
    material.SetDiffuse(black ? KV_Color(255, 255, 255) : draw);
  }
  return std::unique_ptr<CUlMpxContent>(UlMpxNewBasicMaterial(material));
}

std::unique_ptr<CUlMpxContent> CopyOf(const CUlMpxContent* content) {
  return std::unique_ptr<CUlMpxContent>(content ? content->MakeCopy() : nullptr);
}

// Puts the child into the display material's slot, switched on; false (the
// child deleted) when the slot does not take it.
bool PutChild(CTolvekMPXDisplayMaterial& parent, std::unique_ptr<CUlMpxContent> child, const wchar_t* slot) {
  child->SetChildSlotName(slot);
  if (!parent.AddChild(child.get())) return false;
  child.release();
  const std::wstring param = CUlMpxContent::ParamNameFromChildSlotName(slot);
  parent.SetExtraRequirementParameter(param.c_str(), L"texture-on", CUlMpxVariant(true), 2);
  return true;
}

}  // namespace

CUlMpxContent* TolvekMakeDisplayModeMaterial(const CDisplayPipelineAttributes* attributes, const CUlvaneObject& object,
                                             const CUlMpxContent* content) {
  if (!attributes) return nullptr;
  const CDisplayAttributeMaterial& front = attributes->m_FrontMaterial;
  const CDisplayAttributeMaterial& back = attributes->m_BackMaterial;
  std::unique_ptr<CUlMpxContent> frontContent;
  if (!front.m_bUseObjectMaterial) frontContent = SideMaterial(front, object);
  if (!attributes->m_bUseSeparateBack) return frontContent.release();
  const bool sameChoice = front.m_bUseObjectMaterial == back.m_bUseObjectMaterial && !back.m_bUseWholeMaterial &&
                          front.m_bKeepColor == back.m_bKeepColor;
  if (sameChoice) return frontContent.release();

  std::unique_ptr<CUlMpxContent> backContent;
  if (back.m_bUseObjectMaterial) {
    if (!content) return frontContent.release();
    backContent = CopyOf(content);
  } else {
    backContent = SideMaterial(back, object);
  }
  if (!frontContent) {
    if (!content) return nullptr;
    frontContent = CopyOf(content);
  }
  if (!frontContent || !backContent) return nullptr;
  auto display = std::make_unique<CTolvekMPXDisplayMaterial>();
  if (!PutChild(*display, std::move(frontContent), L"front") || !PutChild(*display, std::move(backContent), L"back"))
    return nullptr;
  return display.release();
}
