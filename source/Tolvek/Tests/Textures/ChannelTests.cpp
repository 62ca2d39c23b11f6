// Colour-and-texture channels: a constant colour, a texture blended under
// it by an amount, the amount wrapper of material channels, switching
// between them, and what each leaves alive.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "BenchTexture.h"
#include "ShaderTree.h"
#include "Textures/TolvekMaterialHelpers.h"
#include "Textures/TolvekTexture.h"
#include "Textures/TolvekTextureChannels.h"
#include "Textures/TolvekTextureTypes.h"
#include "TranslationFixture.h"

namespace {

using Orvex::Vector4f;
using Orvex::Effects::IShader;

// The tests build a material channel again and again into one shader and translator pair, changing
// the content or the colour between calls, and check what each call reuses, replaces or gives
// back. The fixture holds that pair and passes both pointers by address, so a later call sees what
// an earlier one left. Results are read from a dump that maps input paths to printed values, with
// the empty path naming the root's class. Pointer comparisons show reuse, and counts of live
// shaders show what was released.
constexpr const wchar_t* kSlot = L"bitmap-texture";

class Channel : public TranslationTest {
 protected:
  // The shader goes through the channel's own release function because it may be a wrapper with a
  // blend inside. The base teardown comes last, after the shader and the translator are gone. Both
  // steps also run on null pointers, as happens after the test that releases its channel by hand.
  void TearDown() override {
    TolvekReleaseChannelShader(&Server(), &shader);
    delete texture;
    texture = nullptr;
    TranslationTest::TearDown();
  }

  // The material's texture slot holds a texture the plug-in translates.
  void AddChildTexture(const wchar_t* name = L"Child") {
    // The content takes over the raw pointer given up by release(), so the child must not be used
    // or deleted here afterwards.
    auto child = NewTextureContent(uuidTextureAdjustmentTextureType);
    child->SetChildSlotName(kSlot);
    child->SetInstanceName(name);
    material.AddChild(child.release());
  }
  // The percentage runs to 100, not to 1: 40.0 here shows up as an amount of 0.4 in the shader.
  void SetRequirements(bool on, double percent) {
    material.SetExtraRequirementParameter(kSlot, L"texture-on", on, 2);
    material.SetExtraRequirementParameter(kSlot, L"texture-amount", percent, 2);
  }
  // Both pointers are read as well as written: a second call finds the earlier translator and
  // shader and can update them in place.
  bool Build(const Vector4f& colour) {
    return SetColorOrTexture(&Server(), nullptr, material, kSlot, colour, false, false, &texture, &shader);
  }
  int LiveShaders() { return CountLive(*Session()).shaders; }
  // Call this while the channel's shader is a wrapper or a blend, since the plain constant colour
  // has no m_rTexture input. The pointer returned is for comparing; nothing here releases it.
  IShader* Inner() {
    IShader* inner = nullptr;
    shader->GetParameter("m_rTexture")->Get(inner);
    return inner;
  }

