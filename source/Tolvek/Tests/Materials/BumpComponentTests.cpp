// Bump components: no bump while the slot is off or empty, a bump source
// texture's own shader, an analytic bump over any other texture with the
// slot's amount, the coordinate streams, the fall-back of textures that
// cannot be translated, and the simulated variant's classic bump texture.

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"
#include "ComponentFixture.h"
#include "Materials/ContentManager.h"
#include "Materials/TolvekBumpComponent.h"
#include "Materials/TolvekSimulatedBumpComponent.h"
#include "TestBitmaps.h"
#include "TextureReadback.h"
#include "Textures/TolvekTextureFactory.h"
#include "Textures/TolvekTextureTypes.h"

namespace {

using Orvex::Effects::IShader;

// Checks how a bump component turns the texture in a content's slot into one shader, read back
// through GetShader. The usual path is to fill the slot with AddBumpTexture, call Update, then
// compare the mode, the on state and the dumped shader tree; a second Update on the same component
// shows that it follows a change. Three outcomes recur: a black texture when there is no bump, the
// source's own shader, or an analytic bump over the translated texture. The simulated component is
// also driven by a material record, through UpdateFromMaterial.
class Bump : public ComponentTest {
 protected:
  // The slot holds a texture of the type, switched on or off, at the amount.
  static void AddBumpTexture(CUlMpxContent& content, const wchar_t* slot, const KV_UUID& type, bool on,
                             double percent = 100.0) {
    // Whatever the slot held is removed first, so a second call for the same slot replaces the
    // texture instead of adding another child with that slot name.
    content.DeleteChild(slot);
    auto child = NewTextureContent(type);
    child->SetChildSlotName(slot);
    // Ownership passes to the content here, so the texture must not be touched through the local
    // pointer afterwards.
    content.AddChild(child.release());
    // The switch and the amount are stored on the parent under the slot's name, not on the
    // texture. A test can therefore flip the switch later without replacing the child.
    content.SetExtraRequirementParameter(slot, L"texture-on", CUlMpxVariant(on), 2);
    content.SetExtraRequirementParameter(slot, L"texture-amount", CUlMpxVariant(percent), 2);
  }
  bool Differentials() { return Session()->GetQuarvelContext()->QueryStateFlag(); }
  // An input without a coordinate parameter gives an empty string, which matches none of the
  // stream names.
  static std::string CoordOf(IShader* shader, const char* name) {
    std::string value;
    if (Orvex::Effects::IParameter* coord = shader->GetCoord(name)) coord->GetAsString(value);
    return value;
  }
  // The input must be one the shader has, as the parameter is used without a check. The result
  // starts as null, for the case that Get stores nothing.
  static IShader* Held(IShader* shader, const char* input) {
    IShader* held = nullptr;
    shader->GetParameter(input)->Get(held);
    return held;
  }
};

TEST_F(Bump, EachVariantReadsItsSlotAndMakesAnAnalyticBumpWhileTheTextureIsOn) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; each returns
    // its own class through the base pointer, so one loop can run all three.
    std::unique_ptr<CTolvekBumpComponent> (*make)(ITolvekSceneServer*);
    const wchar_t* slot;
  } variants[] = {
      {"basic", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekBumpComponent> {
         return std::make_unique<CTolvekBasicBumpComponent>(s); }, L"bump-texture"},
      {"PAM", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekBumpComponent> {
         return std::make_unique<CTolvekPAMBumpComponent>(s); }, L"base-bump-map"},
      {"common", [](ITolvekSceneServer* s) -> std::unique_ptr<CTolvekBumpComponent> {
         return std::make_unique<CTolvekCommonBumpComponent>(s); }, L"surface-bump"},
  };
  const double percent = 100.0;
  for (const auto& v : variants) {
    CUlMpxBasicMaterial content;
    // The slot starts with a texture that is present but switched off, so the black shader checked
    // below is owed to the switch and not to an empty slot.
    AddBumpTexture(content, v.slot, uuidTextureAdjustmentTextureType, false, percent);
    auto component = v.make(&Server());
    EXPECT_EQ(component->GetBumpSlotName(), v.slot) << v.name;
    ASSERT_TRUE(component->Create(content)) << v.name;
    ASSERT_TRUE(component->Update(content)) << v.name;
    EXPECT_FALSE(component->IsBumpOn()) << v.name;
    EXPECT_EQ(component->GetShader()->GetClassName(), "TextureBlack") << v.name;

    // Same component, same child: only the switch differs from the first update, which must be
    // enough to replace the black texture with the bump.
    content.SetExtraRequirementParameter(v.slot, L"texture-on", CUlMpxVariant(true), 2);
    ASSERT_TRUE(component->Update(content)) << v.name;
    EXPECT_TRUE(component->IsBumpOn()) << v.name;
    EXPECT_EQ(component->GetMode(), CTolvekBumpComponent::kAnalyticBump) << v.name;
    const ShaderTree tree = DumpShaderTree(component->GetShader());
    EXPECT_EQ(tree.at(""), "TextureAnalyticBump") << v.name;
    EXPECT_EQ(tree.at("m_rSource"), "TextureMpxAdjustment") << v.name;
    // The percentage is made a fraction and then divided by five, hence 500: 100 percent gives
    // 0.2.
    EXPECT_NEAR(FloatAt(tree, "m_fAmount"), percent / 500.0, 1e-6) << v.name;
    // Each input must name its stream exactly when the context's state flag is off. With the flag
    // on the names must differ, so the comparison is made against the negated flag and holds in
    // both setups.
    for (const auto& [input, stream] : {std::pair<const char*, const char*>{"m_vCoord", "Coord"},
                                        {"m_vTangent", "CoordTangent"},
                                        {"m_vBiTangent", "CoordBiTangent"}})
      EXPECT_EQ(CoordOf(component->GetShader(), input) == stream, !Differentials()) << v.name << " " << input;
    EXPECT_TRUE(Errors().empty()) << v.name;
  }
}

