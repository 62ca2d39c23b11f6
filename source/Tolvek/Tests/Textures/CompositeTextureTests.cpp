// The granite, stucco, marble and wood textures, rebuilt on every update as
// host content trees that a blend or perturbing translator turns into
// shaders, and the single-colour texture's channel.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IShader.h>

#include "ProceduralBench.h"
#include "ShaderTree.h"
#include "Textures/TolvekMpxCompositeRecipes.h"
#include "Textures/TolvekMpxCompositeTextures.h"
#include "Textures/TolvekTextureFactory.h"
#include "TranslationFixture.h"

namespace {

using Orvex::Effects::IShader;

// The composites are tested at two levels. The plain tests call the recipe functions, which turn
// one host content into a small tree of host contents, and need no server. The fixture's tests go
// through the translator, which hands such a tree to an inner blend or perturbing translator and
// presents that translator's shaders as its own. Most start from the same sample composite, so the
// colours and mapping that the helpers expect are the ones set in NewComposite and must be changed
// together with it.
const CUlMpxColor kRed(1, 0, 0), kBlue(0, 0, 1);

double Number(const CUlMpxContent& content, const wchar_t* name) { return content.GetParameter(name).AsDouble(); }

// A content that is not a texture gives a repeat of -1 on each axis, which matches none of the
// expected values. The comparison then fails with a readable message and no null pointer is
// followed.
KV_3dVector RepeatOf(const CUlMpxContent* content) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(content);
  return texture != nullptr ? texture->Repeat() : KV_3dVector(-1, -1, -1);
}

// A host composite with red and blue colours, a checker as colour one's
// texture and a mapping of its own.
std::unique_ptr<CUlMpxTexture> NewComposite(const KV_UUID& type) {
  std::unique_ptr<CUlMpxTexture> content = NewTextureContent(type);
  content->SetParameter(L"color-one", kRed);
  content->SetParameter(L"color-two", kBlue);
  content->SetParameter(L"texture-amount-one", 0.25);
  content->SetParameter(L"texture-on-two", false);
  // The three repeats differ from each other, so a recipe that mixed up the axes would be noticed.
  content->SetRepeat(KV_3dVector(2, 3, 4));
  content->SetOffset(KV_3dVector(0.5, 0, 0));
  content->SetRotation(KV_3dVector(0, 0, 0.25));
  // Colour two gets no texture here, and ExpectColoursCopied relies on that when it expects an
  // empty slot.
  AddChildTexture(*content, L"color-one", uuid2DCheckerTextureType);
  return content;
}

// The colours, switches, amounts and colour children reach the content
// that holds the colours.
void ExpectColoursCopied(const CUlMpxContent& holder) {
  // The holder is the blend itself for granite and stucco, and the waves content in the source
  // slot for marble and wood.
  EXPECT_EQ(holder.GetParameter(L"color-one").AsColor(), kRed);
  EXPECT_EQ(holder.GetParameter(L"color-two").AsColor(), kBlue);
  EXPECT_DOUBLE_EQ(Number(holder, L"texture-amount-one"), 0.25);
  EXPECT_FALSE(holder.GetParameter(L"texture-on-two").AsBool());
  const CUlMpxContent* child = holder.FindChild(L"color-one");
  // A failed ASSERT leaves this helper only. The calling test carries on with its next line.
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->TypeId(), uuid2DCheckerTextureType);
  EXPECT_EQ(holder.FindChild(L"color-two"), nullptr);
}

// The mapping belongs on the top content of the tree. The noise and waves contents below it have
// repeats of their own, which the recipe tests check separately.
void ExpectMappingCopied(const CUlMpxContent* content) {
  const CUlMpxTexture* texture = CUlMpxTexture::Cast(content);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Repeat(), KV_3dVector(2, 3, 4));
  EXPECT_EQ(texture->Offset(), KV_3dVector(0.5, 0, 0));
  EXPECT_EQ(texture->Rotation(), KV_3dVector(0, 0, 0.25));
}

