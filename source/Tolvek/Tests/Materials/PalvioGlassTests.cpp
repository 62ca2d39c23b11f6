// The older renderer's glass: fixed dielectric inputs, the reflection
// switch, the absorption shader by switch and type, its distances (limited,
// a finite scale for equal limits and a negative one for reversed limits),
// its colour channel, the
// rebuild when the type changes and the shaders given back.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Materials/TolvekPalvioGlass.h"
#include "OlderRendererContent.h"
#include "TranslatorFixture.h"

namespace {

using Orvex::Effects::IShader;

// The shared content starts with linear absorption switched on from 20 to 60, so a test sets only
// the fields it is about. The members are rebuilt for each test, and changes do not carry over.
class GlassMaterial : public TranslatorTest<CTolvekPalvioGlass> {
 protected:
  void SetUp() override {
    TranslatorTest::SetUp();
    m_glass.Set(L"refraction-ac-enable-on", CUlMpxVariant(true));
    m_glass.Set(L"refraction-absorption-type", CUlMpxVariant(L"linear"));
    m_glass.Set(L"refraction-absorb-color", CUlMpxVariant(CUlMpxColor(0.2f, 0.4f, 0.6f)));
    m_glass.Set(L"refraction-start", CUlMpxVariant(20.0));
    m_glass.Set(L"refraction-end", CUlMpxVariant(60.0));
  }
  // The absorption shader and the colour shader under it.
  std::pair<IShader*, IShader*> Absorption(CTolvekPalvioGlass& material) {
    // Both pointers start as null, so an input that holds nothing is reported as null.
    IShader* absorption = nullptr;
    IShader* colour = nullptr;
    EXPECT_TRUE(material.GetSurfaceShader()->GetParameter("m_rAbsorptionFunc")->Get(absorption));
    // An absorption shader without a colour input is a valid result and gives a null colour, so
    // callers that need the colour check it themselves.
    if (absorption != nullptr && absorption->GetParameter("m_rColor") != nullptr) {
      EXPECT_TRUE(absorption->GetParameter("m_rColor")->Get(colour));
    }
    return {absorption, colour};
  }
  OlderRendererContent m_glass{L"palvio-glass"};
};

TEST_F(GlassMaterial, DielectricInputsAreFixedAndReflectionFollowsItsSwitch) {
  for (const bool reflect : {true, false}) {
    // A new content is used instead of the shared one, because the shared one switches absorption
    // on and this test expects the null absorption of an unset switch.
    OlderRendererContent content(L"palvio-glass");
    content.Set(L"basicrefl-enable-on", CUlMpxVariant(reflect));
    // Fresnel is always set opposite to reflection, so an input wired to the wrong switch fails in
    // both passes.
    content.Set(L"basicrefl-fresnel-on", CUlMpxVariant(!reflect));
    content.Set(L"basicrefl-ior", CUlMpxVariant(1.33));
    auto material = Make(content);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    const std::string name = reflect ? "reflecting" : "not reflecting";
    EXPECT_EQ(tree.at(""), "SurfaceAssemblyDielectric") << name;
    EXPECT_EQ(IntAt(tree, "m_iDoReflect"), reflect ? 1 : 0) << name;
    EXPECT_EQ(material->IsReflective(), reflect) << name;
    EXPECT_EQ(IntAt(tree, "m_iDoFresnelReflect"), reflect ? 0 : 1) << name;
    EXPECT_NEAR(FloatAt(tree, "m_fFresnelIOR"), 1.33f, 1e-6) << name;
    // Refraction is on whatever the content's refraction fields say.
    EXPECT_EQ(IntAt(tree, "m_iDoRefract"), 1) << name;
    EXPECT_TRUE(material->IsRefractive()) << name;
    EXPECT_EQ(IntAt(tree, "m_iDoBackfaceReflect"), 0) << name;
    EXPECT_EQ(tree.at("m_rReflectColor"), "TextureWhite") << name;
    EXPECT_EQ(tree.at("m_rRefractColor"), "TextureWhite") << name;
    EXPECT_EQ(IntAt(tree, "m_iDoAbsorption"), 0) << name;
    EXPECT_EQ(tree.at("m_rAbsorptionFunc"), "AbsorptionNull") << name;
  }
  EXPECT_EQ(ErrorsWith("Unknown shader parameter"), 0);
}

TEST_F(GlassMaterial, AbsorptionDistancesAreLimitedAndTheScaleStaysFinite) {
  // The start is raised to at least 0 and the end lowered to at most 100; the scale is then 1 /
  // (end - start). So 20 to 60 gives 1/40 = 0.025, and 0 to 250 gives 1/100 = 0.01. The start has
  // no upper limit: 150 to 300 becomes 150 to 100, hence 1/-50 = -0.02. When the difference is
  // nearly zero the scale stops at one million and keeps its sign, so -1e-9 gives -1e6, and
  // exactly equal limits count as positive.
  const struct {
    const char* name;
    double start, end;
    float tStart, tScale;
  } cases[] = {
      {"20 to 60", 20.0, 60.0, 20.0f, 0.025f},
      {"end beyond 100", 0.0, 250.0, 0.0f, 0.01f},
      {"negative start", -5.0, 50.0, 0.0f, 0.02f},
      {"equal limits", 30.0, 30.0, 30.0f, 1e6f},
      {"reversed limits", 70.0, 40.0, 70.0f, -1.0f / 30.0f},
      {"nearly equal, reversed", 30.0, 30.0 - 1e-9, 30.0f, -1e6f},
      {"both beyond 100", 150.0, 300.0, 150.0f, -0.02f},
  };
  for (const auto& c : cases) {
    m_glass.Set(L"refraction-start", CUlMpxVariant(c.start));
    m_glass.Set(L"refraction-end", CUlMpxVariant(c.end));
    // Three different values, so swapped channels would show in the absorptivity vector.
    m_glass.Set(L"refraction-red", CUlMpxVariant(0.5));
    m_glass.Set(L"refraction-green", CUlMpxVariant(1.5));
    m_glass.Set(L"refraction-blue", CUlMpxVariant(2.0));
    auto material = Make(m_glass);
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(IntAt(tree, "m_iDoAbsorption"), 1) << c.name;
    EXPECT_EQ(tree.at("m_rAbsorptionFunc"), "AbsorptionLinearRGB") << c.name;
    EXPECT_NEAR(FloatAt(tree, "m_rAbsorptionFunc.m_fTStart"), c.tStart, 1e-6) << c.name;
    // The tolerance is relative because the scales run from 0.01 to a million: 0.025 may be off by
    // 2.5e-7, while 1e6 may be off by 10.
    EXPECT_NEAR(FloatAt(tree, "m_rAbsorptionFunc.m_fTScale"), c.tScale, std::abs(c.tScale) * 1e-5) << c.name;
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rAbsorptionFunc.m_vAbsorptivity")), (std::vector<float>{0.5f, 1.5f, 2.0f}),
                       c.name);
    EXPECT_EQ(tree.at("m_rAbsorptionFunc.m_rColor"), "TextureConstantColor4") << c.name;
    // The content's colour gives the first three components and the fourth is 1.
    EXPECT_FLOATS_NEAR(FloatsOf(tree.at("m_rAbsorptionFunc.m_rColor.m_vColor")),
                       (std::vector<float>{0.2f, 0.4f, 0.6f, 1.0f}), c.name);
  }
}

