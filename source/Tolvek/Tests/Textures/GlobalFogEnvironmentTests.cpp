// The older renderer's global fog: a constant background for all three ray
// kinds, a "TolvekAtmosphereFog" owned as the environment's atmosphere with
// its ranges in the document's model units, and a finite ramp for equal
// ranges.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "EnvironmentFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Textures/TolvekGlobalFogEnvironment.h"

namespace {

// Exercises one fog content that the fixture holds and the tests change in place. A test sets
// parameters, has MakeFog build a wrapper from settings pointing at that content, and reads the
// wrapper's shaders back as maps from input path to text. The atmosphere shader is checked for
// colour, percentages and ranges, the surface shader for the background. Parameters must be set
// before MakeFog, because the checks look at what that call built.
class GlobalFog : public EnvironmentTest {
 protected:
  // Blue background and yellow fog differ in every component, so neither can pass for the other in
  // a dump. The range 0 to 100 is a start value that tests replace.
  GlobalFog() : m_fog(TolvekPalvioContentType(L"palvio-global-fog"), L"palvio-global-fog") {
    m_fog.SetParameter(L"bg-color", CUlMpxVariant(CUlMpxColor(0.0f, 0.0f, 1.0f)));
    m_fog.SetParameter(L"fog-color", CUlMpxVariant(CUlMpxColor(1.0f, 1.0f, 0.0f)));
    m_fog.SetParameter(L"fog-background-on", CUlMpxVariant(false));
    m_fog.SetParameter(L"near-percent", CUlMpxVariant(10.0));
    m_fog.SetParameter(L"far-percent", CUlMpxVariant(80.0));
    SetRanges(0.0, 100.0);
  }
  void SetRanges(double nearRange, double farRange) {
    m_fog.SetParameter(L"near-range", CUlMpxVariant(nearRange));
    m_fog.SetParameter(L"far-range", CUlMpxVariant(farRange));
  }
  std::unique_ptr<CTolvekEnvironmentWrapper> MakeFog() {
    CTolvekEnvironmentSettings settings = Settings(3);
    settings.SetEnvironment(&m_fog);
    return Make(settings, m_fog.TypeId(), true);
  }
  // A missing path throws from at() and text that is not a number throws from stof, so a renamed
  // shader input fails the test instead of reading as 0.
  static float FloatOf(const ShaderTree& tree, const std::string& path) { return std::stof(tree.at(path)); }

