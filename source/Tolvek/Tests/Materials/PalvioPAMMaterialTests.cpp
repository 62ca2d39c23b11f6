// The older renderer's advanced materials: the reflection switch of the
// default family, the opacity colour as transparency or its inverse, the
// Lambert family without reflection, the diffuse BRDF of each base shader,
// the velvet's reflectivity tied to its sheen, the refusal of a changed base
// shader and the shaders given back.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/TolvekPalvioPAMDefault.h"
#include "Materials/TolvekPalvioPAMLambert.h"
#include "Materials/TolvekPalvioPAMVelvet.h"
#include "Materials/TolvekVelvetBRDFComponent.h"
#include "OlderRendererContent.h"
#include "TranslatorFixture.h"

namespace {

using Orvex::Effects::IShader;

// The grey stands for a colour that is neither black nor white. Its 0.2 comes back as the expected
// base reflectivity in the velvet test.
const CUlMpxColor kBlack(0, 0, 0), kWhite(1, 1, 1), kGrey(0.2f, 0.2f, 0.2f);

// The fixture is bound to the default class. Tests that need another family build it through
// MakeAs, naming the class themselves.
class PAMMaterial : public TranslatorTest<CTolvekPalvioPAMDefault> {
 protected:
  // Returns through the common base so that one table or loop can handle every family. A failed
  // Create is recorded as a test failure but does not stop the test, and the material is still
  // handed back to the caller.
  template <class Material>
  std::unique_ptr<CTolvekPalvioPAMMaterial> MakeAs(const CUlMpxContent& content) {
    auto material = std::make_unique<Material>(&Server(), nullptr);
    EXPECT_TRUE(material->Create(content));
    return material;
  }
};

// Reflection is on when the colour is not black or when the texture is switched on. A texture that
// is present but off counts as none: black with texture 0 gives m_iDoReflect 0 and keeps the
// constant colour, while black with texture 1 gives 1 and binds the blend shader. Grey needs no
// texture at all.
TEST_F(PAMMaterial, DefaultReflectsForAColourOrASwitchedOnTexture) {
  const struct {
    const char* name;
    CUlMpxColor colour;
    int texture;  // -1 none, 0 off, 1 on
    int doReflect;
    const char* reflectColor;
  } cases[] = {
      {"black without texture", kBlack, -1, 0, "TextureConstantColor4"},
      {"black with texture off", kBlack, 0, 0, "TextureConstantColor4"},
      {"black with texture on", kBlack, 1, 1, "TolvekTextureAlphaBlend"},
      {"grey", kGrey, -1, 1, "TextureConstantColor4"},
  };
  for (const auto& c : cases) {
    auto content = OlderRendererContent::Advanced(L"default");
    content->Set(L"ams-reflect-color", CUlMpxVariant(c.colour));
    // A value of -1 adds no texture slot at all, so a missing slot and one that is switched off
    // are tested as separate cases.
    if (c.texture >= 0) content->AddTexture(L"ams-reflect-color", c.texture == 1);
    auto material = Make(*content);
    // The tree maps input names to what is bound there. The empty key holds the class of the root
    // shader, an input name the class of the shader bound to it, and a dotted name such as
    // m_rRefractColor.m_vColor a value one level down.
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at(""), "SurfaceAssembly") << c.name;
    EXPECT_EQ(IntAt(tree, "m_iDoReflect"), c.doReflect) << c.name;
    EXPECT_EQ(material->IsReflective(), c.doReflect == 1) << c.name;
    EXPECT_EQ(tree.at("m_rReflectColor"), c.reflectColor) << c.name;
    // A real probe stays bound in all four cases, black ones included. In this family the switch
    // m_iDoReflect turns reflection off, not a null probe.
    EXPECT_NE(tree.at("m_rReflectProbe"), "RayProbeNull") << c.name;
  }
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
}