// In the units of the scene's own document, whichever document is active.
TEST_F(GlassMaterial, AbsorptionDistancesAreLengthsInTheScenesDocumentsUnits) {
  // The two documents use different units, so the expected numbers tell which one was used: in
  // centimetres the start is 5, in metres it would be 0.05.
  const CTolvekOtherDocumentActive documents(Server(), UL_centimeters, UL_meters);
  CUlMpxVariant start, end;
  // Each limit carries its own unit and must be converted separately before the two are
  // subtracted. 50 mm is 5 cm and 0.25 m is 25 cm, so the scale is 1/20 = 0.05.
  start.SetAsModelFloat(50.0, UL_millimeters);
  end.SetAsModelFloat(0.25, UL_meters);
  m_glass.Set(L"refraction-start", start);
  m_glass.Set(L"refraction-end", end);
  // The material is a temporary that is gone after this statement; the checks below read only the
  // dumped copy.
  const ShaderTree tree = DumpShaderTree(Make(m_glass)->GetSurfaceShader());
  // 5 cm to 25 cm.
  EXPECT_NEAR(FloatAt(tree, "m_rAbsorptionFunc.m_fTStart"), 5.0f, 1e-5);
  EXPECT_NEAR(FloatAt(tree, "m_rAbsorptionFunc.m_fTScale"), 0.05f, 1e-7);
}

