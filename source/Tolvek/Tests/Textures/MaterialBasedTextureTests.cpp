// The texture forms of the blend materials: the fresnel blend's crossed
// colours and its index-of-refraction texture, the angular blends' inputs
// and angles, and the linear-workflow gamma that only a bump-slot texture's
// colours get.

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxModule.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekMpxEntryPoints.h"
#include "ProceduralBench.h"
#include "ShaderTree.h"
#include "Textures/TolvekMaterialBasedTextures.h"
#include "Textures/TolvekTextureTypes.h"
#include "TranslationFixture.h"

namespace {

// Builds blend texture contents, translates them with the matching texture class and compares the
// shader inputs with what the content holds. CreateShader makes the shader from a content, Update
// applies a later change to the same object, and each check dumps the root shader afresh. The
// fresnel and angular tests work on free-standing contents, while the gamma test hangs its texture
// in a material slot, since the slot decides the result there.
class MaterialBasedTexture : public TranslationTest {
 protected:
  // The amount is set to 100 whatever the switch says, so a texture that stays out of use does so
  // because of the switch and not because of a zero amount.
  static void SwitchTexture(CUlMpxContent& content, const wchar_t* slot, bool on) {
    content.SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(on), 2);
    content.SetExtraRequirementParameter(slot, L"texture-amount", CUlMpxVariant(100.0), 2);
  }
};