  CUlMpxEnvironment m_fog;
};

TEST_F(GlobalFog, TheFogShaderTakesTheContentsColourPercentagesAndRanges) {
  auto wrapper = MakeFog();
  ASSERT_NE(dynamic_cast<CTolvekGlobalFogEnvironment*>(wrapper.get()), nullptr);
  ASSERT_TRUE(wrapper->HasAtmosphere());
  const ShaderTree fog = DumpShaderTree(wrapper->GetAtmosphere());
  EXPECT_EQ(fog.at(""), "TolvekAtmosphereFog");
  EXPECT_EQ(fog.at("m_vFogColor"), "(1, 1, 0)");
  EXPECT_FLOAT_EQ(FloatOf(fog, "m_fNearPct"), 10.0f);
  EXPECT_FLOAT_EQ(FloatOf(fog, "m_fFarPct"), 80.0f);
  EXPECT_FLOAT_EQ(FloatOf(fog, "m_fFarMinusNearPct"), 70.0f);
  EXPECT_FLOAT_EQ(FloatOf(fog, "m_fNearDist"), 0.0f);
  EXPECT_FLOAT_EQ(FloatOf(fog, "m_fFarDist"), 100.0f);
  EXPECT_EQ(fog.at("m_iDoExponential"), "0");
}

// Equal ranges give a steep but finite ramp; reversed ranges keep their sign.
TEST_F(GlobalFog, TheInverseSpanIsFiniteForEqualRangesAndSignedForReversedOnes) {
  // The inverse is 1 / (far - near): 0 to 100 gives 0.01, 20 to 10 gives -0.1 and 2 to 6 gives
  // 0.25. A span of 0 gives 1e6 and one of -1e-9 gives -1e6, so the magnitude is held at 1e6 while
  // a tiny span keeps its sign.
  const struct {
    double nearRange, farRange;
    float inverse;
  } cases[] = {{0.0, 100.0, 0.01f}, {10.0, 10.0, 1e6f}, {20.0, 10.0, -0.1f}, {10.0, 10.0 - 1e-9, -1e6f}, {2.0, 6.0, 0.25f}};
  for (const auto& c : cases) {
    SetRanges(c.nearRange, c.farRange);
    auto wrapper = MakeFog();
    ASSERT_NE(wrapper->GetAtmosphere(), nullptr);
    const ShaderTree fog = DumpShaderTree(wrapper->GetAtmosphere());
    // The tolerance scales with the expected value, which runs from 0.01 to 1e6. It needs the
    // absolute value, since a negative tolerance could not be met.
    EXPECT_NEAR(FloatOf(fog, "m_fFarMinusNearDistInv"), c.inverse, std::abs(c.inverse) * 1e-5f)
        << c.nearRange << " to " << c.farRange;
  }
}

// In the units of the scene's own document, whichever document is active.
TEST_F(GlobalFog, RangesArriveInTheScenesDocumentsModelUnits) {
  // The scene's document is in centimetres and the active one in metres. Ranges read in the active
  // document's units would come out as 0.05 and 0.25.
  const CTolvekOtherDocumentActive documents(Server(), UL_centimeters, UL_meters);
  CUlMpxVariant nearRange, farRange;
  nearRange.SetAsModelFloat(50.0, UL_millimeters);
  farRange.SetAsModelFloat(0.25, UL_meters);
  m_fog.SetParameter(L"near-range", nearRange);
  m_fog.SetParameter(L"far-range", farRange);
  auto wrapper = MakeFog();
  const ShaderTree fog = DumpShaderTree(wrapper->GetAtmosphere());
  // 5 cm to 25 cm.
  EXPECT_NEAR(FloatOf(fog, "m_fNearDist"), 5.0f, 1e-5);
  EXPECT_NEAR(FloatOf(fog, "m_fFarDist"), 25.0f, 1e-5);
  // 1 / (25 - 5) = 0.05, so the inverse is taken after the conversion to centimetres; in metres it
  // would be 5.
  EXPECT_NEAR(FloatOf(fog, "m_fFarMinusNearDistInv"), 0.05f, 1e-7);
}

// The surface's whole input list is known to the fog, so its update
// succeeds, and one constant colour serves camera, reflection and GI rays.
TEST_F(GlobalFog, TheSurfaceShowsTheBackgroundColourEverywhere) {
  auto wrapper = MakeFog();
  ASSERT_NE(wrapper, nullptr);
  const ShaderTree surface = Surface(*wrapper);
  const struct {
    const char* path;
    const char* value;
  } expected[] = {{"m_rEnvironmentTexture", "TextureConstantColor"},
                  {"m_rEnvironmentTexture.m_vColor", "(0, 0, 1)"},
                  {"m_rReflectionTexture", "TextureConstantColor"},
                  {"m_rGITexture", "TextureConstantColor"},
                  {"m_iRefractionUsesReflectionTexture", "1"},
                  {"m_bOpaqueAlpha", "true"}};
  for (const auto& e : expected) EXPECT_EQ(surface.at(e.path), e.value) << e.path;
  // Compares pointers, not colours: the three ray kinds share one shader object.
  EXPECT_EQ(wrapper->GetReflectionTexture(), wrapper->GetBackgroundTexture());
  EXPECT_EQ(wrapper->GetGITexture(), wrapper->GetBackgroundTexture());
  CTolvekEnvironmentSettings settings = Settings(3);
  settings.SetEnvironment(&m_fog);
  EXPECT_TRUE(wrapper->Update(settings));
}

TEST_F(GlobalFog, SettingsWithoutAnEnvironmentFailTheUpdate) {
  // Built directly, not through MakeFog, so that the result of Init itself can be checked.
  CTolvekGlobalFogEnvironment wrapper(&Server());
  EXPECT_FALSE(wrapper.Init(Settings(3)));
  EXPECT_FALSE(wrapper.HasAtmosphere());
}

}  // namespace