  CUlMpxBasicMaterial material;
  // Null whenever the channel is a plain constant colour. Otherwise the fixture deletes it, so a
  // test that deletes it early must reset it to null.
  CTolvekTexture* texture = nullptr;
  IShader* shader = nullptr;
};

// The dump is compared as a whole, so an extra input or a nested shader would fail the test as
// well as a wrong colour.
TEST_F(Channel, WithoutATextureTheChannelIsTheConstantColour) {
  ASSERT_TRUE(Build(Vector4f(0.25f, 0.5f, 0.75f, 1)));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(DumpShaderTree(shader), (ShaderTree{{"", "TextureConstantColor4"}, {"m_vColor", "(0.25, 0.5, 0.75, 1)"}}));
}

TEST_F(Channel, MaterialChannelFollowsItsTextureOnAndOff) {
  // Counting from here keeps shaders that were alive before the channel out of the sums below.
  const int start = LiveShaders();
  ASSERT_TRUE(Build(Vector4f(1, 0, 0, 1)));
  const int constant = LiveShaders();
  EXPECT_EQ(constant, start + 1);

  // Texture on: the texture's blend under an amount wrapper with the colour.
  AddChildTexture();
  SetRequirements(true, 100.0);
  ASSERT_TRUE(Build(Vector4f(1, 0, 0, 1)));
  ASSERT_NE(texture, nullptr);
  const ShaderTree on = DumpShaderTree(shader);
  // Two amounts are nested. The wrapper holds the material's amount, 100 percent as 1, and the
  // material's colour, while the blend inside stays at amount 1 over a transparent black.
  const ShaderTree expected = {{"", "TolvekTextureAlphaBlend"},
                               {"m_fAmount", "1"},
                               {"m_vColor", "(1, 0, 0, 1)"},
                               {"m_rTexture", "TolvekTextureConstantColorBlend_WithAlphaSupport"},
                               {"m_rTexture.m_fAmount", "1"},
                               {"m_rTexture.m_vColor", "(0, 0, 0, 0)"},
                               {"m_rTexture.m_rTexture", "TextureMpxAdjustment"}};
  // The listed paths are looked up one at a time because the real tree also holds the adjustment's
  // own inputs, which this test leaves open.
  for (const auto& [path, value] : expected) EXPECT_EQ(on.at(path), value) << path;

  // Later changes: the same shaders and translator, new amount and colour.
  IShader* wrapper = shader;
  // The pointers are kept to prove that the next build updates the same objects. An equal dump
  // alone could also come from new shaders.
  IShader* blend = Inner();
  CTolvekTexture* translator = texture;
  const int textured = LiveShaders();
  SetRequirements(true, 40.0);
  ASSERT_TRUE(Build(Vector4f(0, 1, 0, 1)));
  EXPECT_EQ(shader, wrapper);
  EXPECT_EQ(Inner(), blend);
  EXPECT_EQ(texture, translator);
  EXPECT_EQ(LiveShaders(), textured);
  const ShaderTree later = DumpShaderTree(shader);
  EXPECT_EQ(later.at("m_fAmount"), "0.4");
  EXPECT_EQ(later.at("m_vColor"), "(0, 1, 0, 1)");
  // The amount is applied once, in the wrapper. If the inner blend took it too, the texture would
  // count for 0.4 * 0.4 = 0.16 instead of 0.4.
  EXPECT_EQ(later.at("m_rTexture.m_fAmount"), "1");

  // Texture off: the constant colour again, the translator deleted, and the
  // wrapper and its blend both given back.
  SetRequirements(false, 40.0);
  ASSERT_TRUE(Build(Vector4f(0, 0, 1, 1)));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(DumpShaderTree(shader), (ShaderTree{{"", "TextureConstantColor4"}, {"m_vColor", "(0, 0, 1, 1)"}}));
  // Being back at the count of the first constant build also covers the shaders of the deleted
  // translator, not just the wrapper and its blend.
  EXPECT_EQ(LiveShaders(), constant);
}

TEST_F(Channel, ReleasingAWrappedChannelReleasesTheBlendInsideIt) {
  AddChildTexture();
  SetRequirements(true, 100.0);
  // The count is taken after the content is set up and before the build, so the difference is the
  // channel's alone.
  const int start = LiveShaders();
  ASSERT_TRUE(Build(Vector4f(1, 1, 1, 1)));
  ASSERT_EQ(shader->GetClassName(), "TolvekTextureAlphaBlend");
  TolvekReleaseChannelShader(&Server(), &shader);
  EXPECT_EQ(shader, nullptr);
  // The translator has shaders of its own, so it must go before the count is compared. Setting the
  // pointer to null keeps TearDown from deleting it a second time.
  delete texture;
  texture = nullptr;
  EXPECT_EQ(LiveShaders(), start);
}

// The same 0.5 in the shader comes from 50.0 as a child requirement and from 0.5 as a material
// parameter. Neither function adds the amount wrapper: the root is the blend itself, with the
// colour and the amount on it.
TEST_F(Channel, ChildAmountIsAPercentageAndParameterAmountIsNot) {
  AddChildTexture();
  SetRequirements(true, 50.0);
  ASSERT_TRUE(SetColorOrTextureFromChild(&Server(), nullptr, material, kSlot, Vector4f(0, 0, 0, 1), false, false,
                                         &texture, &shader));
  ShaderTree tree = DumpShaderTree(shader);
  EXPECT_EQ(tree.at(""), "TolvekTextureConstantColorBlend_WithAlphaSupport");
  EXPECT_EQ(tree.at("m_fAmount"), "0.5");
  EXPECT_EQ(tree.at("m_vColor"), "(0, 0, 0, 1)");

  material.SetParameter(L"tint-on", true);
  material.SetParameter(L"tint-amount", 0.5);
  // This call receives the translator and the blend made by the call above, so it also covers
  // moving an existing channel from one source of the amount to the other.
  ASSERT_TRUE(SetColorOrTextureFromParameters(&Server(), nullptr, material, kSlot, L"tint-on", L"tint-amount",
                                              Vector4f(1, 1, 1, 1), false, false, &texture, &shader));
  tree = DumpShaderTree(shader);
  EXPECT_EQ(tree.at("m_fAmount"), "0.5");
  EXPECT_EQ(tree.at("m_vColor"), "(1, 1, 1, 1)");

  // The child is still there and its own texture-on requirement is still true. The named parameter
  // decides, and the channel drops back to a constant.
  material.SetParameter(L"tint-on", false);
  ASSERT_TRUE(SetColorOrTextureFromParameters(&Server(), nullptr, material, kSlot, L"tint-on", L"tint-amount",
                                              Vector4f(1, 1, 1, 1), false, false, &texture, &shader));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(shader->GetClassName(), "TextureConstantColor4");
}

TEST_F(Channel, BlendingAgainKeepsTheBlendAndAWrapperAroundIt) {
  // The source is a local, so it is destroyed when the test body ends, before TearDown releases
  // the blend connected to it. The fixture's own texture pointer stays null throughout.
  CTolvekBenchTexture source(&Server(), TolvekFresnelBlendTextureType(), "TextureMpx2DChecker");
  auto content = NewTextureContent(uuid2DCheckerTextureType);
  ASSERT_TRUE(source.CreateShader(*content));
  ASSERT_TRUE(SetColorTextureBlend(&Server(), &source, 0.25f, Vector4f(1, 0, 0, 1), &shader));
  IShader* blend = shader;
  ASSERT_TRUE(SetColorTextureBlend(&Server(), &source, 0.75f, Vector4f(0, 1, 0, 1), &shader));
  EXPECT_EQ(shader, blend);
  EXPECT_EQ(DumpShaderTree(shader).at("m_fAmount"), "0.75");
  EXPECT_EQ(DumpShaderTree(shader).at("m_rTexture"), "TextureMpx2DChecker");

  // Wrapped by a material channel: the wrapper stays, its blend changes.
  IShader* wrapper = Create("TolvekTextureAlphaBlend");
  ASSERT_NE(wrapper, nullptr);
  // A new wrapper already holds a shader in this input. It is fetched and released before the
  // input is overwritten, because afterwards the wrapper no longer leads to it.
  IShader* wrapperDefault = nullptr;
  wrapper->GetParameter("m_rTexture")->Get(wrapperDefault);
  Release(wrapperDefault);
  wrapper->SetParameter(nullptr, "m_rTexture", shader);
  // From here the fixture's pointer is the wrapper, so the release in TearDown starts at the outer
  // shader and reaches the blend through it.
  shader = wrapper;
  ASSERT_TRUE(SetColorTextureBlend(&Server(), &source, 0.5f, Vector4f(0, 0, 1, 1), &shader));
  EXPECT_EQ(shader, wrapper);
  EXPECT_EQ(Inner(), blend);
  // The new amount and colour must arrive one level down, on the blend, and not on the wrapper
  // that was passed in.
  EXPECT_EQ(DumpShaderTree(shader).at("m_rTexture.m_fAmount"), "0.5");
  EXPECT_EQ(DumpShaderTree(shader).at("m_rTexture.m_vColor"), "(0, 0, 1, 1)");
}

TEST_F(Channel, AFailingTextureLeavesTheConstantColourAndAWarning) {
  // A bitmap without a file: the host cannot read it and the texture fails.
  auto child = NewTextureContent(uuidBasicTextureType);
  child->SetChildSlotName(kSlot);
  child->SetInstanceName(L"Bricks");
  material.AddChild(child.release());
  SetRequirements(true, 100.0);
  // The build still succeeds: a texture that cannot be made costs the channel its texture but not
  // its colour. The two warnings come in order, first the unread file and then the texture by its
  // instance name.
  ASSERT_TRUE(Build(Vector4f(0.5f, 0.5f, 0.5f, 1)));
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(shader->GetClassName(), "TextureConstantColor4");
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"Content Manager::GetBitmapTexture: Failed to read texture\n",
                                                   "SetTexture Texture Bricks failed to initialize\n"}));
}

