// The helpers materials and textures fill their inputs with: default
// sub-shaders, texture translators in a slot, the multiplied channel and
// the ramp of the reflection and refraction components.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "BenchTexture.h"
#include "ShaderTree.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekMpxAdjustment.h"
#include "Textures/TolvekMultipliedTexture.h"
#include "Textures/TolvekTextureTypes.h"
#include "TranslationFixture.h"

namespace {

using Orvex::Vector4f;
using Orvex::Effects::IShader;

// Checks the ramp as plain arithmetic, then the helpers that fill shader inputs against real
// shaders and contents. SetDefaultShader works on a single input or array element, SetTexture on a
// translator pointer held by the caller, and CTolvekMultipliedTexture on two material slots at
// once. Many checks compare pointers, because keeping an object that still fits matters as much as
// having the right class. What a test creates it also gives back, with delete or Release.
TEST(PiecewiseRamp, RisesSteeplyThenGentlyThenStaysAtOne) {
  // The ramp climbs from 0 to b while x goes from 0 to a, then from b to 1 while x goes from a to
  // b. With a = 0.3 and b = 0.7, x = 0.2 gives 0.2 / 0.3 * 0.7 = 0.4667, and x = 0.5 gives 0.7 +
  // 0.5 * 0.3 = 0.85.
  const struct {
    double x;
    float a, b, expected;
  } cases[] = {{0.5, 0.3f, 0.7f, 0.85f}, {0.2, 0.3f, 0.7f, 0.466666f}, {0.9, 0.3f, 0.7f, 1.0f}, {0.7, 0.3f, 0.7f, 1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(TolvekPiecewiseRamp(c.x, c.a, c.b), c.expected, 1e-5) << c.x;
}

class MaterialHelpers : public TranslationTest {};

TEST_F(MaterialHelpers, DefaultShaderIsMadeOrKeptPerElement) {
  IShader* adjustment = Create("TextureMpxAdjustment");
  IShader* gradient = Create("TextureGradient");
  ASSERT_NE(adjustment, nullptr);
  ASSERT_NE(gradient, nullptr);

  Orvex::Effects::IParameter* input = adjustment->GetParameter("m_rTexture");
  ASSERT_EQ(DumpShaderTree(adjustment).at("m_rTexture"), "TextureBlack");
  EXPECT_TRUE(SetDefaultShader(Session(), input, "TextureWhite"));
  IShader* white = nullptr;
  input->Get(white);
  EXPECT_EQ(DumpShaderTree(adjustment).at("m_rTexture"), "TextureWhite");
  // Asking again for the class already there must succeed without making a new shader; the pointer
  // comparison below shows it.
  EXPECT_TRUE(SetDefaultShader(Session(), input, "TextureWhite"));
  IShader* kept = nullptr;
  input->Get(kept);
  EXPECT_EQ(kept, white);

  Orvex::Effects::IParameter* elements = gradient->GetParameter("m_aTextures");
  // Fills element 1 alone. Element 0 stays null, so lower elements are not filled on the way.
  EXPECT_TRUE(SetDefaultShader(Session(), elements, "TextureRed", 1));
  const ShaderTree tree = DumpShaderTree(gradient);
  EXPECT_EQ(tree.at("m_aTextures[0]"), "null");
  EXPECT_EQ(tree.at("m_aTextures[1]"), "TextureRed");

  // Inputs that hold no shaders, and unknown classes, fail.
  EXPECT_FALSE(SetDefaultShader(Session(), adjustment->GetParameter("m_fGamma"), "TextureWhite"));
  EXPECT_FALSE(SetDefaultShader(Session(), input, "NoSuchTextureClass"));
  EXPECT_FALSE(SetDefaultShader(Session(), nullptr, "TextureWhite"));

  // The shaders set here are not the inputs' defaults: give them back.
  CTolvekBenchTexture releaser(&Server(), TolvekFresnelBlendTextureType(), "TextureWhite");
  // The sub-shaders are reached through their parents' inputs, so they are given back before the
  // parents are released.
  releaser.ReleaseDefaults(adjustment);
  releaser.ReleaseDefaults(gradient);
  Release(adjustment);
  Release(gradient);
}

TEST_F(MaterialHelpers, SetTextureUpdatesATranslatorOfTheSameTypeAndReplacesAnyOther) {
  auto content = NewTextureContent(uuidTextureAdjustmentTextureType);
  content->SetInstanceName(L"Adjust");
  CTolvekTexture* slot = nullptr;
  // Only the address is used, as a stand-alone owner token; other calls here pass null instead.
  int owner = 0;
  ASSERT_TRUE(SetTexture(&Server(), &owner, *content, false, false, &slot));
  ASSERT_NE(slot, nullptr);
  CTolvekTexture* first = slot;
  // The changed gamma shows that the second call updates the kept translator and does not merely
  // leave it alone.
  content->SetParameter(L"gamma", 3.0);
  ASSERT_TRUE(SetTexture(&Server(), &owner, *content, true, false, &slot));
  EXPECT_EQ(slot, first);
  EXPECT_EQ(DumpShaderTree(slot->GetRootShader()).at("m_fGamma"), "3");

  // A translator of another type is replaced.
  delete slot;
  slot = new CTolvekBenchTexture(&Server(), TolvekFresnelBlendTextureType(), "TextureMpx2DChecker");
  ASSERT_TRUE(SetTexture(&Server(), &owner, *content, false, false, &slot));
  EXPECT_NE(dynamic_cast<CTolvekMpxAdjustment*>(slot), nullptr);

  // A texture that cannot be translated (a bitmap without a file) fails:
  // the slot is emptied, with a warning.
  auto bitmap = NewTextureContent(uuidBasicTextureType);
  bitmap->SetInstanceName(L"Bricks");
  EXPECT_FALSE(SetTexture(&Server(), &owner, *bitmap, false, false, &slot));
  EXPECT_EQ(slot, nullptr);
  // The inner failure is reported first, then SetTexture's own message with the instance name. As
  // the whole list is compared, the earlier successful calls must have warned about nothing.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Content Manager::GetBitmapTexture: Failed to read texture\n",
                                                   "SetTexture Texture Bricks failed to initialize\n"}));
}