TEST_F(Bump, ABumpSourceTextureHandsOutItsOwnShader) {
  for (const KV_UUID* type : {&TolvekNormalMapTextureType(), &TolvekAnalyticBumpTextureType()}) {
    // A new content and component for each type keep the second type from inheriting the state the
    // first one left.
    CUlMpxBasicMaterial content;
    AddBumpTexture(content, L"bump-texture", *type, true);
    CTolvekBasicBumpComponent component(&Server());
    // No Create comes before this call: Update alone has to bring the component to a usable
    // shader.
    ASSERT_TRUE(component.Update(content));
    EXPECT_EQ(component.GetMode(), CTolvekBumpComponent::kOwnShader);
    EXPECT_TRUE(component.IsBumpOn());
    IShader* shader = component.GetShader();
    ASSERT_NE(shader, nullptr);
    // The source texture reaches its owner through the adjustment wrapper,
    // over the source's own class.
    const ShaderTree tree = DumpShaderTree(shader);
    EXPECT_EQ(tree.at(""), "TextureMpxAdjustment");
    EXPECT_EQ(tree.at("m_rTexture"), *type == TolvekNormalMapTextureType() ? "TextureNormalMap" : "TextureAnalyticBump");
    // Back to an ordinary texture: an analytic bump over it.
    AddBumpTexture(content, L"bump-texture", uuidTextureAdjustmentTextureType, true);
    // The component leaves the own-shader mode on an ordinary update, with no need to be made
    // anew.
    ASSERT_TRUE(component.Update(content));
    EXPECT_EQ(component.GetShader()->GetClassName(), "TextureAnalyticBump");
  }
}

TEST_F(Bump, AnImageIsBumpedThroughTheBitmapTranslator) {
  AddBumpTexture(Content(), L"bump-texture", uuidBasicTextureType, true, 40.0);
  ShowTestBitmap(*Content().FindChild(L"bump-texture"), TestBitmapFile("bump.bmp"));
  CTolvekBasicBumpComponent component(&Server());
  ASSERT_TRUE(component.Update(Content()));
  IShader* bump = component.GetShader();
  EXPECT_EQ(bump->GetClassName(), "TextureAnalyticBump");
  const ShaderTree tree = DumpShaderTree(bump);
  EXPECT_EQ(tree.at("m_rSource"), "TextureMpxAdjustment");
  EXPECT_EQ(tree.at("m_rSource.m_rTexture"), "TextureImage");
  // The slot was filled at 40 percent, so the expected amount is 40 / 500 = 0.08.
  EXPECT_NEAR(FloatAt(tree, "m_fAmount"), 40.0 / 500.0, 1e-6);
}

