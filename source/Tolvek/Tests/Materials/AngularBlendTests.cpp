// The angular and world angular blends: angles in radians in either order,
// decay and additive switch, the custom curve's switch and texture (sampled
// curves, identity ramp, texel positions, one upload per text, a texture
// the context cannot make), and the child-slot colour blends of their
// slots.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quarvel/quarvel_test.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxCurveGraph.h>

#include <Orvex/IQVTexImage2D.h>

#include "ChildSurfaceFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Materials/TolvekAngularBlend.h"
#include "TextureReadback.h"
#include "Textures/TolvekCustomCurveTexture.h"

namespace {

using Orvex::Effects::IShader;

// Builds angular and world angular blend materials from content and checks what they bind: angles,
// decay, additive flag, curve texture and the colour blends of the child slots. The usual path is
// to set parameters on a content object, call Make or Update, then read the surface back through a
// dumped tree, held shaders or texels. CurveTexels returns an empty vector when a texture is
// missing or unreadable, so callers test the size before they index. One test drives the curve
// texture class alone, and another makes texture creation fail.
class AngularBlend : public ChildSurfaceTest<CTolvekAngularBlend> {
 protected:
  // The RGBA texels bound to the surface's curve input.
  std::vector<float> CurveTexels(CTolvekAngularBlend& material) {
    TextureReadback read;
    _QVtexture* bound = BoundTexture(material.GetSurfaceShader(), "m_sCustomCurve");
    const CTolvekCustomCurveTexture* curve = material.GetCustomCurve();
    if (bound == nullptr || curve == nullptr || curve->GetTexture() == nullptr) return {};
    // The surface must sample the very texture the material's curve object owns, otherwise the
    // texels read below would say nothing about the shader.
    EXPECT_EQ(bound, curve->GetTexture()->GetQVTexture());
    if (!ReadTexture(*Session(), *curve->GetTexture(), read)) return {};
    EXPECT_EQ(read.info.width, 512);
    EXPECT_EQ(read.info.height, 1);
    return read.texels;
  }
  CUlMpxMaterial m_content{TolvekPalvioContentType(L"palvio-angular-blend"), L"angular"};
};

TEST_F(AngularBlend, AnglesAreRadiansWithTheStartNeverAboveTheEnd) {
  // The content holds degrees, and 30 degrees is 0.5235988 radians. The pairs 60 / 30 and 30 / 60
  // expect the same result, so the smaller angle ends up as the start whichever parameter held it;
  // equal angles stay equal.
  const struct {
    double start, end;
    float startRads, endRads;
  } cases[] = {{60, 30, 0.5235988f, 1.0471976f},
               {30, 60, 0.5235988f, 1.0471976f},
               {45, 45, 0.7853982f, 0.7853982f},
               {0, 90, 0.0f, 1.5707964f}};
  // One material serves all the cases, so Update has to overwrite the angles left by the case
  // before.
  auto material = Make(m_content);
  for (const auto& c : cases) {
    m_content.SetParameter(L"A_Start", CUlMpxVariant(c.start));
    m_content.SetParameter(L"A_End", CUlMpxVariant(c.end));
    ASSERT_TRUE(material->Update(m_content));
    // The tree prints six digits; the inputs hold the floats.
    float start = -1.0f, end = -1.0f;
    ASSERT_TRUE(material->GetSurfaceShader()->GetParameter("m_fStartAngleRads")->Get(start));
    ASSERT_TRUE(material->GetSurfaceShader()->GetParameter("m_fEndAngleRads")->Get(end));
    const std::string name = std::to_string(c.start) + " / " + std::to_string(c.end);
    EXPECT_NEAR(start, c.startRads, 1e-7) << name;
    EXPECT_NEAR(end, c.endRads, 1e-7) << name;
  }
}

TEST_F(AngularBlend, DecayAdditiveAndTheCurveSwitchFollowTheContent) {
  const struct {
    const char* name;
    double decay;
    bool additive, customCurve;
    const wchar_t* xml;  // null: no "CurveXml"
    // The curve input is 1 when the switch is on and "CurveXml" exists. An empty text counts as
    // existing, a missing one does not, as the last case and the third show.
    int additiveInput, doCurve;
  } cases[] = {{"plain", 2.5, false, false, nullptr, 0, 0},
               {"additive", 0.5, true, false, L"0 0; 1 1", 1, 0},
               {"curve on without text", 1.0, false, true, nullptr, 0, 0},
               {"curve on with text", 1.0, false, true, L"0 1; 1 0", 0, 1},
               {"curve on with empty text", 1.0, true, true, L"", 1, 1}};
  for (const auto& c : cases) {
    // A new content for each case keeps a "CurveXml" from an earlier row out of the rows that must
    // have none.
    CUlMpxMaterial content(TolvekPalvioContentType(L"palvio-angular-blend"), L"angular");
    content.SetParameter(L"A_Decay", CUlMpxVariant(c.decay));
    content.SetParameter(L"B_Additive", CUlMpxVariant(c.additive));
    content.SetParameter(L"CustomCurve", CUlMpxVariant(c.customCurve));
    if (c.xml != nullptr) content.SetParameter(L"CurveXml", CUlMpxVariant(c.xml));
    auto material = Make(content);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_NEAR(FloatAt(tree, "m_fDecay"), c.decay, 1e-6) << c.name;
    EXPECT_EQ(IntAt(tree, "m_iAdditive"), c.additiveInput) << c.name;
    EXPECT_EQ(IntAt(tree, "m_iDoCustomCurve"), c.doCurve) << c.name;
    // A curve texture is bound in every case.
    EXPECT_EQ(CurveTexels(*material).size(), 512u * 4) << c.name;
  }
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
}

TEST_F(AngularBlend, CurveTexelsSampleUpToFourCurvesClampedOrTheIdentityRamp) {
  const struct {
    const char* name;
    const wchar_t* xml;
    // A texel has four channels, one per curve, so five curves yield 4. Channels beyond the last
    // curve expect 0, alpha included, while the identity ramp expects alpha 1.
    int curves;  // sampled curves; 0: the identity ramp
  } cases[] = {{"no text", nullptr, 0},
               {"one curve", L"0 0; 1 1", 1},
               {"two curves, one leaving 0 .. 1", L"0 0; 1 1|0 -1; 1 3", 2},
               {"five curves", L"0 0; 1 1|0 1; 1 0|0 0.25; 1 0.25|0 0; 1 2|0 0.5; 1 0.5", 4},
               {"text without curves' points", L"", 0}};
  for (const auto& c : cases) {
    // The content is shared by the cases and keeps its text, so the case without text has to stay
    // first.
    if (c.xml != nullptr)
      m_content.SetParameter(L"CurveXml", CUlMpxVariant(c.xml));
    auto material = Make(m_content);
    const std::vector<float> texels = CurveTexels(*material);
    ASSERT_EQ(texels.size(), 512u * 4) << c.name;
    // The expected values come from the host's own curve evaluator, given the same text, and not
    // from the texture class under test.
    const CUlMpxCurveGraphEvaluator graph(c.xml != nullptr ? c.xml : L"");
    for (int i = 0; i < 512; ++i) {
      // Texel i stands at i / 512 and not at its centre: texel 0 at 0, texel 256 at 0.5.
      const float x = static_cast<float>(i) / 512.0f;
      for (int channel = 0; channel < 4; ++channel) {
        float expected = 0.0f;
        // The ramp is x in red, green and blue. Sampled values are clamped afterwards: the curve
        // starting at -1 expects 0 in texel 0, and where it climbs above 1 the texel holds 1.
        if (c.curves == 0)
          expected = channel < 3 ? x : 1.0f;
        else if (channel < c.curves)
          expected = std::fmin(1.0f, std::fmax(0.0f, static_cast<float>(graph.GetCurveY(channel, x))));
        // An assertion rather than an expectation, so that a wrong curve stops at the first bad
        // value instead of reporting up to 2048 of them.
        ASSERT_NEAR(texels[static_cast<size_t>(i) * 4 + channel], expected, 1e-6)
            << c.name << " texel " << i << " channel " << channel;
      }
    }
  }
}

TEST_F(AngularBlend, TheLastTexelIsSampledBelowOneAndTheFirstAtZero) {
  // y = x on [0, 1]: texel i holds i / 512.
  m_content.SetParameter(L"CurveXml", CUlMpxVariant(L"0 0; 1 1"));
  auto material = Make(m_content);
  const std::vector<float> texels = CurveTexels(*material);
  ASSERT_EQ(texels.size(), 512u * 4);
  EXPECT_EQ(texels[0], 0.0f);
  // The divisor is the width, not the width less one: 511 / 512 is 0.998046875, so the curve's end
  // point at x = 1 is not itself sampled.
  EXPECT_FLOAT_EQ(texels[511 * 4], 511.0f / 512.0f);
  EXPECT_LT(texels[511 * 4], 1.0f);
}

TEST_F(AngularBlend, EqualCurveTextUploadsOnceAndAChangedOneRefillsTheSameTexture) {
  CTolvekCustomCurveTexture curve(&Server());
  // Counted with the curve object already built, and compared again after Release while that
  // object is still alive, so Release itself must give the texture back.
  const TranslationLiveCounts start = CountLive(*Session());
  ASSERT_TRUE(curve.Update(L"0 0; 1 1", 512));
  Orvex::IQVTexImage2D* texture = curve.GetTexture();
  ASSERT_NE(texture, nullptr);
  TextureReadback first;
  ASSERT_TRUE(ReadTexture(*Session(), *texture, first));
  // The storage address serves as the sign of an upload. Comparing texels would prove nothing,
  // because equal text gives equal texels.
  const void* storage = first.info.pixels;
  // Equal text: the texels are not uploaded again (the storage stays).
  ASSERT_TRUE(curve.Update(L"0 0; 1 1", 512));
  TextureReadback again;
  ASSERT_TRUE(ReadTexture(*Session(), *texture, again));
  EXPECT_EQ(again.info.pixels, storage);
  // Another text fills the same texture object anew.
  ASSERT_TRUE(curve.Update(L"0 1; 1 0", 512));
  // The object must stay the same when its content changes, since a surface bound to it would
  // otherwise keep pointing at the old texture.
  EXPECT_EQ(curve.GetTexture(), texture);
  TextureReadback changed;
  ASSERT_TRUE(ReadTexture(*Session(), *texture, changed));
  EXPECT_EQ(changed.texels[0], 1.0f);
  // Two different texts have been uploaded by now, yet the count has grown by a single texture.
  EXPECT_EQ(CountLive(*Session()).textures, start.textures + 1);
  // Widths out of bounds are refused without touching the texture.
  for (const int width : {0, -1, CTolvekCustomCurveTexture::kMaxWidth + 1}) EXPECT_FALSE(curve.Update(L"", width));
  EXPECT_EQ(curve.GetTexture(), texture);
  curve.Release();
  EXPECT_EQ(curve.GetTexture(), nullptr);
  EXPECT_EQ(CountLive(*Session()), start);
}

TEST_F(AngularBlend, ACurveTextureTheContextCannotMakeFailsOnceAndIsMadeOnTheNextUpdate) {
  m_content.SetParameter(L"CurveXml", CUlMpxVariant(L"0 0.5; 1 0.5"));
  const TranslationLiveCounts start = CountLive(*Session());
  // Built by hand so that the failure can be armed after construction and just before Create,
  // where the curve texture is made.
  auto material = std::make_unique<CTolvekAngularBlend>(&Server(), nullptr);
  ClearLines();
  QuarvelTestFailNextTextureCreation();
  EXPECT_FALSE(material->Create(m_content));
  EXPECT_EQ(ErrorsWith("Custom curve: Error creating IQVTexImage2D object"), 1);
  // After the failure the curve input stays unbound and no texture is left behind; the surface
  // shader itself is there to be asked.
  EXPECT_EQ(BoundTexture(material->GetSurfaceShader(), "m_sCustomCurve"), nullptr);
  EXPECT_EQ(CountLive(*Session()).textures, start.textures);

  // The same text again (with another edit) makes and binds the texture.
  m_content.SetParameter(L"A_Decay", CUlMpxVariant(2.0));
  // The curve text has not changed since the failed attempt. If that attempt had recorded the text
  // as uploaded, this update would take it for equal and leave the input unbound.
  EXPECT_TRUE(material->Update(m_content));
  const std::vector<float> texels = CurveTexels(*material);
  ASSERT_EQ(texels.size(), 512u * 4);
  // The curve is constant at 0.5, so any texel would do.
  EXPECT_FLOAT_EQ(texels[100 * 4], 0.5f);
  // Still the one error from Create: the successful retry adds none.
  EXPECT_EQ(ErrorsWith("Custom curve"), 1);
  material.reset();
  EXPECT_EQ(CountLive(*Session()), start);
}

TEST_F(AngularBlend, SlotColourBlendsTakeTheGammaColourAndTheSwitchedChild) {
  UseLinearWorkflow(2.2f);
  m_content.SetParameter(L"Cs1", CUlMpxVariant(CUlMpxColor(0.5f, 0.25f, 1.0f)));
  m_content.SetParameter(L"Cs2", CUlMpxVariant(CUlMpxColor(0.2f, 0.4f, 0.6f)));
  // The child's red is not the slot's colour. The slot keeps its own colour in m_vColor, and the
  // amount of 50 percent becomes a blend of 0.5 towards the child's surface.
  AddMaterial(m_content, L"Cs1", CUlMpxColor(1, 0, 0), true, 50.0);
  AddTexture(m_content, L"Cs2", true, 80.0);
  ClearLines();
  auto material = Make(m_content);
  IShader* surface = material->GetSurfaceShader();
  IShader* blend1 = Held(surface, "m_aSurfaces", 0);
  IShader* blend2 = Held(surface, "m_aSurfaces", 1);
  ASSERT_NE(blend1, nullptr);
  ASSERT_NE(blend2, nullptr);
  EXPECT_EQ(blend1->GetClassName(), "SurfaceConstantColorBlend");
  ASSERT_NE(material->GetChild(0), nullptr);
  EXPECT_EQ(Held(blend1, "m_rSurface"), material->GetChild(0)->GetSurfaceShader());
  const ShaderTree tree = DumpShaderTree(surface);
  EXPECT_NEAR(FloatAt(tree, "m_aSurfaces[0].m_fBlendAmount"), 0.5f, 1e-6);
  // Under the linear workflow each channel is raised to the gamma: 0.5 becomes about 0.218, 0.25
  // about 0.047, and 1 stays 1.
  const std::vector<float> gamma1 = {std::pow(0.5f, 2.2f), std::pow(0.25f, 2.2f), 1.0f};
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_aSurfaces[0].m_vColor")), gamma1, "Cs1");
  // The texture in "Cs2": a warning, the null surface, no blend.
  EXPECT_EQ(WarningsWith("Angular Blend: Textures in child slot are not supported"), 1);
  EXPECT_EQ(material->GetChild(1), nullptr);
  EXPECT_EQ(Held(blend2, "m_rSurface"), material->GetNullSurface());
  // The amount of 80 has no effect, because a texture cannot serve as the child surface; the
  // slot's colour is still converted and set.
  EXPECT_EQ(FloatAt(tree, "m_aSurfaces[1].m_fBlendAmount"), 0.0f);
  const std::vector<float> gamma2 = {std::pow(0.2f, 2.2f), std::pow(0.4f, 2.2f), std::pow(0.6f, 2.2f)};
  EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_aSurfaces[1].m_vColor")), gamma2, "Cs2");

  // Switched off, the material child is dropped and only the colour shows.
  SetSwitch(m_content, L"Cs1", false, 50.0);
  ASSERT_TRUE(material->Update(m_content));
  EXPECT_EQ(material->GetChild(0), nullptr);
  // The blend shader is kept and only its inputs change, so the surface's array needs no new
  // binding when a child comes or goes.
  EXPECT_EQ(Held(surface, "m_aSurfaces", 0), blend1);
  EXPECT_EQ(Held(blend1, "m_rSurface"), material->GetNullSurface());
  // The amount in the content is still 50; the switch alone brings the blend to 0.
  EXPECT_EQ(FloatAt(DumpShaderTree(surface), "m_aSurfaces[0].m_fBlendAmount"), 0.0f);
}

TEST_F(AngularBlend, SlotsWithoutMaterialsShareOneNullSurface) {
  auto material = Make(m_content);
  IShader* surface = material->GetSurfaceShader();
  ASSERT_NE(material->GetNullSurface(), nullptr);
  EXPECT_EQ(material->GetNullSurface()->GetClassName(), "SurfaceNull");
  for (int k = 0; k < 2; ++k) EXPECT_EQ(Held(Held(surface, "m_aSurfaces", k), "m_rSurface"), material->GetNullSurface());
  // The slots share the null surface but not their blends, since each blend carries a colour and
  // amount of its own.
  EXPECT_NE(Held(surface, "m_aSurfaces", 0), Held(surface, "m_aSurfaces", 1));
  EXPECT_EQ(DumpShaderTree(surface).at("m_rAccumColor"), "AccumulatorColorStd");
}

// Adds nothing to the base fixture but the material type. It is a class of its own because
// googletest names a suite after its fixture and wants one fixture class per suite.
class WorldAngularBlend : public ChildSurfaceTest<CTolvekWorldAngularBlend> {};

TEST_F(WorldAngularBlend, ThreeSlotsEachAColourBlendOverOneNullSurface) {
  CUlMpxMaterial content(TolvekPalvioContentType(L"palvio-world-angular-blend"), L"world");
  content.SetParameter(L"CsX", CUlMpxVariant(CUlMpxColor(1, 0, 0)));
  content.SetParameter(L"CsY", CUlMpxVariant(CUlMpxColor(0, 1, 0)));
  content.SetParameter(L"CsZ", CUlMpxVariant(CUlMpxColor(0, 0, 1)));
  // A white child at 100 percent in the middle slot: the blend amount there becomes 1, while the
  // slot's colour must remain green.
  AddMaterial(content, L"CsY", CUlMpxColor(1, 1, 1), true, 100.0);
  AddTexture(content, L"CsZ", false);
  ClearLines();
  auto material = Make(content);
  EXPECT_EQ(material->GetChildCount(), 3);
  const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
  EXPECT_EQ(tree.at(""), "SurfaceWorldAngularBlend");
  const std::vector<std::vector<float>> colours = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Index 0, 1 and 2 follow "CsX", "CsY" and "CsZ"; only the slot with a material child switched
  // on blends.
  const float amounts[] = {0.0f, 1.0f, 0.0f};
  for (int k = 0; k < 3; ++k) {
    const std::string element = "m_aSurfaces[" + std::to_string(k) + "]";
    EXPECT_EQ(tree.at(element), "SurfaceConstantColorBlend") << element;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at(element + ".m_vColor")), colours[k], element);
    EXPECT_EQ(FloatAt(tree, element + ".m_fBlendAmount"), amounts[k]) << element;
  }
  ASSERT_NE(material->GetChild(1), nullptr);
  EXPECT_EQ(Held(Held(material->GetSurfaceShader(), "m_aSurfaces", 1), "m_rSurface"),
            material->GetChild(1)->GetSurfaceShader());
  for (int k : {0, 2})
    EXPECT_EQ(Held(Held(material->GetSurfaceShader(), "m_aSurfaces", k), "m_rSurface"), material->GetNullSurface());
  // A texture warns even with its switch off.
  EXPECT_EQ(WarningsWith("World Angular Blend: Textures in child slot are not supported"), 1);
}

}  // namespace
