// The brightness and shellac materials: the source colour and the amount as
// colour-or-texture channels, unscaled; the back-face switch; the two
// shellac layers from child materials or the shared null surface.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "ChildSurfaceFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekBrightness.h"
#include "Materials/TolvekShellac.h"

namespace {

using Orvex::Effects::IShader;

// Checks which shaders two translated materials put on the inputs of their surfaces. Each test
// fills a content, has Make turn it into a material, and reads the surface either as a dumped
// tree, keyed by dotted input paths, or as shader pointers through Held. Tests of a change edit
// the same content and call Update on the same material. The pointer comparison is needed for the
// shellac layers, where a class name would not tell which child's surface a layer holds.
class Brightness : public ChildSurfaceTest<CTolvekBrightness> {
 protected:
  CUlMpxMaterial m_content{TolvekPalvioContentType(L"palvio-brightness"), L"brightness"};
};

TEST_F(Brightness, TheAmountIsUnscaledAndTheBackFaceSwitchFollowsTheContent) {
  const struct {
    const char* name;
    // The amount is expected unchanged in all four floats of the constant: 2.5 gives (2.5, 2.5,
    // 2.5, 2.5), neither clamped to 1 nor divided as a percentage.
    double amount;
    int backFaces;  // -1: absent
    int doBackface;
  } cases[] = {{"2.5, absent switch", 2.5, -1, 0}, {"0.5, on", 0.5, 1, 1}, {"0, off", 0.0, 0, 0}};
  for (const auto& c : cases) {
    CUlMpxMaterial content(TolvekPalvioContentType(L"palvio-brightness"), L"brightness");
    content.SetParameter(L"Amount", CUlMpxVariant(c.amount));
    content.SetParameter(L"Cs", CUlMpxVariant(CUlMpxColor(0.2f, 0.4f, 0.6f, 0.8f)));
    // With -1 the parameter is never set, so the first case covers a content that lacks the
    // switch; the surface must then end up with 0, the same as for an explicit false.
    if (c.backFaces >= 0) content.SetParameter(L"IncludeBackFaces", CUlMpxVariant(c.backFaces == 1));
    auto material = Make(content);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at(""), "SurfaceBrightness") << c.name;
    EXPECT_EQ(tree.at("m_rBrightness"), "TextureConstantColor4") << c.name;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rBrightness.m_vColor")), Repeated(static_cast<float>(c.amount), 4), c.name);
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rSource.m_vColor")), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f}), c.name);
    EXPECT_EQ(IntAt(tree, "m_iDoBackface"), c.doBackface) << c.name;
    EXPECT_EQ(tree.at("m_rAccumColor"), "AccumulatorColorStd") << c.name;
    EXPECT_FALSE(material->IsReflective()) << c.name;
    EXPECT_FALSE(material->IsRefractive()) << c.name;
  }
}

TEST_F(Brightness, ASourceTextureSwitchedOnBlendsWithTheColourAndOffIsAConstant) {
  m_content.SetParameter(L"Cs", CUlMpxVariant(CUlMpxColor(1, 0.5f, 0)));
  // The slot's amount is a percentage while the blend shader holds a fraction: 25.0 here is read
  // back as 0.25 below.
  AddTexture(m_content, L"Cs", true, 25.0);
  auto material = Make(m_content);
  ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at("m_rSource"), "TolvekTextureAlphaBlend");
  EXPECT_NEAR(FloatAt(tree, "m_rSource.m_fAmount"), 0.25f, 1e-6);
  // Only the switch changes and the child texture stays in its slot, so the constant that follows
  // comes from the switch and not from a missing child.
  SetSwitch(m_content, L"Cs", false, 25.0);
  ASSERT_TRUE(material->Update(m_content));
  tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at("m_rSource"), "TextureConstantColor4");
  // The colour was given three components; the fourth float must come out as 1.
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rSource.m_vColor")), (std::vector<float>{1, 0.5f, 0, 1}), "source");
}

class Shellac : public ChildSurfaceTest<CTolvekShellac> {
 protected:
  CUlMpxMaterial m_content{TolvekPalvioContentType(L"palvio-shellac"), L"shellac"};
};

TEST_F(Shellac, EmptyLayersShareTheNullSurfaceAndTheAmountIsAConstantOrABlend) {
  m_content.SetParameter(L"amount", CUlMpxVariant(0.3));
  auto material = Make(m_content);
  IShader* surface = material->GetSurfaceShader();
  ASSERT_NE(material->GetNullSurface(), nullptr);
  EXPECT_EQ(Held(surface, "m_rBase"), material->GetNullSurface());
  EXPECT_EQ(Held(surface, "m_rShellac"), material->GetNullSurface());
  ShaderTree tree = DumpShaderTree(surface);
  EXPECT_EQ(tree.at("m_rAmount"), "TextureConstantColor4");
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rAmount.m_vColor")), Repeated(0.3f, 4), "constant amount");

  // The amount 0.3 set earlier stays in the content and becomes the colour of the blend, while the
  // slot's 50 percent becomes its fraction 0.5.
  AddTexture(m_content, L"amount", true, 50.0);
  ASSERT_TRUE(material->Update(m_content));
  // The pointer taken before the update is used again, so Update must keep the surface shader and
  // change only what its inputs hold.
  tree = DumpShaderTree(surface);
  EXPECT_EQ(tree.at("m_rAmount"), "TolvekTextureAlphaBlend");
  EXPECT_NEAR(FloatAt(tree, "m_rAmount.m_fAmount"), 0.5f, 1e-6);
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rAmount.m_vColor")), Repeated(0.3f, 4), "blend colour");
}

TEST_F(Shellac, LayersAreChildMaterialsWhateverTheSwitchAndATextureIsDropped) {
  // Both slots are switched off by the last argument, yet the layers must still be the child
  // surfaces.
  AddMaterial(m_content, L"base", CUlMpxColor(1, 0, 0), false);
  AddMaterial(m_content, L"shellac", CUlMpxColor(0, 0, 1), false);
  auto material = Make(m_content);
  IShader* surface = material->GetSurfaceShader();
  ASSERT_NE(material->GetChild(0), nullptr);
  ASSERT_NE(material->GetChild(1), nullptr);
  EXPECT_EQ(Held(surface, "m_rBase"), material->GetChild(0)->GetSurfaceShader());
  EXPECT_EQ(Held(surface, "m_rShellac"), material->GetChild(1)->GetSurfaceShader());
  // With both layers filled there is no null surface at all; it appears below, once the base loses
  // its child.
  EXPECT_EQ(material->GetNullSurface(), nullptr);

  // Earlier output is cleared so that the count of one covers this update alone.
  ClearLines();
  // AddTexture deletes the slot's material first, so the base holds nothing but the texture. The
  // base then falls back to the null surface and the shellac layer keeps its child.
  AddTexture(m_content, L"base");
  ASSERT_TRUE(material->Update(m_content));
  EXPECT_EQ(WarningsWith("Shellac: Textures in child slot are not supported"), 1);
  EXPECT_EQ(material->GetChild(0), nullptr);
  EXPECT_EQ(Held(surface, "m_rBase"), material->GetNullSurface());
  EXPECT_EQ(Held(surface, "m_rShellac"), material->GetChild(1)->GetSurfaceShader());
}

}  // namespace
