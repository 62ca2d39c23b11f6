// Render plug-ins: registration under their id, their content factories and
// a material class of a plug-in's own with children and extra requirements.

#include "RenderKitFixture.h"

#include <ulvane/MpxPlugIn.h>

namespace {
// Takes a render plug-in through its life and tries out the material class it brings along.
// Initialize claims the plug-in's id and puts its factory into the shared registry, and
// Uninitialize gives both up, after which another object may claim the id. The material overrides
// copying and the extra requirements, so that a child in a slot is reported as a texture that is
// switched on. Tests that initialise a plug-in have to uninitialise it again, because the
// registrations are shared.
const KV_UUID kPlugInId = KV_UuidFromString("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0");
const KV_UUID kTwoSidedType = KV_UuidFromString("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F1");

// A two-sided material: children "front" and "back" count as textures
// switched on at full strength.
class TwoSidedMaterial : public CUlMpxMaterial, public IAutoUIExtraRequirements {
 public:
  TwoSidedMaterial() : CUlMpxMaterial(kTwoSidedType, L"two-sided") {}
  KV_UUID PlugInId() const override { return kPlugInId; }
  KV_UUID RenderEngineId() const override { return kPlugInId; }
  // Builds a new material and fills it slot by slot; an empty slot is skipped and stays empty in
  // the copy.
  CUlMpxContent* MakeCopy() const override {
    auto* copy = new TwoSidedMaterial();
    for (const wchar_t* slot : {L"front", L"back"})
      if (const CUlMpxContent* child = FindChild(slot)) {
        CUlMpxContent* c = child->MakeCopy();
        // Names the slot before the child is added, so that FindChild(slot) on the copy finds it.
        c->SetChildSlotName(slot);
        copy->AddChild(c);
        // Requirements are stored under the parameter name, not the slot name, so the slot is
        // converted first; GetExtraRequirementParameter converts the other way.
        copy->SetExtraRequirementParameter(ParamNameFromChildSlotName(slot).c_str(), L"texture-on", true, 2);
      }
    return copy;
  }
  // A value stored in the base class wins; the rules below only fill in what it does not answer.
  // With no child in "back", "texture-on" stays null and gives false, while "texture-amount" gives
  // 100 and true, as it does not look at the child.
  bool GetExtraRequirementParameter(const wchar_t* param, const wchar_t* requirement, CUlMpxVariant& value) const override {
    if (CUlMpxContent::GetExtraRequirementParameter(param, requirement, value)) return true;
    // Clears whatever the caller passed in, since the final IsNull test has to tell whether one of
    // the two rules set a value.
    value.SetNull();
    if (std::wstring(requirement) == L"texture-on" && FindChild(ChildSlotNameFromParamName(param).c_str())) value = true;
    if (std::wstring(requirement) == L"texture-amount") value = 100.0f;
    return !value.IsNull();
  }
  // Both bases declare this function, so one override serves calls through either. The qualified
  // name calls the base version directly; an unqualified call would recurse.
  bool SetExtraRequirementParameter(const wchar_t* p, const wchar_t* r, const CUlMpxVariant& v, int context) override {
    return CUlMpxContent::SetExtraRequirementParameter(p, r, v, context);
  }
  void* EVF(const wchar_t* name, void* data) override { return CUlMpxContent::EVF(name, data); }
};

class RenderPlugIn : public CUlMpxRenderPlugIn {
 public:
  KV_UUID PlugInId() const override { return kPlugInId; }
  bool SupportsFeature(const KV_UUID&) const override { return true; }
  // The lambda makes a new material on each call, and the caller of the factory owns it.
  void RegisterContent(CUlMpxContentFactories& factories) override {
    factories.Add(CUlMpxContentFactory(kTwoSidedType, L"material", L"two-sided", [] { return new TwoSidedMaterial(); }));
  }
};
}  // namespace

