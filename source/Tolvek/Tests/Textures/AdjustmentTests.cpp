// The adjustment translator: over a texture whose type is adjusted (values
// from the texture's adjustment settings, input the texture's own shader)
// and standalone over a texture adjustment content (values from its
// parameters, input its "input-texture" child or red).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include "BenchTexture.h"
#include "ShaderTree.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekMpxAdjustment.h"
#include "TranslationFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Adjustment : public TranslationTest {};

TEST_F(Adjustment, AdjustedTextureReachesItsOwnerThroughTheWrapper) {
  auto bitmap = NewTextureContent(uuidBasicTextureType);
  bitmap->SetAdjustmentGamma(2.2);
  bitmap->SetAdjustmentSaturation(0.0);
  bitmap->SetAdjustmentClamp(true);
  bitmap->SetAdjustmentClampMax(0.75);
  CTolvekBenchTexture texture(&Server(), uuidBasicTextureType, "TextureMpx2DChecker");
  // The adjustment settings are made before the shader, as CreateShader carries them over to the
  // wrapper.
  ASSERT_TRUE(texture.CreateShader(*bitmap));

  ASSERT_NE(texture.GetRootShader(), nullptr);
  // Two roots exist here: the unadjusted one is the checker itself, the other is the adjustment
  // shader that holds the checker as its m_rTexture.
  EXPECT_NE(texture.GetRootShader(), texture.GetUnadjustedRootShader());
  ShaderTree tree = DumpShaderTree(texture.GetRootShader());
  const ShaderTree expected = {{"m_fGamma", "2.2"}, {"m_fSaturation", "0"}, {"m_iClamp", "1"}, {"m_fClampMax", "0.75"},
                               {"m_iFlipU", "0"},   {"m_iFlipV", "0"},      {"m_iTreatAsHDR", "0"},
                               {"", "TextureMpxAdjustment"}, {"m_rTexture", "TextureMpx2DChecker"}};
  // A path missing from the tree reads as an empty string, so it fails the comparison under its
  // own name.
  for (const auto& [path, value] : expected) EXPECT_EQ(tree[path], value) << path;

  // The wrapper is kept and follows later updates of the same texture.
  Orvex::Effects::IShader* wrapper = texture.GetRootShader();
  bitmap->SetAdjustmentGamma(1.5);
  ASSERT_TRUE(texture.Update(*bitmap));
  // An update has to write into the existing wrapper, since an owner may already hold this
  // pointer.
  EXPECT_EQ(texture.GetRootShader(), wrapper);
  EXPECT_EQ(DumpShaderTree(wrapper)["m_fGamma"], "1.5");
}

TEST_F(Adjustment, HdrTexturesAreTreatedAsHdr) {
  auto hdr = NewTextureContent(uuidHDRTextureType);
  CTolvekBenchTexture texture(&Server(), uuidHDRTextureType, "TextureMpx2DChecker");
  ASSERT_TRUE(texture.CreateShader(*hdr));
  // No setting asks for this: the HDR texture type alone turns the flag on, while the basic
  // texture above gives 0.
  EXPECT_EQ(DumpShaderTree(texture.GetRootShader())["m_iTreatAsHDR"], "1");
}

TEST_F(Adjustment, StandaloneReadsTheContentsParametersAndFlips) {
  auto content = NewTextureContent(uuidTextureAdjustmentTextureType);
  content->SetParameter(L"flip-horizontally", true);
  content->SetParameter(L"grayscale", true);
  content->SetParameter(L"multiplier", 3.0);
  content->SetParameter(L"gain", 0.25);
  // The texture's own adjustment settings are not what a standalone one reads.
  content->SetAdjustmentGamma(4.0);
  CTolvekMpxAdjustment adjustment(&Server(), nullptr);
  ASSERT_TRUE(adjustment.CreateShader(*content));
  // Standalone, the adjustment shader is itself the texture, so no second shader wraps it and both
  // roots are one.
  EXPECT_EQ(adjustment.GetRootShader(), adjustment.GetUnadjustedRootShader());
  ShaderTree tree = DumpShaderTree(adjustment.GetRootShader());
  // Gamma stays 1 although the adjustment setting was 4, which shows that only the content's
  // parameters were read. The vertical flip was not set and stays 0 beside the horizontal one.
  const ShaderTree expected = {{"m_iFlipU", "1"},      {"m_iFlipV", "0"},     {"m_iGrayScale", "1"},
                               {"m_fMultiplier", "3"}, {"m_fGain", "0.25"},   {"m_fGamma", "1"},
                               {"m_rTexture", "TextureRed"}};  // no input texture: red
  for (const auto& [path, value] : expected) EXPECT_EQ(tree[path], value) << path;
}