TEST_F(Channel, LegacyMaterialTextureServesWhenTheContentHasNone) {
  KV_Material legacy;
  // This is a reference into the legacy material's array, and the loop below changes the entry
  // through it.
  KV_Texture& bitmap = legacy.m_textures.AppendNew();
  bitmap.m_type = KV_Texture::bitmap_texture;
  bitmap.m_image_file_name = L"wall.png";
  const struct {
    bool on;
    size_t warnings;  // a texture that was used and failed says so, after its unread file
  } cases[] = {{false, 0}, {true, 2}};
  for (const auto& c : cases) {
    ClearLines();
    // The file cannot be read, so both rows end as the constant colour. The number of warnings is
    // what tells a texture that was tried from one that was skipped.
    bitmap.m_bOn = c.on;
    ASSERT_TRUE(SetColorOrTextureWithFallback(&Server(), material, legacy, kSlot, Vector4f(1, 1, 0, 1),
                                              KV_Texture::bitmap_texture, false, false, &texture, &shader));
    EXPECT_EQ(Warnings().size(), c.warnings) << c.on;
    EXPECT_EQ(shader->GetClassName(), "TextureConstantColor4");
  }
  // A child texture of the content comes first, weighted by its percentage.
  AddChildTexture();
  // The legacy bitmap is still switched on from the last row and would leave two warnings if it
  // were tried. The empty list therefore proves that the child was used instead, at 30 / 100 =
  // 0.3.
  SetRequirements(true, 30.0);
  ClearLines();
  ASSERT_TRUE(SetColorOrTextureWithFallback(&Server(), material, legacy, kSlot, Vector4f(1, 1, 0, 1),
                                            KV_Texture::bitmap_texture, false, false, &texture, &shader));
  EXPECT_EQ(Warnings(), std::vector<std::string>{});
  const ShaderTree tree = DumpShaderTree(shader);
  EXPECT_EQ(tree.at(""), "TolvekTextureAlphaBlend");
  EXPECT_EQ(tree.at("m_fAmount"), "0.3");
  EXPECT_EQ(tree.at("m_rTexture.m_rTexture"), "TextureMpxAdjustment");
}

}  // namespace
