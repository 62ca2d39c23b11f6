// Textures that combine other textures: the blend's mask (its texture or a
// constant grey), the gradient's custom curve (switched off when the curve
// texture cannot be made), the mask's source and channel, the perturbing
// texture's fallbacks and the cube map's six faces.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <quarvel/quarvel_test.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "ShaderTree.h"
#include "TextureReadback.h"
#include "Textures/TolvekMpxBlend.h"
#include "Textures/TolvekMpxGradient.h"
#include "Textures/TolvekMpxSourceTextures.h"
#include "Textures/TolvekTextureFactory.h"
#include "TranslationFixture.h"

namespace {

using Orvex::Effects::IShader;

// The tests fill a host content, let a translator turn it into shaders, and read the inputs of the
// unadjusted root shader to see which child texture or fallback ended up in each slot. Most start
// with Make, which picks the translator by type id and creates its shader. They then change the
// same content and call Update on the same translator, so a row of a table also checks the change
// from the row before it. Child slots are cleared before they are refilled, because the content
// outlives each row.
class CombiningTexture : public TranslationTest {
 protected:
  // Adds a checker texture in the child slot.
  static void AddChecker(CUlMpxContent& content, const wchar_t* slot) {
    auto checker = NewTextureContent(uuid2DCheckerTextureType);
    checker->SetChildSlotName(slot);
    content.AddChild(checker.release());
  }
  // Reads one element of an array input. The pointer serves for identity checks and is not
  // released here.
  static IShader* Element(IShader* shader, const char* input, int index) {
    IShader* held = nullptr;
    shader->GetParameter(input)->Get(held, index);
    return held;
  }
  std::unique_ptr<CTolvekTexture> Make(const KV_UUID& type, const CUlMpxContent& content) {
    std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(type, &Server(), nullptr));
    // An ASSERT cannot be used in a function that returns a value, so a failed creation is
    // reported and the test goes on with the translator it got.
    EXPECT_TRUE(texture->CreateShader(content));
    return texture;
  }
};

// Every input of each root shader is filled from a content with the
// host's defaults, so nothing reaches the console.
TEST_F(CombiningTexture, EachTranslatorFillsEveryInputOfItsShaderQuietly) {
  const struct {
    const KV_UUID* type;
    const char* shader;
  } cases[] = {{&uuidBlendTextureType, "TextureMpxBlend"},
               {&uuidBasicGradientTextureType, "TextureMpxGradient"},
               {&uuidMaskTextureType, "TextureMpxMask"},
               {&uuidPerturbingTextureType, "TextureMpxPerturb"},
               {&uuidCubeMapTextureType, "TextureMpxCubeMap"}};
  for (const auto& c : cases) {
    // A new content and translator for each row keep one type's children and parameters from
    // reaching the next.
    auto content = NewTextureContent(*c.type);
    const std::unique_ptr<CTolvekTexture> texture = Make(*c.type, *content);
    EXPECT_EQ(DumpShaderTree(texture->GetUnadjustedRootShader()).at(""), c.shader);
  }
  // Checked after the loop, so an error or warning from any of the five translators fails the
  // test.
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(Warnings().empty());
}