TEST_F(Adjustment, StandaloneTakesItsInputTextureAsAChildTranslator) {
  auto content = NewTextureContent(uuidTextureAdjustmentTextureType);
  auto input = NewTextureContent(uuidTextureAdjustmentTextureType);
  input->SetParameter(L"gamma", 2.0);
  // The parent finds its input by slot name, so the name is given before the child is added. The
  // release hands the child over to the parent.
  input->SetChildSlotName(L"input-texture");
  content->AddChild(input.release());
  CTolvekMpxAdjustment adjustment(&Server(), nullptr);
  ASSERT_TRUE(adjustment.CreateShader(*content));
  ShaderTree tree = DumpShaderTree(adjustment.GetRootShader());
  EXPECT_EQ(tree["m_rTexture"], "TextureMpxAdjustment");
  // The path goes one level down: the gamma of 2 belongs to the child's own adjustment shader,
  // which has no input of its own and so ends in red.
  EXPECT_EQ(tree["m_rTexture.m_fGamma"], "2");
  EXPECT_EQ(tree["m_rTexture.m_rTexture"], "TextureRed");

  // Without the child the input turns red.
  content->DeleteChild(L"input-texture");
  // The same translator is updated, so the child's shader made earlier has to be replaced rather
  // than kept.
  ASSERT_TRUE(adjustment.Update(*content));
  EXPECT_EQ(DumpShaderTree(adjustment.GetRootShader())["m_rTexture"], "TextureRed");
}

// Radians become degrees and whole turns are taken off or added: -pi/2 is -90 and gives 270, 7 pi
// is 1260 and gives 180 after three turns. Both ends of the range occur, as 0 stays 0 but -2 pi
// ends at 360.
TEST_F(Adjustment, HueShiftBecomesDegreesWithinOneTurn) {
  const struct {
    double radians;
    const char* degrees;
  } cases[] = {{-kPi / 2, "270"}, {7 * kPi, "180"}, {kPi / 4, "45"}, {0.0, "0"}, {-2 * kPi, "360"}};
  auto content = NewTextureContent(uuidTextureAdjustmentTextureType);
  CTolvekMpxAdjustment adjustment(&Server(), nullptr);
  ASSERT_TRUE(adjustment.CreateShader(*content));
  // One translator serves all cases, so each update also has to replace the angle left by the case
  // before.
  for (const auto& c : cases) {
    content->SetParameter(L"hue-shift", c.radians);
    ASSERT_TRUE(adjustment.Update(*content));
    EXPECT_EQ(DumpShaderTree(adjustment.GetRootShader())["m_fHueShift"], c.degrees) << c.radians;
  }
}

TEST_F(Adjustment, WrapperInvertsWhenTheOwnerAsksAndTheTextureDoesNot) {
  auto bitmap = NewTextureContent(uuidBasicTextureType);
  ASSERT_FALSE(bitmap->AdjustmentInvert());
  CTolvekBenchTexture texture(&Server(), uuidBasicTextureType, "TextureMpx2DChecker");
  // The owner's wish is set before CreateShader, which reads it while it fills the wrapper.
  texture.SetInvert(true);
  ASSERT_TRUE(texture.CreateShader(*bitmap));
  EXPECT_EQ(DumpShaderTree(texture.GetRootShader())["m_iInvert"], "1");
  // Inversion is written to the shader only; the content keeps its own setting.
  EXPECT_FALSE(bitmap->AdjustmentInvert());
}

TEST_F(Adjustment, StandaloneMappingIsTheContentsAndWrappingMappingTheIdentity) {
  auto content = NewTextureContent(uuidTextureAdjustmentTextureType);
  content->SetRepeat(KV_3dVector(2, 2, 2));
  CTolvekMpxAdjustment standalone(&Server(), nullptr);
  // A translation by 9 would show in the matrix below, so its absence proves that the extra
  // transform was left out.
  standalone.SetExtraTransform(KV_Xform::Translation(KV_3dVector(9, 9, 9)));  // not applied standalone
  ASSERT_TRUE(standalone.CreateShader(*content));
  // The repeat of 2 on each axis becomes the diagonal 2, 2, 2, 1.
  EXPECT_EQ(DumpShaderTree(standalone.GetRootShader())["m_rCoordGen.m_mLocalTransform"],
            "(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1)");

  auto bitmap = NewTextureContent(uuidBasicTextureType);
  bitmap->SetRepeat(KV_3dVector(2, 2, 2));
  CTolvekBenchTexture texture(&Server(), uuidBasicTextureType, "TextureMpx2DChecker");
  ASSERT_TRUE(texture.CreateShader(*bitmap));
  // The same repeat must not show in the wrapper's own transform, which stays the identity.
  EXPECT_EQ(DumpShaderTree(texture.GetRootShader())["m_rCoordGen.m_mLocalTransform"],
            "(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)");
}

}  // namespace