// Away from the limits the range is a - h to a + h: with a = 0.25 and h = 0.1 it runs from 0.15 to
// 0.35. At a limit both ends would meet at 0.9, so the low end moves down by 0.01 and the high end
// up by 0.005, giving 0.89 and 0.905. The same shifts apply at -0.9, so low stays below high.
// Without any blending h is still 0.005.
TEST(GraniteClampRange, IsCentredOnTheSpotSizeAndPulledApartAtALimit) {
  const struct {
    double spotSize, blending, low, high;
  } cases[] = {{0.5, 0.0, -0.005, 0.005},  // a = 0, h = 0.005
               {1.0, 0.2, 0.89, 0.905},    // both ends at 0.9
               {0.0, 0.2, -0.91, -0.895},  // both ends at -0.9
               {0.75, 0.4, 0.15, 0.35},    // a = 0.25, h = 0.1
               {0.25, 0.4, -0.35, -0.15}};  // a = -0.25
  for (const auto& c : cases) {
    const TolvekClampRange range = TolvekGraniteClampRange(c.spotSize, c.blending);
    EXPECT_NEAR(range.low, c.low, 1e-12) << c.spotSize << " " << c.blending;
    EXPECT_NEAR(range.high, c.high, 1e-12) << c.spotSize << " " << c.blending;
  }
}

TEST(CompositeRecipe, GraniteAndStuccoBlendTheirColoursByANoiseMask) {
  auto granite = NewComposite(uuidGraniteTextureType);
  granite->SetParameter(L"size", 2.0);
  granite->SetParameter(L"spot-size", 1.0);
  granite->SetParameter(L"blending", 0.2);
  const std::unique_ptr<CUlMpxContent> blend = TolvekGraniteRecipe(*granite);
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->TypeId(), uuidBlendTextureType);
  EXPECT_TRUE(blend->GetParameter(L"texture-on").AsBool());
  ExpectColoursCopied(*blend);
  ExpectMappingCopied(blend.get());
  const CUlMpxContent* noise = blend->FindChild(L"blend-texture");
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(noise->TypeId(), uuidNoiseTextureType);
  // Both expected repeats fit 8 divided by the size: 8 / 2 = 4 here and 8 / 0.5 = 16 for the
  // stucco below. A larger size therefore means fewer repeats.
  EXPECT_EQ(RepeatOf(noise), KV_3dVector(4, 4, 4));
  // These are the ends worked out in the clamp range test for a spot size of 1 and a blending of
  // 0.2, now passed on to the noise.
  EXPECT_NEAR(Number(*noise, L"clamp-min"), 0.89, 1e-12);
  EXPECT_NEAR(Number(*noise, L"clamp-max"), 0.905, 1e-12);
  EXPECT_EQ(noise->GetParameter(L"octave-count").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(Number(*noise, L"amplitude-multiplier"), 0.4);
  EXPECT_TRUE(noise->GetParameter(L"scale-to-clamp").AsBool());
  EXPECT_TRUE(noise->GetParameter(L"inverse").AsBool());

  auto stucco = NewComposite(uuidStuccoTextureType);
  stucco->SetParameter(L"size", 0.5);
  stucco->SetParameter(L"thickness", 0.75);
  stucco->SetParameter(L"threshold", 0.5);
  const std::unique_ptr<CUlMpxContent> stuccoBlend = TolvekStuccoRecipe(*stucco);
  ASSERT_NE(stuccoBlend, nullptr);
  ExpectColoursCopied(*stuccoBlend);
  ExpectMappingCopied(stuccoBlend.get());
  const CUlMpxContent* stuccoNoise = stuccoBlend->FindChild(L"blend-texture");
  ASSERT_NE(stuccoNoise, nullptr);
  EXPECT_EQ(RepeatOf(stuccoNoise), KV_3dVector(16, 16, 16));
  // The expected value is one more than the thickness of 0.75 set above.
  EXPECT_DOUBLE_EQ(Number(*stuccoNoise, L"frequency-multiplier"), 1.75);
  EXPECT_DOUBLE_EQ(Number(*stuccoNoise, L"clamp-min"), 0.3);
  EXPECT_DOUBLE_EQ(Number(*stuccoNoise, L"clamp-max"), 0.6);
  // Granite inverts its noise mask and stucco does not, although both recipes otherwise build the
  // same kind of tree.
  EXPECT_FALSE(stuccoNoise->GetParameter(L"inverse").AsBool());
}