// With the switch on, the opacity colour is itself the transparency: white gives refraction 1 and
// a refract colour of 1. With it off the colour is inverted: white becomes 0 and turns refraction
// off, black becomes 1 and turns it on. The Lambert family takes the inverse even with the switch
// on, so its two rows match the two "switch off" rows.
TEST_F(PAMMaterial, OpacityIsTheTransparencyOnlyForTheDefaultFamilyWithItsSwitch) {
  const struct {
    const char* name;
    bool lambert, useOpacity;
    CUlMpxColor opacity;
    bool opacityTexture;
    // For a plain colour the two flags are opposites. With a texture on, both are 1, so neither
    // may be derived by negating the other.
    int backface, refract;
    // A value of -1 marks the textured case, where no constant exists to compare and the class of
    // the bound shader is checked instead.
    float refractColour;  // grey level of the refract colour's constant, alpha 1
  } cases[] = {
      {"switch on, white", false, true, kWhite, false, 0, 1, 1.0f},
      {"switch off, white", false, false, kWhite, false, 1, 0, 0.0f},
      {"switch off, black", false, false, kBlack, false, 0, 1, 1.0f},
      {"switch on, black", false, true, kBlack, false, 1, 0, 0.0f},
      {"switch on, black, texture on", false, true, kBlack, true, 1, 1, -1.0f},
      {"Lambert ignores the switch, white", true, true, kWhite, false, 1, 0, 0.0f},
      {"Lambert ignores the switch, black", true, true, kBlack, false, 0, 1, 1.0f},
  };
  for (const auto& c : cases) {
    // The base shader named in the content has to agree with the class built from it below, since
    // a material refuses a base shader that is not its own.
    auto content = OlderRendererContent::Advanced(c.lambert ? L"lambert" : L"default");
    content->Set(L"base-use-os-as-tx-on", CUlMpxVariant(c.useOpacity));
    content->Set(L"ams-opacity-color", CUlMpxVariant(c.opacity));
    if (c.opacityTexture) content->AddTexture(L"ams-opacity-color");
    auto material = c.lambert ? MakeAs<CTolvekPalvioPAMLambert>(*content) : MakeAs<CTolvekPalvioPAMDefault>(*content);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(IntAt(tree, "m_iDoBackfaceReflect"), c.backface) << c.name;
    EXPECT_EQ(IntAt(tree, "m_iDoRefract"), c.refract) << c.name;
    EXPECT_EQ(material->IsRefractive(), c.refract == 1) << c.name;
    if (c.refractColour >= 0.0f) {
      EXPECT_EQ(tree.at("m_rRefractColor"), "TextureConstantColor4") << c.name;
      const float g = c.refractColour;
      // Only red, green and blue carry the grey level. Alpha is 1 even where the colour is 0, so a
      // fully opaque material expects 0, 0, 0, 1.
      EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rRefractColor.m_vColor")), (std::vector<float>{g, g, g, 1.0f}), c.name);
    } else {
      EXPECT_EQ(tree.at("m_rRefractColor"), "TolvekTextureAlphaBlend") << c.name;
    }
  }
}

