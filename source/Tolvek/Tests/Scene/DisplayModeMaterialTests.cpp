// What a display mode puts on an object: nothing without attributes or
// while the shown sides use the object's own material; a basic material
// of the front's settings (the object's draw colour unless the front keeps
// its own, black read as white); and the plug-in's display material with
// "front" and "back" children once back faces are set apart and the sides
// choose differently.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneObject.h>

#include "Base/TolvekMPXDisplayMaterial.h"
#include "Scene/TolvekDisplayModeMaterial.h"

namespace {

CDisplayAttributeMaterial Side(bool useObject, bool keepColor, KV_Color color) {
  CDisplayAttributeMaterial side;
  side.m_bUseObjectMaterial = useObject;
  side.m_bKeepColor = keepColor;
  side.m_Color = color;
  side.m_Material.SetShine(40);
  side.m_Material.SetTransparency(0.25);
  return side;
}

// The diffuse colour of a basic material content as bytes.
std::string Diffuse(const CUlMpxContent* content) {
  if (!content) return "none";
  const CUlMpxColor c = content->GetParameter(L"diffuse").AsColor();
  return std::to_string(c.IRed()) + "," + std::to_string(c.IGreen()) + "," + std::to_string(c.IBlue());
}

TEST(DisplayModeMaterial, OneSideOrNoneAsTheAttributesChoose) {
  const KV_Color red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
  struct Case {
    const char* name;
    CDisplayAttributeMaterial front, back;
    bool separateBack;
    KV_Color draw;
    std::string diffuse;  // of the one material, "none" for none
  };
  const Case cases[] = {
      {"the object's own material", Side(true, true, red), Side(false, true, blue), false, blue, "none"},
      {"the front's colour", Side(false, true, red), Side(true, true, blue), false, blue, "255,0,0"},
      {"the draw colour", Side(false, false, red), Side(true, true, blue), false, blue, "0,0,255"},
      {"black drawn as white", Side(false, false, red), Side(true, true, blue), false, black, "255,255,255"},
      {"equal sides set apart", Side(false, true, red), Side(false, true, blue), true, blue, "255,0,0"},
      {"both the object's, set apart", Side(true, true, red), Side(true, true, blue), true, blue, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDisplayPipelineAttributes attributes;
    attributes.m_FrontMaterial = c.front;
    attributes.m_BackMaterial = c.back;
    attributes.m_bUseSeparateBack = c.separateBack;
    CUlvaneMeshObject object;
    object.AttributesForChange().m_color = c.draw;
    std::unique_ptr<CUlMpxContent> own(UlMpxNewBasicMaterial(KV_Material()));
    std::unique_ptr<CUlMpxContent> made(TolvekMakeDisplayModeMaterial(&attributes, object, own.get()));
    EXPECT_EQ(Diffuse(made.get()), c.diffuse);
    if (made) {
      EXPECT_EQ(made->TypeId(), uuidBasicMaterialType);
      EXPECT_NEAR(made->GetParameter(L"transparency").AsDouble(), 0.25, 1e-6);
    }
  }
}

TEST(DisplayModeMaterial, NoAttributesKeepTheObjectsMaterial) {
  CUlvaneMeshObject object;
  std::unique_ptr<CUlMpxContent> own(UlMpxNewBasicMaterial(KV_Material()));
  EXPECT_EQ(TolvekMakeDisplayModeMaterial(nullptr, object, own.get()), nullptr);
}

TEST(DisplayModeMaterial, SidesThatDifferGoIntoTheDisplayMaterial) {
  KV_Material ownRecord;
  ownRecord.SetDiffuse(KV_Color(10, 20, 30));
  std::unique_ptr<CUlMpxContent> own(UlMpxNewBasicMaterial(ownRecord));
  struct Case {
    const char* name;
    CDisplayAttributeMaterial front, back;
    const CUlMpxContent* content;
    std::string front_, back_;  // diffuse colours; "null" for no display material
  };
  const KV_Color red(255, 0, 0), blue(0, 0, 255);
  CDisplayAttributeMaterial wholeBack = Side(false, true, blue);
  wholeBack.m_bUseWholeMaterial = true;
  wholeBack.m_Material.SetDiffuse(KV_Color(0, 128, 0));
  const Case cases[] = {
      {"display front, own back", Side(false, true, red), Side(true, true, blue), own.get(), "255,0,0", "10,20,30"},
      {"own front, display back", Side(true, true, red), Side(false, true, blue), own.get(), "10,20,30", "0,0,255"},
      {"the whole back material", Side(false, true, red), wholeBack, own.get(), "255,0,0", "0,128,0"},
      {"own back without content", Side(false, true, red), Side(true, true, blue), nullptr, "255,0,0", ""},
      {"own front without content", Side(true, true, red), Side(false, true, blue), nullptr, "null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDisplayPipelineAttributes attributes;
    attributes.m_FrontMaterial = c.front;
    attributes.m_BackMaterial = c.back;
    attributes.m_bUseSeparateBack = true;
    CUlvaneMeshObject object;
    std::unique_ptr<CUlMpxContent> made(TolvekMakeDisplayModeMaterial(&attributes, object, c.content));
    if (c.front_ == "null") {
      EXPECT_EQ(made, nullptr);
      continue;
    }
    ASSERT_NE(made, nullptr);
    if (c.back_.empty()) {  // without the object's content only the front is left
      EXPECT_EQ(made->TypeId(), uuidBasicMaterialType);
      EXPECT_EQ(Diffuse(made.get()), c.front_);
      continue;
    }
    EXPECT_EQ(made->TypeId(), TolvekDisplayMaterialTypeUuid());
    EXPECT_EQ(Diffuse(made->FindChild(L"front")), c.front_);
    EXPECT_EQ(Diffuse(made->FindChild(L"back")), c.back_);
    for (const wchar_t* slot : {L"front", L"back"})
      EXPECT_TRUE(made->GetExtraRequirementParameter(slot, L"texture-on").AsBool()) << (slot[0] == L'f' ? "front" : "back");
  }
}

}  // namespace