TEST(CompositeRecipe, MarbleAndWoodPerturbWavesOfTheirColoursByNoise) {
  auto marble = NewComposite(uuidMarbleTextureType);
  marble->SetParameter(L"size", 2.0);
  marble->SetParameter(L"vein-width", 0.3);
  marble->SetParameter(L"blue", 0.25);
  marble->SetParameter(L"noise", 2.0);
  const std::unique_ptr<CUlMpxContent> perturbing = TolvekMarbleRecipe(*marble);
  ASSERT_NE(perturbing, nullptr);
  EXPECT_EQ(perturbing->TypeId(), uuidPerturbingTextureType);
  // A tenth of the marble's noise of 2. The update test below sees the same scale, where 3 becomes
  // 0.3.
  EXPECT_DOUBLE_EQ(Number(*perturbing, L"amount"), 0.2);
  ExpectMappingCopied(perturbing.get());
  const CUlMpxContent* waves = perturbing->FindChild(L"source");
  const CUlMpxContent* noise = perturbing->FindChild(L"perturb");
  ASSERT_NE(waves, nullptr);
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(waves->TypeId(), uuidWavesTextureType);
  EXPECT_EQ(noise->TypeId(), uuidNoiseTextureType);
  // The perturbing content on top has no use for the colours, so they are looked for on the waves,
  // which draw them.
  ExpectColoursCopied(*waves);
  EXPECT_EQ(waves->GetParameter(L"wave-type").AsInteger(), 0);
  EXPECT_DOUBLE_EQ(Number(*waves, L"wave-width"), 0.3);
  // One blue value feeds both contrasts, as 1 - 0.25 = 0.75. Wood has a blur for each colour and
  // gets 1 - 0.25 = 0.75 and 1 - 0.5 = 0.5.
  EXPECT_DOUBLE_EQ(Number(*waves, L"contrast1"), 0.75);
  EXPECT_DOUBLE_EQ(Number(*waves, L"contrast2"), 0.75);
  EXPECT_EQ(RepeatOf(waves), KV_3dVector(2, 2, 2));
  EXPECT_EQ(RepeatOf(noise), KV_3dVector(2, 2, 2));
  EXPECT_EQ(noise->GetParameter(L"octave-count").AsInteger(), 5);

  auto wood = NewComposite(uuidWoodTextureType);
  wood->SetParameter(L"axial-noise", 3.0);
  wood->SetParameter(L"radial-noise", 0.7);
  wood->SetParameter(L"grain-thickness", 0.4);
  wood->SetParameter(L"blur-1", 0.25);
  wood->SetParameter(L"blur-2", 0.5);
  const std::unique_ptr<CUlMpxContent> woodTop = TolvekWoodRecipe(*wood);
  ASSERT_NE(woodTop, nullptr);
  // The radial noise is passed on as it is, unlike the marble's noise, which is scaled down.
  EXPECT_DOUBLE_EQ(Number(*woodTop, L"amount"), 0.7);
  ExpectMappingCopied(woodTop.get());
  const CUlMpxContent* grain = woodTop->FindChild(L"source");
  ASSERT_NE(grain, nullptr);
  ExpectColoursCopied(*grain);
  EXPECT_EQ(grain->GetParameter(L"wave-type").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(Number(*grain, L"wave-width"), 0.4);
  EXPECT_DOUBLE_EQ(Number(*grain, L"contrast1"), 0.75);
  EXPECT_DOUBLE_EQ(Number(*grain, L"contrast2"), 0.5);
  EXPECT_EQ(RepeatOf(grain), KV_3dVector(1, 1, 1));  // the grain keeps its own mapping
  // The axial noise of 3 ends up as the repeat along the third axis alone, so the noise changes
  // faster in that direction than across it.
  EXPECT_EQ(RepeatOf(woodTop->FindChild(L"perturb")), KV_3dVector(1, 1, 3));
}

// The swap is passed on as a flag. The children keep their slot names and just the order in which
// they are attached changes, so a noise put on colour two is still found in the slot of colour two
// afterwards.
TEST(CompositeRecipe, SwappedColoursAreSwappedInTheContentThatHoldsThem) {
  const struct {
    const KV_UUID* type;
    std::unique_ptr<CUlMpxContent> (*recipe)(const CUlMpxContent&);
    const wchar_t* holder;  // the colour content's slot under the top, or none
  } cases[] = {{&uuidGraniteTextureType, &TolvekGraniteRecipe, nullptr},
               {&uuidStuccoTextureType, &TolvekStuccoRecipe, nullptr},
               {&uuidMarbleTextureType, &TolvekMarbleRecipe, L"source"},
               {&uuidWoodTextureType, &TolvekWoodRecipe, L"source"}};
  for (const auto& c : cases) {
    for (const bool swap : {false, true}) {
      auto composite = NewComposite(*c.type);
      composite->SetParameter(L"swap-colors", swap);
      // The sample composite has a texture on colour one only. The second child is needed for the
      // order of attachment to show.
      AddChildTexture(*composite, L"color-two", uuidNoiseTextureType);
      const std::unique_ptr<CUlMpxContent> top = c.recipe(*composite);
      ASSERT_NE(top, nullptr);
      // Without a slot name the top content holds the colours itself, as the blends of granite and
      // stucco do.
      const CUlMpxContent* holder = c.holder != nullptr ? top->FindChild(c.holder) : top.get();
      ASSERT_NE(holder, nullptr);
      EXPECT_EQ(holder->GetParameter(L"swap-colors").AsBool(), swap);
      // Both children are copied; the one shown first is attached first.
      ASSERT_GE(holder->ChildCount(), 2);
      EXPECT_EQ(holder->Child(0)->ChildSlotName(), swap ? L"color-two" : L"color-one");
      EXPECT_EQ(holder->Child(1)->ChildSlotName(), swap ? L"color-one" : L"color-two");
      EXPECT_EQ(holder->FindChild(L"color-two")->TypeId(), uuidNoiseTextureType);
    }
  }
}

class CompositeTexture : public TranslationTest {
 protected:
  std::unique_ptr<CTolvekTexture> Make(const CUlMpxContent& content) {
    std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(content.TypeId(), &Server(), nullptr));
    // An EXPECT, because a function that returns a value cannot use ASSERT. A failed creation is
    // reported and the translator is still returned.
    EXPECT_TRUE(texture->CreateShader(content));
    return texture;
  }
};

