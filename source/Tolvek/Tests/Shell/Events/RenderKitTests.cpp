// The plug-in as the render kit sees it, and its display material.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "Base/TolvekMPXDisplayMaterial.h"
#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekMpxPlugIn.h"
#include "Shell/TolvekPlugIn.h"

namespace {

// A material made for a given render engine.
class EngineMaterial : public CUlMpxMaterial {
 public:
  // The content's own id and name are the same for each instance, so two materials built here
  // differ only in the engine they report.
  explicit EngineMaterial(const KV_UUID& engine)
      : CUlMpxMaterial(KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-000000000030"), L"engine-material"), m_engine(engine) {}
  KV_UUID RenderEngineId() const override { return m_engine; }

 private:
  KV_UUID m_engine;
};

// One question put to EVF. The engine is kept as a getter and called in the test body, so its UUID
// is not read while the suite is being registered.
struct CompatibilityCase {
  const char* name;
  const wchar_t* function;
  const KV_UUID& (*engine)();
  bool compatible;
};

class Compatibility : public ::testing::TestWithParam<CompatibilityCase> {};

// EVF answers through a pointer: the plug-in object's own address means yes, null means no. Each
// case asks once, with a material whose engine is the case's.
TEST_P(Compatibility, OnlyTheOlderRenderersContents) {
  std::unique_ptr<CTolvekMpxPlugIn> plugIn(new CTolvekMpxPlugIn());
  EngineMaterial content(GetParam().engine());
  void* answer = plugIn->EVF(GetParam().function, &content);
  if (GetParam().compatible)
    EXPECT_EQ(answer, plugIn.get());
  else
    EXPECT_EQ(answer, nullptr);
}

// The first three cases keep the function name and vary the engine. The last two keep the accepted
// engine and vary the name: one has an extra "s" at the end, the other stops after "IsCompatible".
// Both must get null, so the name has to match as a whole, not by its beginning.
INSTANTIATE_TEST_SUITE_P(
    Contents, Compatibility,
    ::testing::Values(CompatibilityCase{"OlderRenderer", L"IsCompatibleWithContent", &TolvekPalvio2EngineUuid, true},
                      CompatibilityCase{"ThisPlugIn", L"IsCompatibleWithContent", &TolvekPlugInUuid, false},
                      CompatibilityCase{"AnotherEngine", L"IsCompatibleWithContent", &TolvekUnknownEngineUuid, false},
                      CompatibilityCase{"LongerName", L"IsCompatibleWithContents", &TolvekPalvio2EngineUuid, false},
                      CompatibilityCase{"OtherFunction", L"IsCompatible", &TolvekPalvio2EngineUuid, false}),
    [](const ::testing::TestParamInfo<CompatibilityCase>& info) { return std::string(info.param.name); });

// The host is declared before the render-kit object because PlugIn() must find it, and locals are
// destroyed in reverse order, so it also outlives that object.
TEST(MpxPlugIn, SupportsEveryFeatureAndNamesItsPlugIn) {
  CTolvekPlugIn host;
  std::unique_ptr<CTolvekMpxPlugIn> plugIn(new CTolvekMpxPlugIn());
  // The freshly created UUID belongs to no known feature, so a plug-in that checked against a
  // fixed list would fail on it.
  for (const KV_UUID& feature : {uuidFeatureSun, uuidFeatureGroundPlane, uuidFeatureSkyLight, KV_CreateUuid()})
    EXPECT_TRUE(plugIn->SupportsFeature(feature)) << KV_UuidToString(feature);
  EXPECT_EQ(plugIn->PlugInId(), TolvekPlugInUuid());
  EXPECT_EQ(plugIn->PlugIn(), &host);
  int major = 0, minor = 0, build = 0;
  plugIn->GetVersion(major, minor, build);
  EXPECT_EQ((std::vector<int>{major, minor, build}), (std::vector<int>{4, 50, 1}));
  // With the accepted function name but no content, the answer is still null, not a crash or a
  // yes.
  EXPECT_EQ(plugIn->EVF(L"IsCompatibleWithContent", nullptr), nullptr);
  // Initialize makes the object findable by the plug-in's UUID and Uninitialize takes it out
  // again. The lookup returns the object's own address, so this has to happen before the
  // unique_ptr destroys it.
  EXPECT_TRUE(plugIn->Initialize());
  EXPECT_EQ(UlMpxFindRenderPlugIn(TolvekPlugInUuid()), plugIn.get());
  plugIn->Uninitialize();
  EXPECT_EQ(UlMpxFindRenderPlugIn(TolvekPlugInUuid()), nullptr);
}

// Makes a child on the heap for the given slot. Callers pass the raw pointer straight to AddChild
// and don't delete it themselves. The shine is a mark by which a copied child can be recognised.
CUlMpxContent* Child(const wchar_t* slot, float shine) {
  CUlMpxContent* child = new CUlMpxBasicMaterial();
  child->SetChildSlotName(slot);
  child->SetParameter(L"shine", CUlMpxVariant(shine));
  return child;
}

struct CopyCase {
  const char* name;
  bool front, back;
};

class DisplayMaterialCopy : public ::testing::TestWithParam<CopyCase> {};

// Runs with no child, either one or both, so an empty slot must stay empty in the copy and a
// filled one must arrive with its own shine.
TEST_P(DisplayMaterialCopy, CopiesTheChildrenItHasAndSwitchesThemOn) {
  CTolvekMPXDisplayMaterial material;
  if (GetParam().front) { ASSERT_TRUE(material.AddChild(Child(L"front", 0.25f))); }
  if (GetParam().back) { ASSERT_TRUE(material.AddChild(Child(L"back", 0.75f))); }
  std::unique_ptr<CUlMpxContent> copy(material.MakeCopy());
  // The copy must have the same dynamic type; a plain base-class material with the right children
  // would not do.
  ASSERT_NE(dynamic_cast<CTolvekMPXDisplayMaterial*>(copy.get()), nullptr);
  EXPECT_EQ(copy->ChildCount(), material.ChildCount());
  const struct {
    const wchar_t* slot;
    bool present;
    float shine;
  } slots[] = {{L"front", GetParam().front, 0.25f}, {L"back", GetParam().back, 0.75f}};
  for (const auto& slot : slots) {
    const CUlMpxContent* child = copy->FindChild(slot.slot);
    ASSERT_EQ(child != nullptr, slot.present) << KV_Narrow(slot.slot);
    if (!child) continue;
    // A different address shows that the child was duplicated and is not shared between the two
    // materials.
    EXPECT_NE(child, material.FindChild(slot.slot));
    // Exact comparison works here because 0.25 and 0.75 have exact binary forms.
    EXPECT_EQ(child->GetParameter(L"shine").AsFloat(), slot.shine);
    // Stored by the copy, not only answered.
    const CUlMpxVariant on = copy->CUlMpxContent::GetExtraRequirementParameter(slot.slot, L"texture-on");
    EXPECT_TRUE(on.AsSmartBool(false, false)) << KV_Narrow(slot.slot);
  }
}

INSTANTIATE_TEST_SUITE_P(Children, DisplayMaterialCopy,
                         ::testing::Values(CopyCase{"None", false, false}, CopyCase{"FrontOnly", true, false},
                                           CopyCase{"BackOnly", false, true}, CopyCase{"Both", true, true}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// Only the front slot is filled. The switch is answered for a slot with a child and refused for an
// empty one, while the amount is 100 for both; a requirement it does not know is refused.
TEST(DisplayMaterial, ChildrenCountAsTexturesSwitchedOnAtFullStrength) {
  CTolvekMPXDisplayMaterial material;
  ASSERT_TRUE(material.AddChild(Child(L"front", 0.5f)));
  const IAutoUIExtraRequirements& ui = material;
  const struct {
    const wchar_t* param;
    const wchar_t* requirement;
    bool answered;
    double value;
  } cases[] = {{L"front", L"texture-on", true, 1.0},      {L"back", L"texture-on", false, 0.0},
               {L"front", L"texture-amount", true, 100.0}, {L"back", L"texture-amount", true, 100.0},
               {L"front", L"texture-filter", false, 0.0}};
  for (const auto& c : cases) {
    // Starts at 7 so that the null check below proves a refused call cleared the value and did not
    // just leave it alone.
    CUlMpxVariant value(7);
    EXPECT_EQ(ui.GetExtraRequirementParameter(c.param, c.requirement, value), c.answered)
        << KV_Narrow(c.param) << " " << KV_Narrow(c.requirement);
    EXPECT_EQ(value.IsNull(), !c.answered);
    if (c.answered) { EXPECT_EQ(value.AsDouble(), c.value); }
  }
  // A requirement the material holds itself wins.
  ASSERT_TRUE(material.SetExtraRequirementParameter(L"back", L"texture-amount", CUlMpxVariant(40.0f), 2));
  // The back slot gave 100 in the table above and still has no child, so 40 can only come from the
  // stored requirement.
  CUlMpxVariant amount;
  EXPECT_TRUE(ui.GetExtraRequirementParameter(L"back", L"texture-amount", amount));
  EXPECT_EQ(amount.AsDouble(), 40.0);
}

TEST(DisplayMaterial, NamesItsTypeAndPlugIn) {
  CTolvekMPXDisplayMaterial material;
  EXPECT_EQ(material.TypeName(), L"_internal-display-material");
  EXPECT_EQ(material.TypeDisplayName(), L"_Internal DisplayPipeline Material");
  EXPECT_EQ(material.TypeDescription(), L"If you see this, derp");
  EXPECT_EQ(material.PlugInId(), TolvekPlugInUuid());
  // The engine is the plug-in's own, not the older renderer's, so it is the engine that the
  // ThisPlugIn case expects EVF to turn down.
  EXPECT_EQ(material.RenderEngineId(), TolvekPlugInUuid());
  EXPECT_EQ(material.TypeId(), TolvekDisplayMaterialTypeUuid());
}

}  // namespace