// The texture serves as mask when the switch is on and the slot has a child. In the other rows the
// factor becomes a grey with three equal parts, so 0.75 gives (0.75, 0.75, 0.75). The factor of
// 1.0 in the last row does not displace the texture.
TEST_F(CombiningTexture, TheBlendMaskIsItsTextureWhenSwitchedOnElseAGreyOfTheFactor) {
  const struct {
    bool textureOn, child;
    double factor;
    const char* mask;
    const char* colour;
  } cases[] = {{true, true, 0.3, "TextureMpxAdjustment", ""},
               {true, false, 0.3, "TextureConstantColor", "(0.3, 0.3, 0.3)"},
               {false, true, 0.75, "TextureConstantColor", "(0.75, 0.75, 0.75)"},
               {false, false, 0.0, "TextureConstantColor", "(0, 0, 0)"},
               {true, true, 1.0, "TextureMpxAdjustment", ""}};
  auto content = NewTextureContent(uuidBlendTextureType);
  const std::unique_ptr<CTolvekTexture> texture = Make(uuidBlendTextureType, *content);
  for (const auto& c : cases) {
    // Clears the slot that an earlier row may have filled, so that a row without a child really
    // has none and a row with one has just one. In the first row there is nothing to delete.
    content->DeleteChild(L"blend-texture");
    if (c.child) AddChecker(*content, L"blend-texture");
    content->SetParameter(L"texture-on", CUlMpxVariant(c.textureOn));
    content->SetParameter(L"blend-factor", CUlMpxVariant(c.factor));
    ASSERT_TRUE(texture->Update(*content));
    const ShaderTree tree = DumpShaderTree(texture->GetUnadjustedRootShader());
    EXPECT_EQ(tree.at("m_rTextureMask"), c.mask) << c.textureOn << c.child;
    // An empty colour marks the rows where the mask is a texture. There the checker is looked for
    // one level further down, beneath the adjustment shader.
    if (c.colour[0] != '\0') {
      EXPECT_EQ(tree.at("m_rTextureMask.m_vColor"), c.colour);
    } else {
      EXPECT_EQ(tree.at("m_rTextureMask.m_rTexture"), "TextureMpx2DChecker");
    }
  }
}

TEST_F(CombiningTexture, AGradientWhoseCurveCannotBeMadeSwitchesTheCurveOffWithOneWarning) {
  auto content = NewTextureContent(uuidBasicGradientTextureType);
  // The curve is asked for in the content, so a 0 in the shader can come only from the failure.
  // The type and the flip are set to show that the other inputs are still filled after it.
  content->SetParameter(L"custom-curve", CUlMpxVariant(true));
  content->SetParameter(L"gradient-type", CUlMpxVariant(3));
  content->SetParameter(L"flip-alternate", CUlMpxVariant(true));
  CTolvekMpxGradient texture(&Server(), nullptr);
  // Must come right before CreateShader, because it makes the next texture creation fail. The
  // failure is used up there: the update further down makes the curve without trouble.
  QuarvelTestFailNextTextureCreation();
  ASSERT_TRUE(texture.CreateShader(*content));
  ShaderTree tree = DumpShaderTree(texture.GetUnadjustedRootShader());
  EXPECT_EQ(tree.at("m_iUseCustomCurve"), "0");
  EXPECT_EQ(tree.at("m_iGradientType"), "3");
  EXPECT_EQ(tree.at("m_iFlipAlternate"), "1");
  EXPECT_EQ(BoundTexture(texture.GetUnadjustedRootShader(), "m_sCustomCurve"), nullptr);
  // The whole list is compared, so a second warning about the same failure would break the test.
  EXPECT_EQ(Warnings(), std::vector<std::string>{"MPX Gradient: Could not set custom curve\n"});

  // The next update makes the curve and switches it on; switched off in the
  // content, the curve stays bound but unused.
  ClearLines();
  ASSERT_TRUE(texture.Update(*content));
  EXPECT_EQ(DumpShaderTree(texture.GetUnadjustedRootShader()).at("m_iUseCustomCurve"), "1");
  EXPECT_NE(BoundTexture(texture.GetUnadjustedRootShader(), "m_sCustomCurve"), nullptr);
  content->SetParameter(L"custom-curve", CUlMpxVariant(false));
  ASSERT_TRUE(texture.Update(*content));
  EXPECT_EQ(DumpShaderTree(texture.GetUnadjustedRootShader()).at("m_iUseCustomCurve"), "0");
  // Covers both updates since the lines were cleared: neither making the curve late nor switching
  // it off gives a warning.
  EXPECT_TRUE(Warnings().empty());
}

// The whole name has to match, whatever its case. An unknown name such as "rgb", the empty name
// and the near miss "alphas" all give 0, the same value as luminance, so a caller cannot tell them
// apart.
TEST(MaskTypes, NameTheChannelWithoutRegardToCase) {
  const struct {
    const wchar_t* name;
    int value;
  } cases[] = {{L"luminance", 0}, {L"Red", 1},  {L"GREEN", 2}, {L"blue", 3},
               {L"Alpha", 4},     {L"rgb", 0},  {L"", 0},      {L"alphas", 0}};
  for (const auto& c : cases) EXPECT_EQ(CTolvekMpxMask::MaskType(c.name), c.value) << KV_Narrow(c.name);
}

