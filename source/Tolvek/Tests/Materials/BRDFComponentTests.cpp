// BRDF components: the class and colour field of every variant, the
// advanced material's multiplied colour made once, the Oren-Nayar
// roughness, the velvet's two children and the simulated BRDF's class.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include <Orvex/Effects/IShader.h>

#include "ComponentFixture.h"
#include "Materials/TolvekBRDFComponent.h"
#include "Materials/TolvekHighlightComponent.h"
#include "Materials/TolvekSimulatedBRDFComponent.h"
#include "Materials/TolvekVelvetBRDFComponent.h"
#include "Textures/TolvekMultipliedTexture.h"

namespace {

using BRDF = ComponentTest;

// Creates BRDF components from the fixture's content and checks the shader class and inputs they
// end up with. Create prepares a component and Update fills it from the content; some classes have
// a filled shader after Create, whereas the simulated one has none until Update. Several tests
// compare shader pointers and the live shader count across repeated calls, because the components
// are expected to refill what they have made instead of making it again.
TEST_F(BRDF, EveryVariantMakesItsClassAndReadsItsColourField) {
  const struct {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so one constant table can build
    // different classes and return them through the common base.
    std::unique_ptr<CTolvekBRDFComponent> (*make)(ITolvekSceneServer*);
    const char* className;
    const wchar_t* colour;
    const wchar_t* amount;  // null: no amount channel
  } cases[] = {
      {"basic", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekBRDFComponent> {
         return std::make_unique<CTolvekBasicBRDFComponent>(s); }, "BRDFLambert", L"diffuse", nullptr},
      {"porcelain", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekBRDFComponent> {
         return std::make_unique<CTolvekPorcelainBRDFComponent>(s); }, "BRDFLambert", L"color", nullptr},
      {"PAM", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekBRDFComponent> {
         return std::make_unique<CTolvekPAMBRDFComponent>(s); }, "BRDFLambert", L"ams-diffuse-color",
       L"ams-diffuse-amount"},
      {"paper", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekBRDFComponent> {
         return std::make_unique<CTolvekPaperBRDFComponent>(s); }, "BRDFPaper", L"ams-diffuse-color",
       L"ams-diffuse-amount"},
      {"Oren-Nayar", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekBRDFComponent> {
         return std::make_unique<CTolvekPAMBRDFOrenNayarComponent>(s); }, "BRDFOrenNayar", L"ams-diffuse-color",
       L"ams-diffuse-amount"},
  };
  const CUlMpxColor colour(0.3f, 0.5f, 0.7f);
  const float amount = 0.6f;
  for (const auto& c : cases) {
    Set(c.colour, CUlMpxVariant(colour));
    if (c.amount != nullptr) Set(c.amount, CUlMpxVariant(amount));
    auto component = c.make(&Server());
    ASSERT_TRUE(component->Create(Content())) << c.name;
    ASSERT_TRUE(component->Update(Content())) << c.name;
    const ShaderTree tree = DumpShaderTree(component->GetShader());
    EXPECT_EQ(tree.at(""), c.className) << c.name;
    // The content's colour has three channels that matter here; the shader's colour has four, with
    // alpha expected at 1.
    const std::vector<float> expected{colour.FRed(), colour.FGreen(), colour.FBlue(), 1.0f};
    // Without an amount channel the colour sits directly in m_rColor. With one, m_rColor is a
    // multiply node: the colour is its texture and the amount its factor, 0.6 in all four
    // channels.
    if (c.amount == nullptr) {
      EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rColor.m_vColor")), expected, c.name);
      continue;
    }
    EXPECT_EQ(tree.at("m_rColor"), "TextureMultiply") << c.name;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rColor.m_rTexture.m_vColor")), expected, c.name);
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rColor.m_rFactor.m_vColor")), Repeated(amount, 4), c.name);
    EXPECT_EQ(Errors().size(), 0u) << c.name;
  }
}

// The multiplied texture is made by the first update and refilled later; the
// paper and Oren-Nayar classes fill their shader already at creation.
TEST_F(BRDF, TheAdvancedColourTextureIsMadeOnce) {
  Set(L"ams-diffuse-amount", CUlMpxVariant(0.5f));
  CTolvekPaperBRDFComponent component(&Server());
  ASSERT_TRUE(component.Create(Content()));
  // Available before any Update, because the paper class already fills its shader in Create.
  CTolvekMultipliedTexture* multiplied = component.GetMultipliedTexture();
  ASSERT_NE(multiplied, nullptr);
  Orvex::Effects::IShader* root = multiplied->GetRootShader();
  // Counted after Create, so the update below must work with the shaders that exist. The pointer
  // checks alone would miss an extra shader made beside the kept ones.
  const int live = LiveShaders();
  Set(L"ams-diffuse-amount", CUlMpxVariant(0.25f));
  ASSERT_TRUE(component.Update(Content()));
  EXPECT_EQ(component.GetMultipliedTexture(), multiplied);
  EXPECT_EQ(multiplied->GetRootShader(), root);
  EXPECT_EQ(LiveShaders(), live);
  EXPECT_FLOATS_NEAR(FloatsOf(DumpShaderTree(component.GetShader()).at("m_rColor.m_rFactor.m_vColor")),
                     Repeated(0.25f, 4), "second update");
}

TEST_F(BRDF, OrenNayarRoughnessIsGammaConvertedUnderLinearWorkflow) {
  const float gamma = 2.2f, roughness = 0.5f;
  UseLinearWorkflow(gamma);
  Set(L"ams-oren-nayar-roughness", CUlMpxVariant(roughness));
  // With a child texture on the diffuse colour, the multiply's texture input becomes an alpha
  // blend instead of a constant colour.
  AddChildTexture(L"ams-diffuse-color");
  CTolvekPAMBRDFOrenNayarComponent component(&Server());
  ASSERT_TRUE(component.Create(Content()));
  const ShaderTree tree = DumpShaderTree(component.GetShader());
  // 0.5 to the power 2.2 is about 0.218. The three colour channels take the converted value and
  // alpha stays 1.
  const float converted = std::pow(roughness, gamma);
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rRoughness.m_vColor")), (std::vector<float>{converted, converted, converted, 1}),
                     "roughness");
  EXPECT_EQ(tree.at("m_rColor.m_rTexture"), "TolvekTextureAlphaBlend");
}