// Here the default family means three classes: default, Oren-Nayar and velvet. Lambert and paper
// get the same reflect inputs but must come out without reflection, so a 0 there is due to the
// class and not to a lack of input.
TEST_F(PAMMaterial, EachBaseShaderHasItsDiffuseAndOnlyTheDefaultFamilyReflects) {
  using Maker = std::function<std::unique_ptr<CTolvekPalvioPAMMaterial>(const CUlMpxContent&)>;
  // The makers capture the fixture because MakeAs is a member function. A capturing lambda does
  // not convert to a plain function pointer, hence std::function.
  const struct {
    const wchar_t* baseShader;
    Maker make;
    const char* brdf;
    bool reflects;
  } cases[] = {
      {L"default", [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioPAMDefault>(c); }, "BRDFLambert", true},
      {L"oren-nayar", [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioPAMOrenNayar>(c); }, "BRDFOrenNayar",
       true},
      {L"velvet", [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioPAMVelvet>(c); }, "BRDFAdd", true},
      {L"lambert", [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioPAMLambert>(c); }, "BRDFLambert", false},
      {L"paper", [&](const CUlMpxContent& c) { return MakeAs<CTolvekPalvioPAMPaper>(c); }, "BRDFPaper", false},
  };
  for (const auto& c : cases) {
    const std::string name = CQFTString(c.baseShader).AsMBCSString();
    // A reflect colour and a switched-on reflect texture: only the
    // default family takes them.
    auto content = OlderRendererContent::Advanced(c.baseShader);
    content->Set(L"ams-reflect-color", CUlMpxVariant(kWhite));
    content->AddTexture(L"ams-reflect-color");
    auto material = c.make(*content);
    // The type id worked out from the content must equal the one the built object reports, or the
    // content and the class chosen for it would disagree.
    EXPECT_EQ(material->GetTypeId(), GetPAMTypeId(*content)) << name;
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at("m_rBRDFBase"), c.brdf) << name;
    EXPECT_EQ(IntAt(tree, "m_iDoReflect"), c.reflects ? 1 : 0) << name;
    EXPECT_EQ(material->IsReflective(), c.reflects) << name;
    // Compared as an equivalence, so it checks both directions: the null probe is bound for the
    // families that do not reflect and for no other.
    EXPECT_EQ(tree.at("m_rReflectProbe") == "RayProbeNull", !c.reflects) << name;
    EXPECT_EQ(tree.at("m_rBaseLevel"), "TextureWhite") << name;
    // Families without reflection get black in both the reflect and the luminosity input. The
    // reflecting ones carry a product for luminosity instead.
    if (!c.reflects) {
      EXPECT_EQ(tree.at("m_rReflectColor"), "TextureBlack") << name;
      EXPECT_EQ(tree.at("m_rLuminosityColor"), "TextureBlack") << name;
    } else {
      EXPECT_EQ(tree.at("m_rLuminosityColor"), "TextureMultiply") << name;
    }
  }
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
}

// The lock is followed from the content into the reflectivity shader: first its sheen inputs and
// flag with the lock on, then the same shader after an update that turns the lock off.
TEST_F(PAMMaterial, VelvetReflectivityFollowsTheSheenWhenLocked) {
  auto content = OlderRendererContent::Advanced(L"velvet");
  content->Set(L"ams-reflect-color", CUlMpxVariant(kGrey));
  content->Set(L"ams-velvet-lock-to-sheen-on", CUlMpxVariant(true));
  auto material = MakeAs<CTolvekPalvioPAMVelvet>(*content);
  auto* velvet = dynamic_cast<CTolvekPAMBRDFVelvetComponent*>(material->GetBRDFComponent());
  ASSERT_NE(velvet, nullptr);
  IShader* reflectivity = nullptr;
  ASSERT_TRUE(material->GetSurfaceShader()->GetParameter("m_rReflectColor")->Get(reflectivity));
  ASSERT_NE(reflectivity, nullptr);
  EXPECT_EQ(reflectivity->GetClassName(), "TolvekVelvetReflectivity");
  const struct {
    const char* input;
    IShader* sheen;
  } bound[] = {{"m_rBackscatter", velvet->GetBackscatterShader()},
               {"m_rEdginess", velvet->GetEdginessShader()},
               {"m_rRoughness", velvet->GetRoughnessShader()}};
  // Addresses are compared, not classes, because the reflectivity has to read the very shaders the
  // BRDF component holds and not copies of them. The null check is needed as well: an unset input
  // would equal a missing sheen shader and the comparison would pass.
  for (const auto& b : bound) {
    IShader* held = nullptr;
    ASSERT_TRUE(reflectivity->GetParameter(b.input)->Get(held)) << b.input;
    EXPECT_NE(b.sheen, nullptr) << b.input;
    EXPECT_EQ(held, b.sheen) << b.input;
  }
  ShaderTree tree = DumpShaderTree(reflectivity);
  EXPECT_EQ(IntAt(tree, "m_iLockToSheen"), 1);
  EXPECT_EQ(tree.at("m_rBaseReflectivity"), "TextureConstantColor4");
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rBaseReflectivity.m_vColor")), (std::vector<float>{0.2f, 0.2f, 0.2f, 1.0f}),
                     "base reflectivity");

  // Unlocked, the same shader stays with the switch off.
  content->Set(L"ams-velvet-lock-to-sheen-on", CUlMpxVariant(false));
  ASSERT_TRUE(material->Update(*content));
  IShader* after = nullptr;
  ASSERT_TRUE(material->GetSurfaceShader()->GetParameter("m_rReflectColor")->Get(after));
  // An update changes the flag in place and does not rebuild the shader. This check also covers
  // the dump below, which still reads through the pointer taken before the update.
  EXPECT_EQ(after, reflectivity);
  EXPECT_EQ(IntAt(DumpShaderTree(reflectivity), "m_iLockToSheen"), 0);
}