// A texture that cannot be translated (an image file that cannot be read)
// leaves only the black texture.
TEST_F(Bump, AFailingTextureFallsBackToBlackLeavingNoWrapperOrAnalyticBump) {
  CUlMpxBasicMaterial content;
  AddBumpTexture(content, L"bump-texture", uuidBasicTextureType, true);
  ShowTestBitmap(*content.FindChild(L"bump-texture"), L"no-such-bump.bmp");
  CTolvekBasicBumpComponent component(&Server());
  // The count is taken after the component is constructed, so it isolates what Update adds.
  const int before = LiveShaders();
  // A texture that fails is not a failed update: the call still returns true and the component
  // reports no bump.
  ASSERT_TRUE(component.Update(content));
  EXPECT_FALSE(component.IsBumpOn());
  EXPECT_EQ(component.GetShader()->GetClassName(), "TextureBlack");
  // Exactly one shader more, the black texture. A wrapper or analytic bump made before the failure
  // was noticed and then kept would raise the count further.
  EXPECT_EQ(LiveShaders(), before + 1);
  // A working texture later brings the bump back.
  ShowTestBitmap(*content.FindChild(L"bump-texture"), TestBitmapFile("bump.bmp"));
  ASSERT_TRUE(component.Update(content));
  EXPECT_EQ(component.GetShader()->GetClassName(), "TextureAnalyticBump");
}

// Inside a change run, where the bitmap's rows are read on another thread,
// a bump bitmap whose file is missing gives no bump either, and the file,
// once written, is read by the next update.
TEST_F(Bump, AMissingBumpBitmapInAChangeRunGivesNoBumpUntilItsFileAppears) {
  CUlMpxBasicMaterial content;
  AddBumpTexture(content, L"bump-texture", uuidBasicTextureType, true);
  ShowTestBitmap(*content.FindChild(L"bump-texture"), L"late-bump.bmp");
  CTolvekBasicBumpComponent component(&Server());
  {
    // The scope object lives until the closing brace, so the whole first run is over before the
    // file is written below.
    ContentManager::TextureReadScope run(ContentManager::GetInstance());
    ASSERT_TRUE(component.Update(content));
    // This is checked while the run is still open, so the missing file must already be known when
    // Update returns.
    EXPECT_FALSE(component.IsBumpOn());
    EXPECT_EQ(component.GetShader()->GetClassName(), "TextureBlack");
  }
  // The name is the one the content already refers to, so nothing in the content changes between
  // the two runs; only the file appears.
  const std::string written = TestImageFolder::Get().WriteBmp("late-bump.bmp", PlainImage(2, 2, 0.5f, 0.5f, 0.5f));
  ASSERT_FALSE(written.empty());
  {
    ContentManager::TextureReadScope run(ContentManager::GetInstance());
    ASSERT_TRUE(component.Update(content));
    EXPECT_TRUE(component.IsBumpOn());
    EXPECT_EQ(component.GetShader()->GetClassName(), "TextureAnalyticBump");
  }
  // The file is removed so that a later run of the test again starts with it missing.
  std::remove(written.c_str());
}