TEST_F(BRDF, VelvetCreatesItsChildrenOnceAndSumsThem) {
  Set(L"ams-velvet-edginess", CUlMpxVariant(0.2f));
  CTolvekPAMBRDFVelvetComponent velvet(&Server());
  // Asking before Create must give null, as the children do not exist yet.
  EXPECT_EQ(velvet.GetBackscatterShader(), nullptr);
  ASSERT_TRUE(velvet.Create(Content()));
  CTolvekPAMBRDFComponent* diffuse = velvet.GetDiffuse();
  CTolvekVelvetBRDFSheen* sheen = velvet.GetSheen();
  ASSERT_NE(diffuse, nullptr);
  ASSERT_NE(sheen, nullptr);
  // The second Create has to be harmless: same children, same number of live shaders.
  const int live = LiveShaders();
  ASSERT_TRUE(velvet.Create(Content()));
  EXPECT_EQ(velvet.GetDiffuse(), diffuse);
  EXPECT_EQ(velvet.GetSheen(), sheen);
  EXPECT_EQ(LiveShaders(), live);

  ASSERT_TRUE(velvet.Update(Content()));
  const ShaderTree tree = DumpShaderTree(velvet.GetShader());
  EXPECT_EQ(tree.at(""), "BRDFAdd");
  // The order in the sum is fixed: the diffuse part comes first and the sheen second.
  EXPECT_EQ(tree.at("m_aBRDFs[0]"), "BRDFLambert");
  EXPECT_EQ(tree.at("m_aBRDFs[1]"), "BRDFSheen");
  // The gain is 0.5 although the edginess is set to 0.2. The edginess has a shader of its own,
  // which velvet passes on from its sheen child.
  EXPECT_FLOAT_EQ(FloatAt(tree, "m_aBRDFs[1].m_fGain"), 0.5f);
  EXPECT_EQ(velvet.GetEdginessShader(), sheen->GetEdginessShader());
  EXPECT_NE(velvet.GetEdginessShader(), nullptr);
}

TEST_F(BRDF, TheSimulatedBRDFKeepsItsLambertAndPrefersTheRichColour) {
  // These channels fall on whole bytes, 51, 102 and 204 of 255, so going through bytes costs no
  // more than float rounding.
  const CUlMpxColor diffuse(0.2f, 0.4f, 0.8f);
  Set(L"diffuse", CUlMpxVariant(diffuse));
  CTolvekSimulatedBRDFComponent component(&Server());
  ASSERT_TRUE(component.Create(Content()));
  // This component makes its shader in Update, so a caller must accept null after a successful
  // Create.
  EXPECT_EQ(component.GetShader(), nullptr);
  ASSERT_TRUE(component.Update(Content()));
  Orvex::Effects::IShader* lambert = component.GetShader();
  ASSERT_NE(lambert, nullptr);
  EXPECT_EQ(lambert->GetClassName(), "BRDFLambert");
  // The classic diffuse colour passes through bytes.
  const CUlMpxColor classic(diffuse.OnColor());
  EXPECT_FLOATS_NEAR(FloatsOf(DumpShaderTree(lambert).at("m_rColor.m_vColor")),
                     (std::vector<float>{classic.FRed(), classic.FGreen(), classic.FBlue(), 1}), "classic");
  // The classic "diffuse" stays in the content, so the next update sees both fields and has to
  // choose the rich one, which is passed on without a byte conversion.
  Set(L"mpx_richsim_diffuse", CUlMpxVariant(CUlMpxColor(0.9f, 0.1f, 0.3f)));
  ASSERT_TRUE(component.Update(Content()));
  // Whatever holds the Lambert shader stays valid, because the new colour goes into the same
  // object.
  EXPECT_EQ(component.GetShader(), lambert);
  EXPECT_FLOATS_NEAR(FloatsOf(DumpShaderTree(lambert).at("m_rColor.m_vColor")),
                     (std::vector<float>{0.9f, 0.1f, 0.3f, 1}), "rich");
}

}  // namespace