TEST_F(GlassMaterial, ChangingTheTypeRebuildsTheAbsorptionAndAnEqualUpdateKeepsIt) {
  m_glass.Set(L"refraction-absorption-type", CUlMpxVariant(L"exponential"));
  auto material = Make(m_glass);
  const auto [exponential, exponentialColour] = Absorption(*material);
  ASSERT_NE(exponential, nullptr);
  EXPECT_EQ(exponential->GetClassName(), "AbsorptionExponentialRGB");
  ASSERT_NE(exponentialColour, nullptr);
  // Counts the shaders with one coloured absorption in place. Every later state with such an
  // absorption must come back to exactly this number.
  const int live = LiveShaders();

  m_glass.Set(L"refraction-absorption-type", CUlMpxVariant(L"linear"));
  ASSERT_TRUE(material->Update(m_glass));
  const auto [linear, linearColour] = Absorption(*material);
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(linear->GetClassName(), "AbsorptionLinearRGB");
  ASSERT_NE(linearColour, nullptr);
  // The old shader went back with its colour: no more shaders than before.
  EXPECT_EQ(LiveShaders(), live);

  // Another value, same type: both shaders stay.
  m_glass.Set(L"refraction-red", CUlMpxVariant(0.25));
  ASSERT_TRUE(material->Update(m_glass));
  // The pair comparison covers the absorption and its colour at once, so rebuilding either of them
  // fails.
  EXPECT_EQ(Absorption(*material), std::make_pair(linear, linearColour));
  EXPECT_EQ(LiveShaders(), live);

  // Switched off, a null absorption whatever the type says; on again, a new one.
  m_glass.Set(L"refraction-ac-enable-on", CUlMpxVariant(false));
  ASSERT_TRUE(material->Update(m_glass));
  EXPECT_EQ(Absorption(*material).first->GetClassName(), "AbsorptionNull");
  // The null absorption has to leave fewer shaders alive, which shows that the linear shader and
  // its colour were not merely disconnected and kept.
  EXPECT_LT(LiveShaders(), live);
  m_glass.Set(L"refraction-ac-enable-on", CUlMpxVariant(true));
  ASSERT_TRUE(material->Update(m_glass));
  EXPECT_EQ(Absorption(*material).first->GetClassName(), "AbsorptionLinearRGB");
  // Only the class and the count are checked here, not the pointer: this is a newly made shader,
  // and its address says nothing.
  EXPECT_EQ(LiveShaders(), live);
}

TEST_F(GlassMaterial, AnUnknownTypeFailsTheUpdateAndChangesNothing) {
  auto material = Make(m_glass);
  const auto before = Absorption(*material);
  // Type names are matched with their case, so "Linear" is unknown although "linear" is valid.
  m_glass.Set(L"refraction-absorption-type", CUlMpxVariant(L"Linear"));
  EXPECT_FALSE(material->Update(m_glass));
  // The same two shaders must still be connected, so the type has to be rejected before the
  // existing absorption is released.
  EXPECT_EQ(Absorption(*material), before);
  // The other inputs were still set.
  EXPECT_EQ(material->GetCRC(), m_glass.RenderCRC());
}

TEST_F(GlassMaterial, TheColourTextureCountsOnlyWithItsSubNodeSwitch) {
  // The texture is added with its own "texture-on" requirement set, yet the first step expects a
  // plain colour: that requirement alone is not enough.
  m_glass.AddTexture(L"refraction-absorb-color");
  // This amount is a fraction and reaches the blend shader unchanged as 0.7, unlike
  // "texture-amount", which is a percentage.
  m_glass.Set(L"refraction-absorb-color-subnode-amount", CUlMpxVariant(0.7));
  const struct {
    const char* name;
    bool on;
    const char* colour;
  } steps[] = {{"off", false, "TextureConstantColor4"},
               {"on", true, "TolvekTextureConstantColorBlend_WithAlphaSupport"},
               {"on again", true, "TolvekTextureConstantColorBlend_WithAlphaSupport"},
               {"off again", false, "TextureConstantColor4"}};
  // One material goes through all the steps, so each expected colour is reached by an update from
  // the previous state and not by a new creation.
  auto material = Make(m_glass);
  // Minus one means that no count has been taken yet, since a real count cannot be negative.
  int liveWithTexture = -1;
  double blue = 0.0;
  for (const auto& step : steps) {
    m_glass.Set(L"refraction-absorb-color-subnode-on", CUlMpxVariant(step.on));
    blue += 0.25;  // a new render CRC every step
    m_glass.Set(L"refraction-blue", CUlMpxVariant(blue));
    ASSERT_TRUE(material->Update(m_glass)) << step.name;
    const ShaderTree tree = DumpShaderTree(material->GetSurfaceShader());
    EXPECT_EQ(tree.at("m_rAbsorptionFunc.m_rColor"), step.colour) << step.name;
    if (step.on) {
      EXPECT_NEAR(FloatAt(tree, "m_rAbsorptionFunc.m_rColor.m_fAmount"), 0.7f, 1e-6) << step.name;
      // Repeated updates reuse one texture translator.
      if (liveWithTexture < 0) liveWithTexture = LiveShaders();
      // The first step with the texture sets the reference and matches itself; the "on again" step
      // is the one that would reveal a second translator.
      EXPECT_EQ(LiveShaders(), liveWithTexture) << step.name;
    }
  }
}

}  // namespace