TEST_F(MaterialBasedTexture, FresnelCrossesItsColoursAndUsesTheIorTextureEvenSwitchedOff) {
  auto content = NewTextureContent(TolvekFresnelBlendTextureType());
  ASSERT_NE(content, nullptr);
  content->SetParameter(L"inColor1", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
  content->SetParameter(L"inColor2", CUlMpxVariant(CUlMpxColor(0, 0, 1)));
  content->SetParameter(L"inIOR", CUlMpxVariant(1.33));
  CTolvekFresnelBlendTexture texture(&Server(), nullptr);
  ASSERT_TRUE(texture.CreateShader(*content));
  ShaderTree tree = DumpShaderTree(texture.GetRootShader());
  EXPECT_EQ(tree.at(""), "TextureFresnelAdvanced");
  // The colours swap places: inColor2 (blue) is the front and inColor1 (red) the side. The fourth
  // component, 1, is added by the translation.
  EXPECT_EQ(tree.at("m_rFrontColor.m_vColor"), "(0, 0, 1, 1)");
  EXPECT_EQ(tree.at("m_rSideColor.m_vColor"), "(1, 0, 0, 1)");
  // Without a child texture the input keeps a black shader, and the number 1.33 arrives through
  // m_fIORBase.
  EXPECT_EQ(tree.at("m_rFresnelIOR"), "TextureBlack");
  EXPECT_EQ(tree.at("m_fIORMapAmt"), "1");
  EXPECT_EQ(tree.at("m_iIORMapMode"), "0");
  EXPECT_FLOAT_EQ(std::stof(tree.at("m_fIORBase")), 1.33f);

  ASSERT_NE(AddChildTexture(*content, L"inIOR", uuid2DCheckerTextureType), nullptr);
  SwitchTexture(*content, L"inIOR", false);
  // Update runs on the texture that already has its shader, so this also covers adding a child
  // after creation. The old dump is a copy and has to be taken again.
  ASSERT_TRUE(texture.Update(*content));
  tree = DumpShaderTree(texture.GetRootShader());
  EXPECT_EQ(tree.at("m_rFresnelIOR.m_rTexture"), "TextureMpx2DChecker");
}

TEST_F(MaterialBasedTexture, AngularBlendsFillTheirInputsInSlotOrderAndOrderTheAngles) {
  auto angular = NewTextureContent(TolvekAngularBlendTextureType());
  ASSERT_NE(angular, nullptr);
  angular->SetParameter(L"Cs1", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
  angular->SetParameter(L"Cs2", CUlMpxVariant(CUlMpxColor(0, 1, 0)));
  // Start is deliberately larger than end. The shader gets them in rising order and in radians: 30
  // degrees is 0.5236 as the start, 90 degrees is 1.5708 as the end.
  angular->SetParameter(L"A_Start", CUlMpxVariant(90.0));
  angular->SetParameter(L"A_End", CUlMpxVariant(30.0));
  angular->SetParameter(L"A_Decay", CUlMpxVariant(2.5));
  angular->SetParameter(L"B_Additive", CUlMpxVariant(true));
  CTolvekAngularBlendTexture texture(&Server(), nullptr);
  ASSERT_TRUE(texture.CreateShader(*angular));
  ShaderTree tree = DumpShaderTree(texture.GetRootShader());
  EXPECT_EQ(tree.at("m_aTextures[0].m_vColor"), "(1, 0, 0, 1)");
  EXPECT_EQ(tree.at("m_aTextures[1].m_vColor"), "(0, 1, 0, 1)");
  EXPECT_NEAR(std::stof(tree.at("m_fStartAngleRads")), 0.5235988f, 1e-5f);
  EXPECT_NEAR(std::stof(tree.at("m_fEndAngleRads")), 1.5707964f, 1e-5f);
  EXPECT_EQ(tree.at("m_fDecay"), "2.5");
  EXPECT_EQ(tree.at("m_iAdditive"), "1");

  auto world = NewTextureContent(TolvekWorldAngularBlendTextureType());
  ASSERT_NE(world, nullptr);
  world->SetParameter(L"CsX", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
  world->SetParameter(L"CsY", CUlMpxVariant(CUlMpxColor(0, 1, 0)));
  world->SetParameter(L"CsZ", CUlMpxVariant(CUlMpxColor(0, 0, 1)));
  // CsZ has both a colour and a switched-on texture, and the texture wins: element 2 leads to the
  // checker while the other two stay plain colours.
  ASSERT_NE(AddChildTexture(*world, L"CsZ", uuid2DCheckerTextureType), nullptr);
  SwitchTexture(*world, L"CsZ", true);
  CTolvekWorldAngularBlendTexture worldTexture(&Server(), nullptr);
  ASSERT_TRUE(worldTexture.CreateShader(*world));
  tree = DumpShaderTree(worldTexture.GetRootShader());
  EXPECT_EQ(tree.at("m_aTextures[0].m_vColor"), "(1, 0, 0, 1)");
  EXPECT_EQ(tree.at("m_aTextures[1].m_vColor"), "(0, 1, 0, 1)");
  EXPECT_EQ(tree.at("m_aTextures[2].m_rTexture.m_rTexture"), "TextureMpx2DChecker");
  EXPECT_TRUE(Errors().empty());
}

// Outside a bump slot the colour is taken as stored; in one it gets the
// document's linear-workflow gamma, as the other textures' colours do.
TEST_F(MaterialBasedTexture, OnlyABumpSlotTextureGetsTheLinearWorkflowGamma) {
  // The module is loaded before the entry points are looked up, because the gamma information
  // comes from one of them.
  ASSERT_TRUE(UlvaneLoadRenderKitModule());
  ASSERT_NE(TolvekLookUpMpxEntryPoints().linearWorkflowInfo, nullptr);
  CUlvaneDoc* previous = UlvaneApp().ActiveDoc();
  CUlvaneDoc* doc = UlvaneApp().NewDocument();
  ASSERT_NE(doc, nullptr);
  UlvaneApp().SetActiveDoc(doc);
  doc->SetLinearWorkflow(true, 2.2f);
  // Red is 1, which a power leaves at 1, so green at 0.5 is the component that tells the two
  // colours apart.
  CUlMpxColor raised(1, 0.5f, 0.25f);
  const CUlMpxColor plain = raised;
  raised.ApplyLinearWorkflowGamma(2.2f);
  // If the gamma changed nothing, both cases would expect the same text and the test would prove
  // nothing.
  ASSERT_NE(raised.FGreen(), plain.FGreen());

  const struct {
    const wchar_t* slot;
    CUlMpxColor expected;
  } cases[] = {{L"bump-texture", raised}, {L"bitmap-texture", plain}};
  for (const auto& c : cases) {
    CUlMpxBasicMaterial material;
    CUlMpxTexture* texture = AddChildTexture(material, c.slot, TolvekFresnelBlendTextureType());
    ASSERT_NE(texture, nullptr);
    // Both colours are equal, so the front and side swap has no influence here.
    texture->SetParameter(L"inColor1", plain);
    texture->SetParameter(L"inColor2", plain);
    CTolvekFresnelBlendTexture fresnel(&Server(), nullptr);
    ASSERT_TRUE(fresnel.CreateShader(*texture));
    // %g writes numbers as the dump does, so the plain colour reads "(1, 0.5, 0.25, 1)".
    char expected[96];
    std::snprintf(expected, sizeof expected, "(%g, %g, %g, 1)", c.expected.FRed(), c.expected.FGreen(),
                  c.expected.FBlue());
    const ShaderTree tree = DumpShaderTree(fresnel.GetRootShader());
    EXPECT_EQ(tree.at("m_rFrontColor.m_vColor"), expected) << KV_Narrow(c.slot);
    EXPECT_EQ(tree.at("m_rSideColor.m_vColor"), expected) << KV_Narrow(c.slot);
  }
  // The earlier document becomes active again before this one is closed, so the closed one is not
  // left active for later tests.
  UlvaneApp().SetActiveDoc(previous);
  UlvaneApp().CloseDocument(doc);
}

}  // namespace