// Each composite hands its recipe to the inner translator; the owner gets
// that translator's root shader and the shaders its children made.
TEST_F(CompositeTexture, EachCompositeShowsItsInnerTranslatorsShaders) {
  const struct {
    const KV_UUID* type;
    const char* inner;
    const char* path;  // an input that holds a translated sub-content
    const char* sub;
  } cases[] = {{&uuidGraniteTextureType, "TextureMpxBlend", "m_rTextureMask.m_rTexture", "TextureMpxNoise"},
               {&uuidStuccoTextureType, "TextureMpxBlend", "m_rTextureMask.m_rTexture", "TextureMpxNoise"},
               {&uuidMarbleTextureType, "TextureMpxPerturb", "m_rSource.m_rTexture", "TextureMpxWaves"},
               {&uuidWoodTextureType, "TextureMpxPerturb", "m_rPerturb.m_rTexture", "TextureMpxNoise"}};
  for (const auto& c : cases) {
    auto content = NewComposite(*c.type);
    const std::unique_ptr<CTolvekTexture> texture = Make(*content);
    // A cast to a reference throws if the factory made some other kind of translator, so the test
    // fails here and does not go on with a null pointer.
    auto& composite = dynamic_cast<CTolvekMpxComposite&>(*texture);
    ASSERT_NE(composite.DelegateTexture(), nullptr);
    // Compares the pointers: the composite returns the inner translator's root shader itself, not
    // a shader of its own around it.
    EXPECT_EQ(texture->GetRootShader(), composite.DelegateTexture()->GetRootShader());
    const ShaderTree tree = DumpShaderTree(texture->GetUnadjustedRootShader());
    EXPECT_EQ(tree.at(""), c.inner);
    // Each path passes through m_rTexture because a translated child is connected by its
    // adjustment shader, with the texture proper one level below.
    EXPECT_EQ(tree.at(c.path), c.sub);
    EXPECT_EQ(DumpShaderTree(texture->GetRootShader()).at(""), "TextureMpxAdjustment");
  }
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(Warnings().empty());
}

// An update builds a new content tree but must feed it to the inner translator that already
// exists. Whoever connected the root shader earlier holds a pointer to it, which would go stale if
// the shaders were made anew.
TEST_F(CompositeTexture, AnUpdateKeepsTheInnerTranslatorAndItsShaders) {
  auto content = NewComposite(uuidMarbleTextureType);
  const std::unique_ptr<CTolvekTexture> texture = Make(*content);
  auto& composite = dynamic_cast<CTolvekMpxComposite&>(*texture);
  CTolvekTexture* inner = composite.DelegateTexture();
  IShader* root = texture->GetRootShader();
  IShader* own = texture->GetUnadjustedRootShader();
  // The dump gives the class name of the connected shader. This checks that the source input still
  // holds the same kind of shader, not that it is the same object.
  const std::string source = DumpShaderTree(own).at("m_rSource");

  content->SetParameter(L"noise", 3.0);
  ASSERT_TRUE(texture->Update(*content));
  EXPECT_EQ(composite.DelegateTexture(), inner);
  EXPECT_EQ(texture->GetRootShader(), root);
  EXPECT_EQ(texture->GetUnadjustedRootShader(), own);
  const ShaderTree tree = DumpShaderTree(own);
  EXPECT_EQ(tree.at("m_rSource"), source);
  // The amount is printed as text, so it is read back as a float and compared with a tolerance: 3
  // scaled by a tenth is not exact in binary.
  EXPECT_NEAR(std::stof(tree.at("m_fAmount")), 0.3f, 1e-6f);
  EXPECT_TRUE(texture->Finalize());
}