// The material is built as default and only the base shader in its content is changed. Update must
// return false and log the refusal exactly once.
TEST_F(PAMMaterial, AChangedBaseShaderIsRefused) {
  auto content = OlderRendererContent::Advanced(L"default");
  auto material = Make(*content);
  content->Set(L"base-shader", CUlMpxVariant(L"lambert"));
  // Cleared after construction, so the count below takes in only what Update logs.
  ClearLines();
  EXPECT_FALSE(material->Update(*content));
  EXPECT_EQ(ErrorsWith("wrong base shader"), 1);
}

// Every class with every texture slot it reads switched on, updated with
// the slots off, then destroyed: the live shaders return to where they were
// and no part is reported left behind.
TEST_F(PAMMaterial, EveryClassGivesBackItsShaders) {
  const wchar_t* const shaders[] = {L"default", L"oren-nayar", L"velvet", L"lambert", L"paper"};
  // The baseline is taken once before the loop, so shaders left behind by one class would also
  // fail the classes after it.
  const int before = LiveShaders();
  for (const wchar_t* shader : shaders) {
    auto content = OlderRendererContent::Advanced(shader);
    for (const wchar_t* slot : {L"ams-reflect-color", L"ams-opacity-color", L"hl-ams-specular-level",
                                L"ams-luminosity-color"})
      content->AddTexture(slot);
    content->Set(L"ams-velvet-lock-to-sheen-on", CUlMpxVariant(true));
    std::unique_ptr<CTolvekPalvioPAMMaterial> material;
    const std::wstring name(shader);
    // Exactly one of these branches matches in each pass. A name added to the array needs its own
    // branch here, otherwise the pointer stays null and the Update call below dereferences it.
    if (name == L"default") material = MakeAs<CTolvekPalvioPAMDefault>(*content);
    if (name == L"oren-nayar") material = MakeAs<CTolvekPalvioPAMOrenNayar>(*content);
    if (name == L"velvet") material = MakeAs<CTolvekPalvioPAMVelvet>(*content);
    if (name == L"lambert") material = MakeAs<CTolvekPalvioPAMLambert>(*content);
    if (name == L"paper") material = MakeAs<CTolvekPalvioPAMPaper>(*content);
    EXPECT_GT(LiveShaders(), before);
    // Two of the four slots are turned off while the material is alive, so shaders that an update
    // drops are counted along with those that destruction gives back.
    for (const wchar_t* slot : {L"ams-reflect-color", L"ams-opacity-color"})
      content->SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(false), 2);
    EXPECT_TRUE(material->Update(*content));
    // The material has to be destroyed before the count is compared, since until then it still
    // holds its shaders.
    material.reset();
    EXPECT_EQ(LiveShaders(), before) << CQFTString(shader).AsMBCSString();
  }
  EXPECT_EQ(ErrorsWith("Memory leak"), 0);
}

}  // namespace
