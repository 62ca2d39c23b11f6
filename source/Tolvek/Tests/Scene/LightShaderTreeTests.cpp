// A host light as a tree of light shaders: the classes the older
// renderer's settings choose (with the warnings for values it does not
// know), the values filled into each shader, the document's switches, and
// that a light gives back every shader and integrator it made.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <Orvex/Matrix.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/IIntegrator.h>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "LightFixture.h"
#include "Scene/TolvekLightWrapper.h"

namespace {

using Row = CTolvekPelkLightData::Row;
using DocRow = CTolvekPelkDocumentData::Row;

// Each test builds light data with the fixture, changes a few rows, lets Make run Init on a fresh
// wrapper, and reads the result back as a shader tree, a map from input paths such as
// m_rLight.m_rShadow to a class name or printed value. Later changes go in through Update, which
// takes light data, or ApplyDocumentSettings, which takes none and follows the document's
// switches. Warnings, errors and the counts from Holdings are shared by all lights of a test, so
// tests that compare them clear the lines or take a reading first.
class LightShaderTree : public LightTest {
 protected:
  // A failed Init is recorded with the whole tree in its message, but the light is still returned,
  // so the calling test runs on and reports its own mismatches too. The caller owns the wrapper,
  // and where the pointer goes out of scope decides when its shaders are given back.
  std::unique_ptr<CTolvekLightWrapper> Make(const CTolvekPelkLightData& data) {
    auto light = std::make_unique<CTolvekLightWrapper>(&Server());
    EXPECT_TRUE(light->Init(data)) << ShaderTreeText(Tree(*light));
    return light;
  }
  static ShaderTree Tree(CTolvekLightWrapper& light) { return DumpShaderTree(light.GetLightInstanceShader()); }
  // The null test comes first in the condition, so a missing input fails the expectation instead
  // of being dereferenced. After a failure the caller still gets a matrix, but not one read from
  // the light.
  static Orvex::Matrix44f Matrix(CTolvekLightWrapper& light, const char* input) {
    Orvex::Matrix44f matrix;
    Orvex::Effects::IParameter* parameter = light.GetLightInstanceShader()->GetParameter(input);
    EXPECT_TRUE(parameter != nullptr && parameter->Get(matrix)) << input;
    return matrix;
  }
  static std::string IntegratorClass(const Orvex::Render::IIntegrator* integrator) {
    return integrator ? integrator->GetIntegratorShader()->GetClassName() : "none";
  }
};

// Point and parallel lights answer to the point light switch; area, linear and portal lights
// answer to the area light switch. Turning off the other kind first shows that it has no effect,
// and turning off the light's own kind then makes it inactive.
TEST_F(LightShaderTree, TheGeometryChoosesTheClassAndTheSwitchThatGovernsIt) {
  struct Case {
    const wchar_t* geometry;
    const char* className;
    DocRow kindSwitch;
  };
  const Case cases[] = {
      {L"point", "LightPoint", DocRow::kPointLights},
      {L"parallel", "LightDirect", DocRow::kPointLights},
      {L"area", "LightPlanarArea", DocRow::kAreaLights},
      {L"linear", "LightCylindricalCapped", DocRow::kAreaLights},
      {L"portal", "LightPortalRect", DocRow::kAreaLights},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    CTolvekPelkLightData data = LightData();
    Set(data, Row::kGeometry, c.geometry);
    auto light = Make(data);
    EXPECT_EQ(At(Tree(*light), "m_rLight"), c.className);
    EXPECT_TRUE(light->IsActive());
    // There are two kind switches, so the one that does not govern this case is simply the
    // opposite of kindSwitch. For "linear", governed by kAreaLights, it is kPointLights.
    const DocRow otherSwitch = c.kindSwitch == DocRow::kPointLights ? DocRow::kAreaLights : DocRow::kPointLights;
    Switch(otherSwitch, false);
    EXPECT_TRUE(light->ApplyDocumentSettings());
    EXPECT_TRUE(light->IsActive()) << "the other kind's switch governs it";
    Switch(c.kindSwitch, false);
    EXPECT_TRUE(light->ApplyDocumentSettings());
    EXPECT_FALSE(light->IsActive());
    // The switches belong to the document, not to this light. Both go back on because the next
    // case expects its new light to be active straight after Make.
    Switch(c.kindSwitch, true);
    Switch(otherSwitch, true);
  }
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(LightShaderTree, ADisabledLightStaysOffAndDirectIlluminationOffSwitchesEveryLightOff) {
  CTolvekPelkLightData enabledData = LightData();
  CTolvekPelkLightData disabledData = LightData();
  SetFlag(disabledData, Row::kEnabled, false);
  auto enabled = Make(enabledData);
  auto disabled = Make(disabledData);
  EXPECT_TRUE(enabled->IsActive());
  EXPECT_FALSE(disabled->IsActive());

  Switch(DocRow::kDirectOn, false);
  // No light data is passed again here, so each wrapper has to combine the document's switch with
  // the enabled flag it took in at Init. That remembered flag is what keeps the second light off
  // once the switch is back on.
  for (CTolvekLightWrapper* light : {enabled.get(), disabled.get()}) light->ApplyDocumentSettings();
  EXPECT_FALSE(enabled->IsActive());
  EXPECT_FALSE(disabled->IsActive());

  Switch(DocRow::kDirectOn, true);
  for (CTolvekLightWrapper* light : {enabled.get(), disabled.get()}) light->ApplyDocumentSettings();
  EXPECT_TRUE(enabled->IsActive());
  EXPECT_FALSE(disabled->IsActive()) << "direct illumination on does not wake a disabled light";
}

// Each case spoils one setting of an otherwise valid light and expects one warning with no error,
// and Init still succeeds. Five of the cases end in a null class; an unknown area shape ends in
// the rectangular integrator instead, so the light still has a shape to sample.
TEST_F(LightShaderTree, UnknownSettingsFallBackToNeutralClassesWithTheirWarnings) {
  struct Case {
    Row row;
    const wchar_t* value;
    const char* path;
    const char* className;
    const char* warning;
  };
  const Case cases[] = {
      {Row::kGeometry, L"spherical", "m_rLight", "LightNull", "Light: Unknown light geometry: spherical\n"},
      {Row::kDecayType, L"cubic", "m_rLight.m_rShaderDecay", "LightDecayNull", "Light: Unknown decay type: cubic\n"},
      {Row::kFocusType, L"oval", "m_rLight.m_rShaderFocus", "LightFocusNull", "Light: unknown focus shape: oval\n"},
      {Row::kShadowMode, L"smart", "m_rLight.m_rShadow", "ShadowNull", "Light: unknown shadow type: smart\n"},
      {Row::kRayShadowMode, L"fuzzy", "m_rLight.m_rShadow", "ShadowNull", "Light: Unsupported shadow type: fuzzy\n"},
      {Row::kAreaShape, L"hexagon", "m_rLight.m_rIntegrator", "IntegratorRect",
       "Light: unknown area shape: hexagon, Defaulting to Rectangular\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    CTolvekPelkLightData data = LightData(KV_Light::world_spot_light);
    // Decay has to be on for the "cubic" case to mean anything: with it off the class is
    // LightDecayNull whatever the type says, and no warning would be due.
    SetFlag(data, Row::kFeatureDecay, true);
    SetFlag(data, Row::kDecayOn, true);
    // This must come before the case's own value is set. The "smart" case writes the same row and
    // has to replace "custom", while the "fuzzy" case needs "custom" to stay so that the ray
    // shadow mode is looked at.
    Set(data, Row::kShadowMode, L"custom");
    // The area shape is checked through m_rLight.m_rIntegrator, an input the area light has, so
    // this case changes the geometry as well.
    if (c.row == Row::kAreaShape) Set(data, Row::kGeometry, L"area");
    Set(data, c.row, c.value);
    // The comparison below wants the complete list of warnings, so lines left by an earlier case
    // would break it.
    ClearLines();
    auto light = Make(data);
    EXPECT_EQ(At(Tree(*light), c.path), c.className);
    EXPECT_EQ(Warnings(), std::vector<std::string>{c.warning});
    EXPECT_TRUE(Errors().empty());
  }
}

// The focus class depends on the geometry as well as on the focus type: "rect-area" gives
// LightFocusRectArea on an area light but falls back to LightFocusCone on a point light, and
// "disc-area" does the same between a linear and a point light. The fallback is a supported choice
// and gives no warning.
TEST_F(LightShaderTree, FocusDecayAndShadowClassesFollowTheSettings) {
  struct Case {
    const wchar_t* geometry;
    Row row;
    const wchar_t* value;
    const char* path;
    const char* className;
  };
  const Case cases[] = {
      {L"point", Row::kFocusType, L"point", "m_rLight.m_rShaderFocus", "LightFocusCone"},
      {L"point", Row::kFocusType, L"cylindric", "m_rLight.m_rShaderFocus", "LightFocusCylinder"},
      {L"point", Row::kFocusType, L"rect-area", "m_rLight.m_rShaderFocus", "LightFocusCone"},
      {L"area", Row::kFocusType, L"rect-area", "m_rLight.m_rShaderFocus", "LightFocusRectArea"},
      {L"point", Row::kFocusType, L"disc-area", "m_rLight.m_rShaderFocus", "LightFocusCone"},
      {L"linear", Row::kFocusType, L"disc-area", "m_rLight.m_rShaderFocus", "LightFocusDiscArea"},
      {L"point", Row::kDecayType, L"inverse", "m_rLight.m_rShaderDecay", "LightDecayInverse"},
      {L"point", Row::kDecayType, L"inverse-square", "m_rLight.m_rShaderDecay", "LightDecayInvSquare"},
      {L"point", Row::kRayShadowMode, L"sharp", "m_rLight.m_rShadow", "ShadowSharp"},
      {L"point", Row::kRayShadowMode, L"soft-edge", "m_rLight.m_rShadow", "ShadowBlurred"},
      {L"point", Row::kRayShadowMode, L"rectangle-area", "m_rLight.m_rShadow", "ShadowAreaPlanar"},
      {L"point", Row::kShadowType, L"p2-shadow-maps", "m_rLight.m_rShadow", "ShadowSharp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " at " + c.path);
    CTolvekPelkLightData data = LightData(KV_Light::world_spot_light);
    Set(data, Row::kGeometry, c.geometry);
    // Both the feature flag and its on flag are set for decay and focus, because a feature that is
    // off takes its null class and would hide the class the case is about.
    for (Row on : {Row::kFeatureDecay, Row::kDecayOn, Row::kFeatureFocus, Row::kFocusOn}) SetFlag(data, on, true);
    Set(data, Row::kShadowMode, L"custom");
    // Applied last, so the case's value wins over anything set above it.
    Set(data, c.row, c.value);
    auto light = Make(data);
    EXPECT_EQ(At(Tree(*light), c.path), c.className);
  }
  // Switched off, each feature takes its null class.
  CTolvekPelkLightData data = LightData(KV_Light::world_spot_light);
  for (Row off : {Row::kDecayOn, Row::kFocusOn, Row::kShadowOn}) SetFlag(data, off, false);
  auto light = Make(data);
  const ShaderTree tree = Tree(*light);
  EXPECT_EQ(At(tree, "m_rLight.m_rShaderDecay"), "LightDecayNull");
  EXPECT_EQ(At(tree, "m_rLight.m_rShaderFocus"), "LightFocusNull");
  EXPECT_EQ(At(tree, "m_rLight.m_rShadow"), "ShadowNull");
  // The lines are not cleared anywhere in this test, so this covers the lights of the table as
  // well as the one with its features switched off.
  EXPECT_TRUE(Warnings().empty());
}

// Follows single values from the light data to the shader inputs. Numbers such as 0.25, 0.125 and
// 0.75 are exact in binary, so their printed text can be compared directly; the cosines are not
// and need a tolerance.
TEST_F(LightShaderTree, ASpotLightCarriesItsColourConeDecayAndShadowValues) {
  CTolvekPelkLightData data = LightData(KV_Light::world_spot_light);
  // The multiplier has no input of its own in the checks below. It arrives scaled into the colour,
  // so 2.5 shows up as 2.5 in all three channels.
  Set(data, Row::kMultiplier, 2.5);
  // Angles are in radians and measure the full cone, while the shader wants the cosine of the half
  // angle: 0.6 becomes cos(0.3), about 0.9553, and the falloff of 1.0 becomes cos(0.5), about
  // 0.8776. The wider falloff cone therefore has the smaller cosine.
  Set(data, Row::kHotspot, 0.6);
  Set(data, Row::kFalloff, 1.0);
  for (Row on : {Row::kFeatureDecay, Row::kDecayOn, Row::kDecayLimit}) SetFlag(data, on, true);
  Set(data, Row::kDecayStart, 3.0);
  Set(data, Row::kDecayScale, 0.25);
  Set(data, Row::kShadowBias, 0.125);
  Set(data, Row::kObjectShadowAmount, 0.75);
  auto light = Make(data);
  const ShaderTree tree = Tree(*light);
  EXPECT_EQ(At(tree, "m_rLight.m_vColor"), "(2.5, 2.5, 2.5)");
  // Half the full cone angles (the tree prints six digits).
  EXPECT_NEAR(std::stof(At(tree, "m_rLight.m_rShaderFocus.m_fHotspotCos")), std::cos(0.3f), 1e-5);
  EXPECT_NEAR(std::stof(At(tree, "m_rLight.m_rShaderFocus.m_fFalloffCos")), std::cos(0.5f), 1e-5);
  EXPECT_EQ(At(tree, "m_rLight.m_rShaderDecay.m_fStart"), "3");
  EXPECT_EQ(At(tree, "m_rLight.m_rShaderDecay.m_fScale"), "0.25");
  EXPECT_EQ(At(tree, "m_rLight.m_rShadow"), "ShadowSharp");
  EXPECT_EQ(At(tree, "m_rLight.m_rShadow.m_fBias"), "0.125");
  EXPECT_EQ(At(tree, "m_rLight.m_rShadow.m_fIntensity"), "0.75");
  EXPECT_EQ(At(tree, "m_rLight.m_rShaderEmission"), "EmissionNull");
  EXPECT_EQ(At(tree, "m_rLight.m_rTexture"), "TextureWhite");
  EXPECT_EQ(At(tree, "m_rLight.m_rProjectorMap"), "ProjectorMapNull");

  // Without the limit the decay starts at the light.
  SetFlag(data, Row::kDecayLimit, false);
  // The data still holds a decay start of 3; with the limit flag off the light must write 0 over
  // the 3 it put there earlier, not just leave the input alone.
  ASSERT_TRUE(light->Update(data));
  EXPECT_EQ(At(Tree(*light), "m_rLight.m_rShaderDecay.m_fStart"), "0");
}

// A length the older renderer stores with units is measured in the units of
// the scene's own document, whichever document is active while it renders.
TEST_F(LightShaderTree, ALengthIsInItsOwnDocumentsUnitsWhileAnotherIsActive) {
  // The scene's document is in millimetres and the active one in metres. The object stays in scope
  // to the end of the test, so Init runs while the wrong document is active.
  const CTolvekOtherDocumentActive documents(Server(), UL_millimeters, UL_meters);
  CTolvekPelkLightData data = LightData(KV_Light::world_spot_light);
  for (Row on : {Row::kFeatureDecay, Row::kDecayOn, Row::kDecayLimit}) SetFlag(data, on, true);
  // 0.25 m is 250 mm in the scene's document. Measured against the active document it would come
  // out as 0.25, so the expected text tells the two apart.
  data.Value(Row::kDecayStart).SetAsModelFloat(0.25, UL_meters);
  auto light = Make(data);
  EXPECT_EQ(At(Tree(*light), "m_rLight.m_rShaderDecay.m_fStart"), "250");
}

// A rectangle halves both scales: 3 and 5 become 1.5 and 2.5. A disc takes the X scale as its
// radius, so both halves are 3 and the Y scale of 5 has no influence. Unequal scales are used so
// that a swapped or wrongly shared axis shows.
TEST_F(LightShaderTree, AreaShadowsTakeTheirSizeAndIntegratorFromTheShape) {
  struct Case {
    const wchar_t* mode;
    const char* widthHalf;
    const char* heightHalf;
    const char* integrator;
  };
  const Case cases[] = {
      {L"disc-area", "3", "3", "IntegratorDisc"},
      {L"rectangle-area", "1.5", "2.5", "IntegratorRect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.integrator);
    CTolvekPelkLightData data = LightData();
    Set(data, Row::kShadowMode, L"custom");
    Set(data, Row::kRayShadowMode, c.mode);
    Set(data, Row::kAreaScaleX, 3.0);
    Set(data, Row::kAreaScaleY, 5.0);
    auto light = Make(data);
    const ShaderTree tree = Tree(*light);
    EXPECT_EQ(At(tree, "m_rLight.m_rShadow"), "ShadowAreaPlanar");
    EXPECT_EQ(At(tree, "m_rLight.m_rShadow.m_fWidthHalf"), c.widthHalf);
    EXPECT_EQ(At(tree, "m_rLight.m_rShadow.m_fHeightHalf"), c.heightHalf);
    EXPECT_EQ(At(tree, "m_rLight.m_rShadow.m_rIntegrator"), c.integrator);
  }
}

// The length of 4 gives the half width of 2 and the width of 2 gives the half height of 1, so the
// light's long side lies along the shader's width. A portal holds an inner LightPlanarArea, and
// its size, integrator and shadow are therefore looked up one level deeper.
TEST_F(LightShaderTree, AreaLightsSizeTheirShapeAndSampleThroughExistingIntegrators) {
  struct Case {
    const wchar_t* geometry;
    const wchar_t* shape;
    std::vector<std::pair<std::string, std::string>> values;
  };
  // The light is 2 wide and 4 long; 37 samples per shade.
  const Case cases[] = {
      {L"area", L"rectangle",
       {{"m_rLight.m_fWidthHalf", "2"}, {"m_rLight.m_fHeightHalf", "1"}, {"m_rLight.m_rIntegrator", "IntegratorRect"},
        {"m_rLight.m_iMaxSamplesPerShade", "37"}}},
      {L"area", L"disc", {{"m_rLight.m_fWidthHalf", "1"}, {"m_rLight.m_rIntegrator", "IntegratorDisc"}}},
      {L"linear", L"rectangle",
       {{"m_rLight.m_fRadius", "2"}, {"m_rLight.m_fLengthHalf", "2"}, {"m_rLight.m_rRectIntegrator", "IntegratorRect"},
        {"m_rLight.m_rDiskIntegrator", "IntegratorDisc"}, {"m_rLight.m_iMaxSamplesPerShade", "37"}}},
      {L"portal", L"rectangle",
       {{"m_rLight.m_rAreaLight", "LightPlanarArea"}, {"m_rLight.m_rAreaLight.m_fWidthHalf", "2"},
        {"m_rLight.m_rAreaLight.m_rIntegrator", "IntegratorRect"}, {"m_rLight.m_rAreaLight.m_rShadow", "ShadowSharp"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CQFTString(c.geometry).AsMBCSString());
    CTolvekPelkLightData data = LightData(KV_Light::world_rectangular_light);
    Set(data, Row::kGeometry, c.geometry);
    Set(data, Row::kAreaShape, c.shape);
    // The minimum sample row of the light data is what fills m_iMaxSamplesPerShade, and the same
    // number is expected again as the integrator budget below.
    data.Value(Row::kAreaMinSamples).SetValue(37);
    ClearLines();
    auto light = Make(data);
    const ShaderTree tree = Tree(*light);
    // A case lists just the paths its class is checked for, so the disc leaves out its height and
    // sample count.
    for (const auto& [path, value] : c.values) EXPECT_EQ(At(tree, path), value) << path;
    // The class's integrators exist before its samples are asked for, and
    // the request reaches them.
    EXPECT_FALSE(Contains(Warnings(), "Unregistered integrator")) << ::testing::PrintToString(Warnings());
    // The budget and its owner are read from the concrete manager class, so the interface pointer
    // is cast down and checked before use.
    auto* integrators = dynamic_cast<Orvex::Render::MgrIntegrators*>(Session()->GetMgrIntegrators());
    ASSERT_NE(integrators, nullptr);
    // The total is 37 for the linear light too, although it has both a rectangular and a disc
    // integrator. The light of one pass is destroyed before the next begins, so every case starts
    // without the previous light.
    EXPECT_EQ(integrators->GetTotalSampleBudget(), 37);
    EXPECT_NE(integrators->GetBudgetOwner().find("light integrator"), std::string::npos)
        << integrators->GetBudgetOwner();
  }
}

// Entries 1 and 2 of Holdings are compared with a reading taken before any light exists: entry 1
// goes with the rectangular integrator and entry 2 with the disc one. A point light moves neither,
// and its accessors answer null, so callers have to check them.
TEST_F(LightShaderTree, OnlyTheIntegratorsAClassAsksForAreAcquired) {
  const std::vector<int> before = Holdings();
  CTolvekPelkLightData data = LightData();
  auto point = Make(data);
  EXPECT_EQ(Holdings()[1], before[1]);
  EXPECT_EQ(Holdings()[2], before[2]);
  EXPECT_EQ(point->RectangularIntegrator(), nullptr);
  EXPECT_EQ(point->DiskIntegrator(), nullptr);

  Set(data, Row::kGeometry, L"area");
  // Changing the geometry of an existing light must fetch the integrator at that moment; the area
  // light asks for the rectangular one and leaves the disc count as it was.
  ASSERT_TRUE(point->Update(data));
  EXPECT_EQ(Holdings()[1], before[1] + 1);
  EXPECT_EQ(Holdings()[2], before[2]);
  ASSERT_NE(point->RectangularIntegrator(), nullptr);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix and leaves the rest of the name open.
  EXPECT_EQ(point->RectangularIntegrator()->GetName().rfind("Rectangular light integrator", 0), 0u);
}

TEST_F(LightShaderTree, PointAndAreaLightsSitAtTheHostLightInItsDirection) {
  // The rectangular light's host position is a corner, while the shader's origin is its centre:
  // (1, 2, 3) plus half the length, 2 along x, and half the width, 1 along y, gives (3, 3, 3). A
  // point light stays at its own position.
  struct Case {
    KV_Light::Style style;
    Orvex::Vector3f origin;  // where the light's own origin lands
    Orvex::Vector3f xAxis;   // the light's x axis in the world (area lights: along the length)
  };
  // The host light sits at (1, 2, 3) looking down z, 2 wide along y and 4
  // long along x.
  const Case cases[] = {
      {KV_Light::world_point_light, {1, 2, 3}, {0, 0, 0}},
      {KV_Light::world_rectangular_light, {3, 3, 3}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    auto light = Make(LightData(c.style));
    const Orvex::Matrix34f toWorld(Matrix(*light, "m_mLightToWorld"));
    const Orvex::Matrix34f toLight(Matrix(*light, "m_mWorldToLight"));
    const Orvex::Vector3f origin = toWorld.TransformPoint(Orvex::Vector3f(0, 0, 0));
    // In its own space the light shines along -z. Transforming that as a vector leaves out the
    // translation and shows whether the matrix also scales the direction.
    const Orvex::Vector3f forward = toWorld.TransformVector(Orvex::Vector3f(0, 0, -1));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(origin[i], c.origin[i], 1e-5) << i;
    EXPECT_NEAR(forward.x, 0, 1e-5);
    EXPECT_NEAR(forward.y, 0, 1e-5);
    EXPECT_NEAR(forward.z, -1, 1e-5) << "it shines along the unit direction";
    // A zero axis marks a case whose x axis is not checked, as for the point light.
    if (c.xAxis.Length() > 0) {
      const Orvex::Vector3f x = toWorld.TransformVector(Orvex::Vector3f(1, 0, 0));
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], c.xAxis[i], 1e-5) << i;
    }
    // Sending a point to the world and back shows that the two matrices are inverses. Its three
    // coordinates all differ, so swapped axes would show, and the tolerance is wider because two
    // transforms add up their rounding.
    const Orvex::Vector3f back = toLight.TransformPoint(toWorld.TransformPoint(Orvex::Vector3f(0.5f, -2, 7)));
    EXPECT_NEAR(back.x, 0.5f, 1e-4);
    EXPECT_NEAR(back.y, -2, 1e-4);
    EXPECT_NEAR(back.z, 7, 1e-4);
  }
}

TEST_F(LightShaderTree, DataOfAnotherLightChangesNothing) {
  CTolvekPelkLightData data = LightData(KV_Light::world_spot_light);
  auto light = Make(data);
  const ShaderTree before = Tree(*light);
  CTolvekPelkLightData other = LightData(KV_Light::world_rectangular_light);
  // The second data set has another uuid as well as another style. The update has to refuse it
  // before writing anything, which the comparison of whole trees confirms.
  EXPECT_FALSE(light->Update(other));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Trying to update a light with mismatching uuid\n"});
  EXPECT_EQ(Tree(*light), before);
}

// Compares shader pointers and not just class names. The light's own shadow shader has to stay
// alive while it is out of the input, because switching shadows on must put back the same object,
// not a new one of the same class.
TEST_F(LightShaderTree, DocumentShadowsOffSwapInTheShadowsOffShaderAndBackAgain) {
  CTolvekPelkLightData data = LightData();
  auto light = Make(data);
  Orvex::Effects::IShader* geometry = nullptr;
  ASSERT_TRUE(light->GetLightInstanceShader()->GetParameter("m_rLight")->Get(geometry));
  Orvex::Effects::IShader* own = nullptr;
  ASSERT_TRUE(geometry->GetParameter("m_rShadow")->Get(own));
  ASSERT_EQ(own->GetClassName(), "ShadowSharp");

  Switch(DocRow::kShadows, false);
  ASSERT_TRUE(light->ApplyDocumentSettings());
  Orvex::Effects::IShader* off = nullptr;
  ASSERT_TRUE(geometry->GetParameter("m_rShadow")->Get(off));
  EXPECT_EQ(off->GetClassName(), "ShadowNull");
  // A different object, so the light's own shader was exchanged and not altered in place.
  EXPECT_NE(off, own);

  Switch(DocRow::kShadows, true);
  ASSERT_TRUE(light->ApplyDocumentSettings());
  Orvex::Effects::IShader* again = nullptr;
  ASSERT_TRUE(geometry->GetParameter("m_rShadow")->Get(again));
  EXPECT_EQ(again, own);
}

TEST_F(LightShaderTree, ANullGeometryIsLeftOutOfTheShadowStepButFollowsTheSwitches) {
  CTolvekPelkLightData data = LightData();
  Set(data, Row::kGeometry, L"");
  auto light = Make(data);
  const ShaderTree before = Tree(*light);
  ASSERT_EQ(At(before, "m_rLight"), "LightNull");
  Switch(DocRow::kShadows, false);
  // Having no geometry to give a shadow to is not a failure: the call answers true and the tree
  // stays the same.
  EXPECT_TRUE(light->ApplyDocumentSettings());
  EXPECT_EQ(Tree(*light), before);
  EXPECT_TRUE(light->IsActive()) << "before any geometry no kind switch applies";
  // The direct illumination switch applies to every light whatever its geometry, so it turns off
  // even this one.
  Switch(DocRow::kDirectOn, false);
  EXPECT_TRUE(light->ApplyDocumentSettings());
  EXPECT_FALSE(light->IsActive());
}

// The shadow is set to "soft-edge", which is not the class a spot light gets by default, so the
// update has to recognise the class already in place. Equal counts and an equal tree together show
// that nothing was added or lost.
TEST_F(LightShaderTree, AnUpdateWithUnchangedSettingsMakesNoShader) {
  CTolvekPelkLightData data = LightData(KV_Light::world_spot_light);
  Set(data, Row::kShadowMode, L"custom");
  Set(data, Row::kRayShadowMode, L"soft-edge");
  auto light = Make(data);
  const ShaderTree tree = Tree(*light);
  const std::vector<int> before = Holdings();
  ASSERT_TRUE(light->Update(data));
  EXPECT_EQ(Holdings(), before);
  EXPECT_EQ(Tree(*light), tree);
}

TEST_F(LightShaderTree, DestroyingEveryKindOfLightGivesBackItsShadersAndIntegrators) {
  const std::vector<int> before = Holdings();
  std::vector<std::unique_ptr<CTolvekLightWrapper>> lights;
  // Six geometries with two shadow modes make twelve lights that are all alive together, among
  // them one geometry the light does not know.
  for (const wchar_t* geometry : {L"point", L"parallel", L"area", L"linear", L"portal", L"unknown"}) {
    for (const wchar_t* shadow : {L"soft-edge", L"disc-area"}) {
      CTolvekPelkLightData data = LightData(KV_Light::world_spot_light);
      Set(data, Row::kGeometry, geometry);
      Set(data, Row::kAreaShape, L"disc");
      Set(data, Row::kShadowMode, L"custom");
      Set(data, Row::kRayShadowMode, shadow);
      lights.push_back(Make(data));
      // A class switch on the way gives back what it replaced.
      Set(data, Row::kRayShadowMode, L"rectangle-area");
      Set(data, Row::kAreaShape, L"rectangle");
      lights.back()->Update(data);
    }
  }
  // With shadows off the lights are destroyed while the shadows-off shader sits in their inputs,
  // so they must give back their own shadow shader as well as the one in use.
  Switch(DocRow::kShadows, false);
  for (auto& light : lights) light->ApplyDocumentSettings();
  // Guards the last check: if the lights held nothing, the counts would match at the end without
  // proving that anything was returned.
  EXPECT_NE(Holdings(), before);
  lights.clear();
  EXPECT_EQ(Holdings(), before);
}

// A light whose decay visit fails while a flag is set, as a decay class
// with an input the light does not know would.
class FailingDecayLight : public CTolvekLightWrapper {
 public:
  using CTolvekLightWrapper::CTolvekLightWrapper;
  // Passing a name the base class does not know makes the base class itself report the error and
  // answer false, so its real failure path is run. Other inputs go through unchanged.
  bool VisitDecayParameter(const std::string& name, Orvex::Effects::IParameter* parameter) override {
    if (failing && name == "m_fLimit") return CTolvekLightWrapper::VisitDecayParameter("m_fLimitUnknown", parameter);
    return CTolvekLightWrapper::VisitDecayParameter(name, parameter);
  }
  // Off at first, so that Init succeeds and the failure can be timed to a later Update.
  bool failing = false;
};

// The light lives in an inner block so that it is destroyed before the final count, which then
// shows that the failed update leaked nothing.
TEST_F(LightShaderTree, AnUnknownInputFailsTheUpdateAndTheNewClassStaysInItsInput) {
  const std::vector<int> before = Holdings();
  {
    CTolvekPelkLightData data = LightData();
    for (Row on : {Row::kFeatureDecay, Row::kDecayOn}) SetFlag(data, on, true);
    FailingDecayLight light(&Server());
    ASSERT_TRUE(light.Init(data));
    ASSERT_EQ(At(DumpShaderTree(light.GetLightInstanceShader()), "m_rLight.m_rShaderDecay"), "LightDecayInverse");

    light.failing = true;
    // Changing the type from inverse to inverse-square makes the light create a new decay shader,
    // and visiting that shader's inputs is where the failure strikes.
    Set(data, Row::kDecayType, L"inverse-square");
    EXPECT_FALSE(light.Update(data));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Light: unknown decay shader parameter: m_fLimitUnknown\n"});
    // The replacement is held by the input; the replaced shader is gone.
    EXPECT_EQ(At(DumpShaderTree(light.GetLightInstanceShader()), "m_rLight.m_rShaderDecay"), "LightDecayInvSquare");

    light.failing = false;
    // The same data goes through once the visit works again, so a failed update does not leave the
    // light unusable.
    EXPECT_TRUE(light.Update(data));
  }
  EXPECT_EQ(Holdings(), before);
}

// The light data is a temporary that is gone once Make returns, so a visitor called now has
// nothing to fill an input from. The names are ones the light knows during an update, and the
// empty error list shows that false here is not the unknown parameter failure.
TEST_F(LightShaderTree, VisitorsOutsideAnUpdateAnswerFalse) {
  auto light = Make(LightData());
  Orvex::Effects::IParameter* input = light->GetLightInstanceShader()->GetParameter("m_rLight");
  ASSERT_NE(input, nullptr);
  EXPECT_FALSE(light->VisitInstanceParameter("m_rLight", input));
  EXPECT_FALSE(light->VisitLightParameter("m_vColor", input));
  EXPECT_FALSE(light->VisitShadowParameter("m_fBias", input));
  EXPECT_FALSE(light->VisitFocusParameter("m_fHotspotCos", input));
  EXPECT_FALSE(light->VisitDecayParameter("m_fScale", input));
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
