// The older renderer's light settings: defaults derived from the light, the
// reading order, the sun's prefixed keys and the dragged light.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/UlvaneObject.h>

#include "OlderRendererFixture.h"
#include "Scene/TolvekPelkLightData.h"

namespace {

using Data = CTolvekPelkLightData;

double Length(const KV_3dVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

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
  EXPECT_FLOAT_EQ(data.Value(Data::kFalloff).AsFloat(), 1.0f);
  EXPECT_NEAR(data.Value(Data::kHotspot).AsDouble(), 0.8, 1e-6);
  EXPECT_EQ(data.Value(Data::kFocusOn).AsInteger(), 1);
  EXPECT_EQ(data.Value(Data::kGeometry).AsString(), L"point");
}

TEST(PelkLightDataKeys, ReadingOrderAndSunKeys) {
  Data data;
  const Data::Row rayShadowOrder[] = {Data::kRayShadowTransparency, Data::kRayShadowBlur, Data::kRayShadowBias,
                                      Data::kRayShadowMode};
  for (int i = 0; i < 4; ++i)
    EXPECT_STREQ(data.KeyInReadingOrder(Data::kRayShadowMode + i), Data::LightKey(rayShadowOrder[i])) << i;
  EXPECT_STREQ(data.KeyInReadingOrder(Data::kAreaScaleX), Data::LightKey(Data::kAreaScaleX));

  KV_Light light;
  light.m_diffuse = KV_Color(10, 20, 30);
  CTolvekPelkSunLightData sun;
  EXPECT_EQ(std::wstring(sun.Key(Data::kColor)), std::wstring(L"sun-settings/") + Data::LightKey(Data::kColor));
  sun.SetFromLight(light);
  EXPECT_TRUE(sun.Value(Data::kColor) == CUlMpxVariant(CUlMpxColor(light.m_diffuse)));
  CUlMpxVariant none(4);
  sun.GetDefault(L"no-slash", none);
  EXPECT_EQ(none.AsInteger(), 4);
  CTolvekPelkSunLightData copy(sun);
  EXPECT_STREQ(copy.Key(Data::kColor), sun.Key(Data::kColor));
  EXPECT_TRUE(copy == sun);
}

}  // namespace
