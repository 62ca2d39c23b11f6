// The material factory: the translator class of each content type with the
// older renderer current and not, the effective types of the advanced
// material's base shaders, and the child slots of blend-like materials.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <palvio/Palvio.h>
#include <ulvane/MpxContent.h>

#include "Base/TolvekMPXDisplayMaterial.h"
#include "MaterialFixture.h"
#include "Materials/TolvekMaterialFactory.h"

namespace {

using Class = TolvekMaterialClass;

// Looks the name up in the content type table, with an exact comparison, and parses the id found
// there. An unknown name marks the test as failed but lets it go on with a zero id: the function
// returns a value, so a fatal assertion, which returns nothing, cannot be used here.
KV_UUID PalvioType(const wchar_t* name) {
  for (const PalvioContentType& type : kPalvioContentTypes)
    if (std::wstring(type.name) == name) return KV_UuidFromString(type.id);
  ADD_FAILURE() << "no such type";
  return KV_UUID{};
}

// One content type with the class expected for it. A null baseShader means that the content gets
// no such parameter, which is a case of its own for the advanced material.
struct FactoryRow {
  const char* name;
  KV_UUID type;
  const wchar_t* baseShader;
  Class olderRendererClass;  // with the older renderer current
  bool everyEngine;          // the class also serves while another engine is current
};

// Each row is asked for twice, with the older renderer current and with another engine, and both
// the class and the native test must agree with it.
TEST(MaterialFactory, ClassOfEachContentTypeWithAndWithoutTheOlderRenderer) {
  const KV_UUID pam = PalvioType(L"palvio-pam");
  const FactoryRow rows[] = {
      {"blend", uuidBlendMaterialType, nullptr, Class::kBlend, true},
      {"basic", uuidBasicMaterialType, nullptr, Class::kBasic, true},
      {"display", TolvekDisplayMaterialTypeUuid(), nullptr, Class::kDisplay, true},
      {"advanced blend", PalvioType(L"palvio-advanced-blend"), nullptr, Class::kAdvancedBlend, false},
      {"chrome", PalvioType(L"palvio-chrome"), nullptr, Class::kChrome, false},
      {"glass", PalvioType(L"palvio-glass"), nullptr, Class::kGlass, false},
      {"porcelain", PalvioType(L"palvio-porcelain"), nullptr, Class::kPorcelain, false},
      {"PAM default", pam, L"default", Class::kPAMDefault, false},
      {"PAM Lambert", pam, L"LAMBERT", Class::kPAMLambert, false},
      {"PAM Oren-Nayar", pam, L"oren-nayar", Class::kPAMOrenNayar, false},
      {"PAM velvet in capitals", pam, L"Velvet", Class::kPAMVelvet, false},
      {"PAM paper", pam, L"paper", Class::kPAMPaper, false},
      {"PAM car paint", pam, L"car-paint", Class::kSimulated, false},
      {"PAM unknown", pam, L"marble", Class::kSimulated, false},
      {"PAM without base shader", pam, nullptr, Class::kSimulated, false},
      {"brightness", PalvioType(L"palvio-brightness"), nullptr, Class::kBrightness, false},
      {"angular blend", PalvioType(L"palvio-angular-blend"), nullptr, Class::kAngularBlend, false},
      {"world angular blend", PalvioType(L"palvio-world-angular-blend"), nullptr, Class::kWorldAngularBlend, false},
      {"fresnel blend", PalvioType(L"palvio-fresnel-blend"), nullptr, Class::kFresnelBlend, false},
      {"double-sided", PalvioType(L"palvio-double-sided"), nullptr, Class::kDoubleSided, false},
      {"shellac", PalvioType(L"palvio-shellac"), nullptr, Class::kShellac, false},
      {"shadow matte", PalvioType(L"palvio-shadow-matte"), nullptr, Class::kShadowMatte, false},
      {"utility", PalvioType(L"palvio-utility"), nullptr, Class::kUtility, false},
      {"unknown type", KV_UuidFromString("0A1B2C3D-0000-4000-8000-000000000001"), nullptr, Class::kSimulated, false},
  };
  for (const FactoryRow& row : rows) {
    // A new content for each row, so that a base shader set for one row cannot reach the next.
    CUlMpxMaterial content(row.type, L"content");
    if (row.baseShader) content.SetParameter(L"base-shader", CUlMpxVariant(row.baseShader));
    EXPECT_EQ(TolvekMaterialClassFor(content, true), row.olderRendererClass) << row.name;
    // Blend, basic and display keep their class under any engine. The rest fall back to the
    // simulated material: chrome, for example, is kChrome with the older renderer and kSimulated
    // without it.
    const Class otherEngine = row.everyEngine ? row.olderRendererClass : Class::kSimulated;
    EXPECT_EQ(TolvekMaterialClassFor(content, false), otherEngine) << row.name;
    // A type counts as native exactly when its class is not the simulated one. Car paint is
    // therefore not native even with the older renderer current, although it is a known base
    // shader.
    EXPECT_EQ(IsNativeMaterialType(content, true), row.olderRendererClass != Class::kSimulated) << row.name;
    EXPECT_EQ(IsNativeMaterialType(content, false), otherEngine != Class::kSimulated) << row.name;
  }
}

// Car paint has an effective type of its own here, although the factory gives it the simulated
// class: type and class are separate questions.
TEST(MaterialFactory, EffectiveTypeOfAnAdvancedMaterialIsItsBaseShadersAndDistinct) {
  const wchar_t* const shaders[] = {L"car-paint", L"default", L"lambert", L"oren-nayar", L"velvet", L"paper"};
  std::vector<KV_UUID> seen;
  for (const wchar_t* shader : shaders) {
    CUlMpxMaterial content(TolvekPalvioAdvancedMaterialType(), L"pam");
    content.SetParameter(L"base-shader", CUlMpxVariant(shader));
    const KV_UUID type = GetMaterialTypeId(content);
    EXPECT_EQ(type, GetPAMTypeId(content));
    EXPECT_NE(type, KV_UUID{});
    EXPECT_NE(type, TolvekPalvioAdvancedMaterialType());
    // Comparing with every type seen before covers each pair once, 15 pairs for the six shaders.
    // Two equal types would let the material of one base shader be updated or recycled for
    // another.
    for (const KV_UUID& other : seen) EXPECT_NE(type, other);
    seen.push_back(type);
  }
  CUlMpxMaterial basic(uuidBasicMaterialType, L"basic");
  // A base-shader value on a material that is not an advanced one must have no influence on its
  // type.
  basic.SetParameter(L"base-shader", CUlMpxVariant(L"velvet"));
  EXPECT_EQ(GetMaterialTypeId(basic), uuidBasicMaterialType);
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ChildMaterial : public MaterialTest {};

TEST_F(ChildMaterial, SameTypeIsUpdatedInPlaceAnotherIsReplaced) {
  auto parent = Created();
  // Made with a plain new, because SetChildMaterial deletes the child when it has to replace it.
  auto* child = new CTestMaterial(&Server());
  ASSERT_TRUE(child->Create(Content()));
  parent->AppendChild(child);
  // The address of the parent's entry, not a copy of the pointer, so SetChildMaterial can put
  // another material there and the test sees it through *slot.
  CTolvekMaterialWrapper** slot = parent->ChildSlot(0);

  // Changes the content's render CRC, so the child really has something to update.
  Content().SetParameter(L"shine", CUlMpxVariant(0.75));
  EXPECT_TRUE(SetChildMaterial(&Server(), parent.get(), Content(), slot));
  // The same pointer shows that the child was updated and not made anew; the CRC below shows that
  // the update took place.
  EXPECT_EQ(*slot, child);
  EXPECT_EQ(child->GetCRC(), Content().RenderCRC());

  // A content of another type: the old child goes and a material of the
  // content's class takes the slot.
  CUlMpxMaterial blend(uuidBlendMaterialType, L"blend");
  // The first child is gone after this call, so from here on only *slot may be used, not the child
  // pointer.
  EXPECT_TRUE(SetChildMaterial(&Server(), parent.get(), blend, slot));
  ASSERT_NE(*slot, nullptr);
  EXPECT_EQ((*slot)->GetTypeId(), uuidBlendMaterialType);
  EXPECT_EQ((*slot)->GetCRC(), blend.RenderCRC());
}

TEST_F(ChildMaterial, FailedUpdateDeletesTheChildWithItsMessage) {
  auto parent = Created();
  auto* child = new CTestMaterial(&Server());
  ASSERT_TRUE(child->Create(Content()));
  parent->AppendChild(child);
  child->Root()->m_bFail = true;
  // Needed for the failure to happen at all: with an unchanged render CRC the update would succeed
  // without reaching the root component that is set to fail.
  Content().SetParameter(L"shine", CUlMpxVariant(0.5));
  ClearLines();
  EXPECT_FALSE(SetChildMaterial(&Server(), parent.get(), Content(), parent->ChildSlot(0)));
  // The slot must be null and not keep the deleted child, since the parent goes on using its child
  // list.
  EXPECT_EQ(*parent->ChildSlot(0), nullptr);
  EXPECT_EQ(ErrorsWith("SetChildMaterial: Failed to update material"), 1);
}

}  // namespace