TEST_F(CompositeTexture, SwappedColoursSwapTheShadedColours) {
  const struct {
    const KV_UUID* type;
    const char* first;  // element 0 of the shader that mixes the colours
  } cases[] = {{&uuidGraniteTextureType, "m_aTextures[0].m_vColor"},
               {&uuidStuccoTextureType, "m_aTextures[0].m_vColor"},
               {&uuidMarbleTextureType, "m_rSource.m_rTexture.m_aTextures[0].m_vColor"},
               {&uuidWoodTextureType, "m_rSource.m_rTexture.m_aTextures[0].m_vColor"}};
  for (const auto& c : cases) {
    auto content = NewComposite(*c.type);
    // Without the checker colour one has no texture to be mixed with, so element 0 shows the plain
    // colour.
    content->DeleteChild(L"color-one");
    const std::unique_ptr<CTolvekTexture> texture = Make(*content);
    EXPECT_EQ(DumpShaderTree(texture->GetUnadjustedRootShader()).at(c.first), "(1, 0, 0, 1)");
    content->SetParameter(L"swap-colors", true);
    ASSERT_TRUE(texture->Update(*content));
    // The same translator is updated, so element 0 must turn from red to blue in place. The path
    // is deeper for marble and wood because their colours sit in the waves beneath the perturbing
    // shader.
    EXPECT_EQ(DumpShaderTree(texture->GetUnadjustedRootShader()).at(c.first), "(0, 0, 1, 1)");
  }
}

// A material is a valid content but not a texture, so it has no mapping to read. Update is also
// called after the failed creation and must return false although no shader was ever made.
TEST_F(CompositeTexture, AContentThatIsNoTextureFailsAndMakesNothing) {
  CUlMpxBasicMaterial material;
  for (const KV_UUID* type : {&uuidGraniteTextureType, &uuidWoodTextureType, &uuidSingleColorTextureType}) {
    std::unique_ptr<CTolvekTexture> texture(CreateTextureWrapper(*type, &Server(), nullptr));
    EXPECT_FALSE(texture->CreateShader(material));
    EXPECT_FALSE(texture->Update(material));
  }
}

TEST_F(CompositeTexture, SingleColourIsItsColourOrItsColourMixedWithItsTexture) {
  auto content = NewTextureContent(uuidSingleColorTextureType);
  content->SetParameter(L"color-one", CUlMpxColor(0.25f, 0.5f, 1.0f));
  // The amount has no effect until a texture is in the slot. It is a fraction, not a percentage,
  // and reaches the shader as 0.4 unchanged.
  content->SetParameter(L"texture-amount-one", 0.4);
  const std::unique_ptr<CTolvekTexture> texture = Make(*content);
  ShaderTree tree = DumpShaderTree(texture->GetRootShader());
  EXPECT_EQ(tree.at(""), "TextureMpxAdjustment");
  EXPECT_EQ(tree.at("m_rTexture"), "TextureConstantColor4");
  EXPECT_EQ(tree.at("m_rTexture.m_vColor"), "(0.25, 0.5, 1, 1)");

  AddChildTexture(*content, L"color-one", uuid2DCheckerTextureType);
  ASSERT_TRUE(texture->Update(*content));
  tree = DumpShaderTree(texture->GetRootShader());
  EXPECT_EQ(tree.at("m_rTexture.m_vColor"), "(0.25, 0.5, 1, 1)");
  EXPECT_EQ(tree.at("m_rTexture.m_fAmount"), "0.4");
  // With a texture the chain is one step longer on each side: the outer adjustment, the blend of
  // colour and texture, the child's own adjustment and then the checker.
  EXPECT_EQ(tree.at("m_rTexture.m_rTexture.m_rTexture"), "TextureMpx2DChecker");

  // The child stays in the content. The switch alone takes the channel back to the constant
  // colour.
  content->SetParameter(L"texture-on-one", false);
  ASSERT_TRUE(texture->Update(*content));
  EXPECT_EQ(DumpShaderTree(texture->GetRootShader()).at("m_rTexture"), "TextureConstantColor4");
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