TEST_F(CombiningTexture, TheMaskReadsItsSourceTextureOrBlack) {
  auto content = NewTextureContent(uuidMaskTextureType);
  // The name is translated on the way to the shader: "Blue" arrives as the integer 3.
  content->SetParameter(L"mask-type", CUlMpxVariant(L"Blue"));
  const std::unique_ptr<CTolvekTexture> texture = Make(uuidMaskTextureType, *content);
  ShaderTree tree = DumpShaderTree(texture->GetUnadjustedRootShader());
  EXPECT_EQ(tree.at("m_aSource"), "TextureBlack");
  EXPECT_EQ(tree.at("m_iMaskType"), "3");
  // Adding the child to the content changes no shader by itself. The Update that follows replaces
  // the black source.
  AddChecker(*content, L"source-texture");
  ASSERT_TRUE(texture->Update(*content));
  tree = DumpShaderTree(texture->GetUnadjustedRootShader());
  EXPECT_EQ(tree.at("m_aSource.m_rTexture"), "TextureMpx2DChecker");
}

// The two slots fall back on their own and to different shaders. The four rows cover each
// combination, so a child in one slot is shown not to affect the fallback of the other.
TEST_F(CombiningTexture, PerturbFallsBackToRedSourceAndBlackPerturbation) {
  const struct {
    bool source, perturb;
    const char* sourceClass;
    const char* perturbClass;
  } cases[] = {{false, false, "TextureRed", "TextureBlack"},
               {true, false, "TextureMpxAdjustment", "TextureBlack"},
               {false, true, "TextureRed", "TextureMpxAdjustment"},
               {true, true, "TextureMpxAdjustment", "TextureMpxAdjustment"}};
  auto content = NewTextureContent(uuidPerturbingTextureType);
  // Set once, before the loop, and checked in each row: changing the children must leave the
  // amount alone.
  content->SetParameter(L"amount", CUlMpxVariant(0.25));
  const std::unique_ptr<CTolvekTexture> texture = Make(uuidPerturbingTextureType, *content);
  for (const auto& c : cases) {
    content->DeleteChild(L"source");
    content->DeleteChild(L"perturb");
    if (c.source) AddChecker(*content, L"source");
    if (c.perturb) AddChecker(*content, L"perturb");
    ASSERT_TRUE(texture->Update(*content));
    const ShaderTree tree = DumpShaderTree(texture->GetUnadjustedRootShader());
    EXPECT_EQ(tree.at("m_rSource"), c.sourceClass) << c.source << c.perturb;
    EXPECT_EQ(tree.at("m_rPerturb"), c.perturbClass) << c.source << c.perturb;
    EXPECT_EQ(tree.at("m_fAmount"), "0.25");
  }
}

TEST_F(CombiningTexture, CubeMapFacesWithoutChildrenShareOneBlackShader) {
  auto content = NewTextureContent(uuidCubeMapTextureType);
  // The two filled faces are the first and the last element, 0 and 5, which leaves 1 to 4 empty.
  AddChecker(*content, L"x-positive");
  AddChecker(*content, L"z-negative");
  const std::unique_ptr<CTolvekTexture> texture = Make(uuidCubeMapTextureType, *content);
  IShader* root = texture->GetUnadjustedRootShader();
  const ShaderTree tree = DumpShaderTree(root);
  EXPECT_EQ(tree.at("m_aTextures[0].m_rTexture"), "TextureMpx2DChecker");
  EXPECT_EQ(tree.at("m_aTextures[5].m_rTexture"), "TextureMpx2DChecker");
  // Two children of the same type still get a shader each. Sharing is for the empty faces.
  EXPECT_NE(Element(root, "m_aTextures", 0), Element(root, "m_aTextures", 5));
  IShader* black = Element(root, "m_aTextures", 1);
  EXPECT_EQ(tree.at("m_aTextures[1]"), "TextureBlack");
  // Compares pointers rather than class names, since four separate black shaders would have the
  // same name. The loop stops before 5, which holds a checker.
  for (int i = 2; i < 5; ++i) EXPECT_EQ(Element(root, "m_aTextures", i), black) << i;
}

}  // namespace