TEST_F(MaterialHelpers, OverrideFormKeepsTheEvaluatingTranslatorForTypesUsedDirectly) {
  auto content = NewTextureContent(uuidTextureAdjustmentTextureType);
  for (const bool overrideForm : {true, false}) {
    // The translator has the evaluated type and the content the adjustment type. The plain form
    // sees a mismatch and replaces it; the override form accepts it.
    auto* evaluating = new CTolvekBenchTexture(&Server(), TolvekEvaluatedTextureType(), "TextureMpx2DChecker");
    ASSERT_TRUE(evaluating->CreateShader(*content));
    CTolvekTexture* slot = evaluating;
    EXPECT_TRUE(overrideForm ? SetTexture(&Server(), nullptr, *content, false, false, true, 4, &slot)
                             : SetTexture(&Server(), nullptr, *content, false, false, &slot));
    if (overrideForm) {
      EXPECT_EQ(slot, evaluating);
      EXPECT_EQ(DumpShaderTree(slot->GetRootShader()).at("m_rCoordGen.m_iEnvProjType"), "1");
    } else {
      EXPECT_NE(dynamic_cast<CTolvekMpxAdjustment*>(slot), nullptr);
    }
    // Deletes through slot, not evaluating, since in the plain form the slot holds a different
    // object by now.
    delete slot;
  }
}

TEST_F(MaterialHelpers, MultipliedTextureMultipliesTheFirstChannelByTheSecond) {
  CUlMpxBasicMaterial material;
  auto child = NewTextureContent(uuidTextureAdjustmentTextureType);
  child->SetChildSlotName(L"transparency-texture");
  // The slot name is set before the material takes ownership. Only "transparency-texture" has a
  // child; "bitmap-texture" stays empty.
  material.AddChild(child.release());
  CTolvekMultipliedTexture multiplied(&Server());
  ASSERT_TRUE(multiplied.Create(material, L"bitmap-texture", Vector4f(1, 0, 0, 1), false, false,
                                L"transparency-texture", Vector4f(0, 1, 0, 1), false, false));
  ShaderTree tree = DumpShaderTree(multiplied.GetRootShader());
  EXPECT_EQ(tree.at(""), "TextureMultiply");
  // An empty slot becomes a constant of the given colour, while the filled one becomes an alpha
  // blend that keeps its colour in m_vColor.
  EXPECT_EQ(tree.at("m_rTexture"), "TextureConstantColor4");
  EXPECT_EQ(tree.at("m_rTexture.m_vColor"), "(1, 0, 0, 1)");
  EXPECT_EQ(tree.at("m_rFactor"), "TolvekTextureAlphaBlend");
  EXPECT_EQ(tree.at("m_rFactor.m_vColor"), "(0, 1, 0, 1)");

  // Whatever the order of the host's slots, the first is the texture.
  ASSERT_TRUE(multiplied.SetInputs(material, L"transparency-texture", Vector4f(0, 1, 0, 1), false, false,
                                   L"bitmap-texture", Vector4f(1, 0, 0, 1), false, false));
  tree = DumpShaderTree(multiplied.GetRootShader());
  EXPECT_EQ(tree.at("m_rTexture"), "TolvekTextureAlphaBlend");
  EXPECT_EQ(tree.at("m_rFactor"), "TextureConstantColor4");
}

}  // namespace