TEST_F(Bump, TheSimulatedAmountIsTheSlotsPercentOrTheClassicAmountOverFive) {
  // The child's image is red, the classic record's green.
  const std::wstring child = TestBitmapFile("child.png", 1.0f, 0.0f, 0.0f);
  const std::wstring classic = TestBitmapFile("classic.png", 0.0f, 1.0f, 0.0f);
  const struct {
    const char* name;
    bool child;
    bool on;
    double amount;  // the slot's fraction or the classic amount
  } cases[] = {
      {"child at 100 percent", true, true, 1.0},
      {"child at 30 percent", true, true, 0.3},
      {"child switched off", true, false, 1.0},
      {"classic texture", false, true, 1.0},
      {"classic texture at 0.4", false, true, 0.4},
      {"classic texture off", false, false, 1.0},
  };
  for (const auto& c : cases) {
    // Images of earlier cases are collected, so a case's read shows.
    ContentManager::GetInstance().ReleaseAllBitmapTextures();
    CUlMpxBasicMaterial content;
    KV_Material material;
    if (c.child) {
      AddBumpTexture(content, L"bump-texture", uuidBasicTextureType, c.on, c.amount * 100.0);
      ShowTestBitmap(*content.FindChild(L"bump-texture"), child);
    } else {
      KV_Texture legacy;
      legacy.m_type = KV_Texture::bump_texture;
      legacy.m_image_file_name = classic.c_str();
      legacy.m_bOn = c.on;
      legacy.m_blend_constant_A = c.amount;
      material.m_textures.Append(legacy);
    }
    CTolvekSimulatedBumpComponent component(&Server());
    // Counted before the update, so that the switched-off cases can show that no texture was made
    // for an image that is not used.
    const int texturesBefore = CountLive(*Session()).textures;
    EXPECT_TRUE(component.GetBumpSlotName().empty());
    // The content and the record are both passed in each case, but only one of them carries a
    // bump: the record stays empty in the child cases and the content has no child in the classic
    // ones.
    ASSERT_TRUE(component.UpdateFromMaterial(content, material)) << c.name;
    EXPECT_EQ(component.IsBumpOn(), c.on) << c.name;
    if (c.on) {
      const ShaderTree tree = DumpShaderTree(component.GetShader());
      EXPECT_EQ(tree.at(""), "TextureAnalyticBump") << c.name;
      EXPECT_EQ(tree.at("m_rSource.m_rTexture"), "TextureImage") << c.name;
      // Both sources end on the same scale. A child at 30 percent gives 0.3 / 5 = 0.06, and a
      // classic amount of 0.4 gives 0.08.
      EXPECT_NEAR(FloatAt(tree, "m_fAmount"), c.amount / 5.0, 1e-6) << c.name;
      // Goes down two levels, from the analytic bump to the adjustment wrapper and from there to
      // the image shader, whose bound texture is then read.
      IShader* image = Held(Held(component.GetShader(), "m_rSource"), "m_rTexture");
      TextureReadback read;
      ASSERT_TRUE(ReadTexture(*Session(), BoundTexture(image, "m_sBitmap"), read)) << c.name;
      // The first pixel's red and green tell which file was loaded: (1, 0) for the child's image,
      // (0, 1) for the classic one.
      EXPECT_EQ(read.At(0, 0, 0), c.child ? 1.0f : 0.0f) << c.name;
      EXPECT_EQ(read.At(0, 0, 1), c.child ? 0.0f : 1.0f) << c.name;
    } else {
      EXPECT_EQ(component.GetShader()->GetClassName(), "TextureBlack") << c.name;
      EXPECT_EQ(CountLive(*Session()).textures, texturesBefore) << c.name << ": no image is read";
    }
  }
}

TEST_F(Bump, TheSimulatedBumpTakesTheContentsOwnSimulation) {
  AddBumpTexture(Content(), L"bump-texture", uuidBasicTextureType, true, 100.0);
  ShowTestBitmap(*Content().FindChild(L"bump-texture"), TestBitmapFile("bump.bmp"));
  CTolvekSimulatedBumpComponent component(&Server());
  ASSERT_TRUE(component.Update(Content()));
  EXPECT_EQ(component.GetShader()->GetClassName(), "TextureAnalyticBump");
  // The slot's 100 percent gives 0.2, the same as through UpdateFromMaterial, though no record is
  // passed here.
  EXPECT_NEAR(FloatAt(DumpShaderTree(component.GetShader()), "m_fAmount"), 0.2, 1e-6);
  // A texture content has no material to simulate, so Update must refuse it by returning false.
  CUlMpxTexture notAMaterial(uuidBasicTextureType, L"texture");
  EXPECT_FALSE(component.Update(notAMaterial));
}

}  // namespace
