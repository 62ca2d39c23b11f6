// The older renderer's light settings: defaults derived from the light, the
// reading order, the sun's prefixed keys and the dragged light.

#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/UlvaneObject.h>

#include "Base/TolvekPlugInInfo.h"

#include "Base/OlderRendererFixture.h"
#include "Scene/TolvekPelkLightData.h"

namespace {

using Data = CTolvekPelkLightData;

double Length(const KV_3dVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The sizes are vectors, and their lengths are what the settings hold: the width is 2 and the
// length is 5, from (3, 0, 4). A shadow intensity of 0 stands for a light without shadows.
KV_Light RedRectangle() {
  KV_Light light;
  light.m_style = KV_Light::world_rectangular_light;
  light.m_diffuse = KV_Color(255, 0, 0);
  light.m_intensity = 0.5;
  light.m_shadow_intensity = 0.0;
  light.m_width = KV_3dVector(0, 2, 0);
  light.m_length = KV_3dVector(3, 0, 4);
  return light;
}

class PelkLightDataTest : public OlderRendererTest {};

// Each setting is derived from the light: its intensity becomes the multiplier, its shadow
// intensity the shadow amount and, being 0, both shadow switches off. The sun colour setting stays
// null for an ordinary light.
TEST_F(PelkLightDataTest, WithoutTheOlderRendererARedRectangleGivesItsOwnSettings) {
  CUlvaneLight hostLight(RedRectangle());
  Data data;
  data.Read(hostLight);
  EXPECT_TRUE(data.Value(Data::kColor) == CUlMpxVariant(CUlMpxColor(1, 0, 0)));
  EXPECT_DOUBLE_EQ(data.Value(Data::kMultiplier).AsDouble(), 0.5);
  EXPECT_EQ(data.Value(Data::kGeometry).AsString(), L"area");
  EXPECT_FALSE(data.Value(Data::kFeatureShadow).AsBool());
  EXPECT_FALSE(data.Value(Data::kShadowOn).AsBool());
  EXPECT_DOUBLE_EQ(data.Value(Data::kObjectShadowAmount).AsDouble(), 0.0);
  EXPECT_NEAR(data.Value(Data::kAreaWidth).AsModelFloat(doc), Length(RedRectangle().m_width), 1e-9);
  EXPECT_NEAR(data.Value(Data::kAreaLength).AsModelFloat(doc), Length(RedRectangle().m_length), 1e-9);
  EXPECT_TRUE(data.Value(Data::kUseSunColor).IsNull());
}

TEST(PelkLightDataDefaults, SpotConeInRadiansOfTheFullCone) {
  KV_Light spot;
  spot.m_style = KV_Light::world_spot_light;
  ASSERT_TRUE(spot.SetSpotAngleRadians(0.5));
  spot.SetHotSpot(0.8);
  Data data;
  data.SetFromLight(spot);
  // The light stores half the cone's angle, so 0.5 radians gives a falloff of 1.0.
  EXPECT_FLOAT_EQ(data.Value(Data::kFalloff).AsFloat(), 1.0f);
  EXPECT_NEAR(data.Value(Data::kHotspot).AsDouble(), 0.8, 1e-6);
  EXPECT_EQ(data.Value(Data::kFocusOn).AsInteger(), 1);
  EXPECT_EQ(data.Value(Data::kGeometry).AsString(), L"point");
}

TEST(PelkLightDataKeys, ReadingOrderAndSunKeys) {
  Data data;
  // The four ray shadow rows are read in another order than they are numbered: the first position
  // gives transparency and the last gives the mode. The loop counts up from kRayShadowMode, so
  // these rows have to stay consecutive, with the mode first.
  const Data::Row rayShadowOrder[] = {Data::kRayShadowTransparency, Data::kRayShadowBlur, Data::kRayShadowBias,
                                      Data::kRayShadowMode};
  for (int i = 0; i < 4; ++i)
    EXPECT_STREQ(data.KeyInReadingOrder(Data::kRayShadowMode + i), Data::LightKey(rayShadowOrder[i])) << i;
  // A row outside that group keeps its own place.
  EXPECT_STREQ(data.KeyInReadingOrder(Data::kAreaScaleX), Data::LightKey(Data::kAreaScaleX));

  KV_Light light;
  light.m_diffuse = KV_Color(10, 20, 30);
  CTolvekPelkSunLightData sun;
  // The sun uses the light's keys behind a prefix. Both sides are made strings so that their text
  // is compared, not their addresses.
  EXPECT_EQ(std::wstring(sun.Key(Data::kColor)), std::wstring(L"sun-settings/") + Data::LightKey(Data::kColor));
  sun.SetFromLight(light);
  EXPECT_TRUE(sun.Value(Data::kColor) == CUlMpxVariant(CUlMpxColor(light.m_diffuse)));
  // Preset to 4 to show that a key without a slash leaves the caller's value unchanged.
  CUlMpxVariant none(4);
  sun.GetDefault(L"no-slash", none);
  EXPECT_EQ(none.AsInteger(), 4);
  // A copy has to keep the prefixed keys as well as the values.
  CTolvekPelkSunLightData copy(sun);
  EXPECT_STREQ(copy.Key(Data::kColor), sun.Key(Data::kColor));
  EXPECT_TRUE(copy == sun);
}

// The stand-in's stored settings count only while the older renderer is the
// document's engine; otherwise the snapshot equals the light's defaults.
TEST_F(PelkLightDataTest, StoredSettingsCountOnlyWhileTheOlderRendererIsCurrent) {
  LoadOlderRenderer();
  CUlvaneLight* light = doc->AddLight(RedRectangle());
  ASSERT_NE(light, nullptr);
  SetObjectValue(*light, Data::LightKey(Data::kMultiplier), L"double:2.5");
  SetObjectValue(*light, Data::LightKey(Data::kShadowMode), L"string:soft");
  // Written out in full instead of taken from LightKey, so the row's key is checked against the
  // literal text as well.
  SetObjectValue(*light, L"PALVIO-DATA/p2-light/decay/on", L"bool:1");
  CTolvekPelkLink link;
  ASSERT_TRUE(link.IsBound());
  Data defaults;
  // Taken from the light alone, these are what a read has to equal when the stored settings don't
  // count.
  defaults.SetFromLight(light->Light());

  UseEngine(TolvekPlugInUuid());
  Data other;
  other.Read(*light, link);
  EXPECT_TRUE(other == defaults);

  // With the engine switched, the same link now delivers the three stored values, while a row that
  // was not stored keeps the light's default.
  UseEngine(TolvekPalvio2EngineUuid());
  Data current;
  current.Read(*light, link);
  EXPECT_DOUBLE_EQ(current.Value(Data::kMultiplier).AsDouble(), 2.5);
  EXPECT_EQ(current.Value(Data::kShadowMode).AsString(), L"soft");
  EXPECT_TRUE(current.Value(Data::kDecayOn).AsBool());
  EXPECT_TRUE(current.Value(Data::kColor) == defaults.Value(Data::kColor));  // not stored
  EXPECT_TRUE(current != defaults);
}

// While a light is dragged its own cone (point focus) and size (area and
// linear lights) win over the stored ones; at rest the stored ones count.
struct DragCase {
  const char* name;
  KV_Light::Style style;
  const wchar_t* focusType;  // stored focus type, or null
  bool dragged;
  bool coneFromLight;
  bool sizeFromLight;
};
// GoogleTest finds this function through the argument's namespace and prints the case's name;
// without it a failure would show the struct's raw bytes.
void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }


// OlderRendererTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DraggedLightTest : public OlderRendererTest, public ::testing::WithParamInterface<DragCase> {};

// The light and the stored settings disagree on each value, so the result shows its source:
// falloff 1.0 against 0.2, hotspot 0.5 against 0.1, width 2 against 7 and length 5 against 9.
TEST_P(DraggedLightTest, TheDraggedLightsConeAndSizeWin) {
  const DragCase& c = GetParam();
  LoadOlderRenderer();
  UseEngine(TolvekPalvio2EngineUuid());
  KV_Light shape = RedRectangle();
  shape.m_style = c.style;
  ASSERT_TRUE(shape.SetSpotAngleRadians(0.5));
  shape.SetHotSpot(0.5);
  CUlvaneLight* light = doc->AddLight(shape);
  ASSERT_NE(light, nullptr);
  SetObjectValue(*light, Data::LightKey(Data::kFalloff), L"float:0.2");
  SetObjectValue(*light, Data::LightKey(Data::kHotspot), L"double:0.1");
  SetObjectValue(*light, Data::LightKey(Data::kAreaWidth), L"length:7");
  SetObjectValue(*light, Data::LightKey(Data::kAreaLength), L"length:9");
  // With null nothing is stored, and the expected results treat that as point focus.
  if (c.focusType) SetObjectValue(*light, Data::LightKey(Data::kFocusType), c.focusType);
  // This is what marks the light as dragged. It also moves the light that the data holds, which
  // the last check uses to tell both states apart.
  if (c.dragged) light->SetDynamicLightLocation(KV_3dPoint(5, 6, 7));

  CTolvekPelkLink link;
  Data data;
  data.Read(*light, link);
  EXPECT_FLOAT_EQ(data.Value(Data::kFalloff).AsFloat(), c.coneFromLight ? 1.0f : 0.2f);
  EXPECT_NEAR(data.Value(Data::kHotspot).AsDouble(), c.coneFromLight ? 0.5 : 0.1, 1e-6);
  EXPECT_NEAR(data.Value(Data::kAreaWidth).AsModelFloat(doc), c.sizeFromLight ? Length(shape.m_width) : 7.0, 1e-9);
  EXPECT_NEAR(data.Value(Data::kAreaLength).AsModelFloat(doc), c.sizeFromLight ? Length(shape.m_length) : 9.0, 1e-9);
  EXPECT_EQ(data.Light().m_location == KV_3dPoint(5, 6, 7), c.dragged);
}

// Cone and size are decided separately. A dragged spot keeps its stored size, and takes its own
// cone only with point focus, whose name is matched in any case. Dragged rectangle and linear
// lights take their own size but keep the stored cone, here with cylinder focus. At rest the
// stored values win throughout.
const DragCase kDragCases[] = {
    {"SpotAtRest", KV_Light::world_spot_light, nullptr, false, false, false},
    {"SpotDragged", KV_Light::world_spot_light, nullptr, true, true, false},
    {"SpotDraggedWithCylinderFocus", KV_Light::world_spot_light, L"string:cylinder", true, false, false},
    {"SpotDraggedWithPointFocusInCapitals", KV_Light::world_spot_light, L"string:POINT", true, true, false},
    {"RectangleAtRest", KV_Light::world_rectangular_light, L"string:cylinder", false, false, false},
    {"RectangleDragged", KV_Light::world_rectangular_light, L"string:cylinder", true, false, true},
    {"LinearDragged", KV_Light::world_linear_light, L"string:cylinder", true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Drags, DraggedLightTest, ::testing::ValuesIn(kDragCases),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// The document sun: its light, its colour when the stored settings ask for
// it, and its switch as the enabled value.
TEST_F(PelkLightDataTest, TheSunReadsTheDocumentSunAndItsSwitch) {
  LoadOlderRenderer();
  UseEngine(TolvekPalvio2EngineUuid());
  doc->Sun().m_color = KV_Color(200, 100, 50);
  const std::wstring prefix = L"sun-settings/";
  SetDocumentValue((prefix + Data::LightKey(Data::kColor)).c_str(), L"color:0,1,0");
  SetDocumentValue((prefix + Data::LightKey(Data::kMultiplier)).c_str(), L"double:3");
  // Stored as on for both passes of the loop, so the pass with the sun off shows that the
  // document's switch wins over it.
  SetDocumentValue((prefix + Data::LightKey(Data::kEnabled)).c_str(), L"int:1");
  CTolvekPelkLink link;
  // Taken from the sun's light, since that is the colour the settings should end up with once they
  // ask for it.
  const CUlMpxVariant sunColor(CUlMpxColor(doc->Sun().Light().m_diffuse));

  for (bool on : {false, true}) {
    doc->Sun().m_on = on;
    CTolvekPelkSunLightData stored;
    stored.ReadSun(doc, link);
    EXPECT_TRUE(stored.Value(Data::kColor) == CUlMpxVariant(CUlMpxColor(0, 1, 0)));
    EXPECT_DOUBLE_EQ(stored.Value(Data::kMultiplier).AsDouble(), 3.0);
    EXPECT_EQ(stored.Value(Data::kEnabled).AsBool(), on) << "sun on " << on;
    // The stored green replaces only the colour setting; the light itself keeps the sun's colour.
    EXPECT_TRUE(stored.Light().m_diffuse == doc->Sun().Light().m_diffuse);
  }
  // With this on, the sun's own colour replaces the green that is still stored.
  SetDocumentValue((prefix + Data::LightKey(Data::kUseSunColor)).c_str(), L"bool:1");
  CTolvekPelkSunLightData sunColored;
  sunColored.ReadSun(doc, link);
  EXPECT_TRUE(sunColored.Value(Data::kColor) == sunColor);
}

// A view renders its own document while the user works in another window
// (of other units, its sun off): the sun is the view's document's, and a
// light's default lengths are in its own document's units.
TEST_F(PelkLightDataTest, TheSunAndTheLengthsComeFromTheirOwnDocumentWhileAnotherIsActive) {
  doc->Properties().m_model_units = UL_millimeters;
  doc->Sun().m_on = true;
  doc->Sun().m_color = KV_Color(200, 100, 50);
  CUlvaneLight* light = doc->AddLight(RedRectangle());
  ASSERT_NE(light, nullptr);
  CUlvaneDoc* other = UlvaneApp().NewDocument();
  other->Properties().m_model_units = UL_meters;
  other->Sun().m_on = false;
  UlvaneApp().SetActiveDoc(other);
  // Makes sure the other document is really active; otherwise the checks below would prove
  // nothing.
  ASSERT_EQ(UlvaneApp().ActiveDoc(), other);

  CTolvekPelkSunLightData sun;
  sun.ReadSun(doc);
  EXPECT_TRUE(sun.Value(Data::kEnabled).AsBool());
  EXPECT_TRUE(sun.Light().m_diffuse == doc->Sun().Light().m_diffuse);
  Data data;
  data.Read(*light);
  EXPECT_NEAR(data.Value(Data::kAreaWidth).AsModelFloat(doc), Length(RedRectangle().m_width), 1e-9);
  EXPECT_NEAR(data.Value(Data::kAreaLength).AsModelFloat(doc), Length(RedRectangle().m_length), 1e-9);
}

// The application's default light casts no shadow while the older renderer
// is the engine; otherwise its shadow follows the light.
TEST_F(PelkLightDataTest, TheDefaultLightsShadowFollowsTheEngine) {
  KV_Light shadowed;
  shadowed.m_shadow_intensity = 0.8;
  CUlvaneAppSettings::SetDefaultLight(shadowed);
  LoadOlderRenderer();
  const struct {
    const KV_UUID& engine;
    bool shadowOn;
  } cases[] = {{TolvekPlugInUuid(), true}, {TolvekPalvio2EngineUuid(), false}};
  for (const auto& c : cases) {
    // Picked before the default light is read, because the engine at that moment decides the
    // switch.
    UseEngine(c.engine);
    CTolvekPelkDefaultLightData data;
    data.SetFromDefaultLight();
    EXPECT_EQ(data.Value(Data::kShadowOn).AsBool(), c.shadowOn);
    EXPECT_TRUE(data.Value(Data::kFeatureShadow).AsBool());
    EXPECT_DOUBLE_EQ(data.Value(Data::kObjectShadowAmount).AsDouble(), 0.8);
  }
}

}  // namespace