TEST_F(RenderKitTest, InitialisingRegistersUnderTheIdAndAddsTheFactories) {
  auto* plugIn = new RenderPlugIn();  // the render kit's allocator
  ASSERT_TRUE(plugIn->Initialize());
  EXPECT_TRUE(plugIn->IsInitialized());
  EXPECT_EQ(UlMpxFindRenderPlugIn(kPlugInId), plugIn);
  ASSERT_NE(UlMpxContentFactories().FindFactory(kTwoSidedType), nullptr);
  // The name is registered as "two-sided", so this finds it without regard to case.
  EXPECT_EQ(UlMpxContentFactories().FindFactory(L"Two-Sided"), UlMpxContentFactories().FindFactory(kTwoSidedType));

  RenderPlugIn second;  // the same id is taken
  EXPECT_FALSE(second.Initialize());
  EXPECT_FALSE(second.IsInitialized());

  // Has to come before the delete below, as the lookup hands out this very object.
  plugIn->Uninitialize();
  EXPECT_EQ(UlMpxFindRenderPlugIn(kPlugInId), nullptr);
  EXPECT_EQ(UlMpxContentFactories().FindFactory(kTwoSidedType), nullptr);
  EXPECT_NE(UlMpxContentFactories().FindFactory(uuidBasicMaterialType), nullptr);  // the host's stay
  // The earlier refusal leaves no mark: the same object can claim the id once it is free.
  EXPECT_TRUE(second.Initialize());
  // The object is local, so it gives up the id and the factory before it goes out of scope.
  second.Uninitialize();
  delete plugIn;
}

TEST_F(RenderKitTest, PlugInOperationsAnswerTheRenderKitDefaults) {
  // Never initialised, so these answers do not depend on registration.
  RenderPlugIn plugIn;
  int major = 0, minor = 0, build = 0;
  plugIn.GetVersion(major, minor, build);
  EXPECT_EQ(major, 1);
  EXPECT_EQ(plugIn.EVF(L"IsCompatibleWithContent", nullptr), nullptr);
  EXPECT_EQ(plugIn.PlugIn(), nullptr);
  EXPECT_FALSE(plugIn.CanRenderPreviews());
  const unsigned int focus = CUlMpxPlugIn::QueryFocusMessageNumber(), button = CUlMpxColorButton::ChangedMessageNumber();
  // The numbers have to be non-zero, different from each other and the same on every call, or
  // windows could mistake one message for another.
  EXPECT_NE(focus, 0u);
  EXPECT_NE(focus, button);
  EXPECT_EQ(focus, CUlMpxPlugIn::QueryFocusMessageNumber());
}

TEST_F(RenderKitTest, PlugInMaterialCopiesWithItsChildrenAndReportsThemAsTextures) {
  TwoSidedMaterial material;
  auto* front = new CUlMpxBasicMaterial();
  front->SetChildSlotName(L"front");
  front->SetParameter(L"diffuse", CUlMpxColor(1, 0, 0));
  material.AddChild(front);

  std::unique_ptr<CUlMpxContent> copy(material.MakeCopy());
  ASSERT_NE(copy, nullptr);
  // MakeCopy returns the base type; the cast proves that the copy is a TwoSidedMaterial and not a
  // plain material.
  ASSERT_NE(dynamic_cast<TwoSidedMaterial*>(copy.get()), nullptr);
  ASSERT_NE(copy->FindChild(L"front"), nullptr);
  EXPECT_EQ(copy->FindChild(L"back"), nullptr);
  EXPECT_EQ(copy->FindChild(L"front")->GetParameter(L"diffuse").AsColor(), CUlMpxColor(1, 0, 0));
  EXPECT_TRUE(copy->GetExtraRequirementParameter(L"front", L"texture-on").AsBool());

  // Through the second base, as an automatic user interface asks.
  IAutoUIExtraRequirements& ui = material;
  CUlMpxVariant value;
  ASSERT_TRUE(ui.GetExtraRequirementParameter(L"front", L"texture-on", value));
  EXPECT_TRUE(value.AsBool());
  // Null and therefore false, because "back" has no child.
  EXPECT_FALSE(ui.GetExtraRequirementParameter(L"back", L"texture-on", value));
  ASSERT_TRUE(ui.GetExtraRequirementParameter(L"back", L"texture-amount", value));
  EXPECT_EQ(value.AsFloat(), 100.0f);
  EXPECT_EQ(ui.EVF(L"anything", nullptr), nullptr);
}
