// The older renderer's physical sky: the daylight model's results in one
// "TexturePhysicalSky", the sun from the document or from place, date and
// time, a bounded colour scale and a date kept within the supported range.

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "EnvironmentFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Textures/TolvekPhysicalSky.h"

namespace {

// Reads back the "(x, y, z)" text of a shader dump. The first character is dropped, then each
// number is followed by one separator: "(0, 0.6, -0.8)" gives three floats, and after the closing
// parenthesis the next read fails and ends the loop. The text must not be empty, or substr throws.
std::vector<float> Floats(const std::string& text) {
  std::vector<float> out;
  std::istringstream in(text.substr(1));
  float f = 0.0f;
  char separator = 0;
  while (in >> f) {
    out.push_back(f);
    in >> separator;
  }
  return out;
}

class PhysicalSky : public EnvironmentTest {
 protected:
  // A complete starting sky: noon in June at 45 degrees north on the zero meridian, with no time
  // zone shift and the document's sun unused. Each test then changes only the value it is about.
  PhysicalSky() : m_sky(TolvekPalvioContentType(L"palvio-physical-sky"), L"palvio-physical-sky") {
    Set(L"use-doc-sun-on", false);
    Set(L"latitude", 45.0);
    Set(L"longitude", 0.0);
    Set(L"north", 0.0);
    Set(L"julian-day", 2460482.5);  // 21 June 2024
    Set(L"time", 12.0);
    Set(L"std-meridian", 0.0);
    Set(L"daylight-on", false);
    Set(L"daylight-mins", 60);
    Set(L"turbidity", 3.0);
    Set(L"energy-scale", 1.0);
    Set(L"render-sun-on", true);
  }
  // The type of the argument picks the variant's type, so the callers write 60 for an integer and
  // 45.0 for a double.
  template <class T>
  void Set(const wchar_t* name, T value) {
    m_sky.SetParameter(name, CUlMpxVariant(value));
  }
  // The sky texture's inputs for the content and a document sun.
  ShaderTree Sky(bool docSunOn = false, KV_3dVector docSun = KV_3dVector(0, 0, -1)) {
    CTolvekEnvironmentSettings settings = Settings(3);
    settings.SetEnvironment(&m_sky);
    settings.m_bSunOn = docSunOn;
    settings.m_sunLight.m_direction = docSun;
    auto wrapper = Make(settings, m_sky.TypeId(), true);
    EXPECT_NE(dynamic_cast<CTolvekPhysicalSky*>(wrapper.get()), nullptr);
    // Checks that return at once cannot be used in a function with a result, so this leaves by
    // hand. The empty tree makes the caller's at() throw, which ends the test as a failure.
    if (wrapper == nullptr) return {};
    // Reflection and global illumination must share the background's shader, so the one dump below
    // stands for all three.
    EXPECT_EQ(wrapper->GetReflectionTexture(), wrapper->GetBackgroundTexture());
    EXPECT_EQ(wrapper->GetGITexture(), wrapper->GetBackgroundTexture());
    return DumpShaderTree(wrapper->GetBackgroundTexture());
  }
  static float FloatOf(const ShaderTree& tree, const std::string& path) { return std::stof(tree.at(path)); }

  CUlMpxEnvironment m_sky;
};

TEST_F(PhysicalSky, TheSunDiscIsDrawnOnlyWhenAsked) {
  const ShaderTree withSun = Sky();
  ASSERT_EQ(withSun.at(""), "TexturePhysicalSky");
  // The cosine of a small angle lies just under 1; above 0.99 means less than about 8 degrees.
  const float cosine = FloatOf(withSun, "m_cosSunGamma");
  EXPECT_LT(cosine, 1.0f);
  EXPECT_GT(cosine, 0.99f);
  Set(L"render-sun-on", false);
  // No cosine reaches 1.1, so no direction can count as inside the disc.
  EXPECT_FLOAT_EQ(FloatOf(Sky(), "m_cosSunGamma"), 1.1f);
}

TEST_F(PhysicalSky, TheEnergyScaleDividesTheColourScaleAndIsBoundedBelow) {
  // The scale is 0.1 divided by the energy: 2 gives 0.05 and 1 gives 0.1. At 1e-4 the division
  // would give 1000, but the result stops at 100, as it would for an energy of 0.001; zero and
  // negative energies end there too.
  const struct {
    double energy;
    float scale;
  } cases[] = {{2.0, 0.05f}, {1.0, 0.1f}, {0.0, 100.0f}, {-3.0, 100.0f}, {1e-4, 100.0f}};
  for (const auto& c : cases) {
    Set(L"energy-scale", c.energy);
    const ShaderTree sky = Sky();
    EXPECT_NEAR(FloatOf(sky, "m_fColorScale"), c.scale, c.scale * 1e-5f) << c.energy;
    const std::vector<float> sun = Floats(sky.at("m_sunColor"));
    const std::vector<float> indirect = Floats(sky.at("m_sunColorIndirect"));
    ASSERT_EQ(sun.size(), 3u);
    ASSERT_EQ(indirect.size(), 3u);
    // The indirect colour is the sun's colour times the scale. The tolerance grows with the value
    // because the dump prints only six significant digits.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(indirect[k], sun[k] * c.scale, 1e-4f * (1.0f + sun[k] * c.scale)) << c.energy;
  }
}

TEST(PhysicalSkyTimeZone, StandardMeridianAndDaylightSavingGiveHours) {
  // Fifteen degrees make an hour, and the daylight minutes are added only while daylight saving is
  // on: 15 degrees with 60 minutes gives 1 + 1 = 2, and -75 with 30 gives -5 + 0.5 = -4.5. The
  // second row has minutes that must be ignored.
  const struct {
    float meridian;
    bool daylight;
    int minutes;
    double hours;
  } cases[] = {{15.0f, true, 60, 2.0}, {15.0f, false, 60, 1.0}, {-75.0f, true, 30, -4.5}, {0.0f, false, 0, 0.0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(TolvekSkyTimeZone(c.meridian, c.daylight, c.minutes), c.hours) << c.meridian;
}

TEST_F(PhysicalSky, TheDocumentSunIsUsedOnlyWhileItIsOn) {
  Set(L"use-doc-sun-on", true);
  // Already of length one (0.36 + 0.64), so the components can be compared directly.
  const KV_3dVector docSun(0.0, 0.6, -0.8);
  const std::vector<float> fromDoc = Floats(Sky(true, docSun).at("m_vSunDir"));
  ASSERT_EQ(fromDoc.size(), 3u);
  // Towards the sun: the light's direction reversed.
  EXPECT_NEAR(fromDoc[0], 0.0f, 1e-5f);
  EXPECT_NEAR(fromDoc[1], -0.6f, 1e-5f);
  EXPECT_NEAR(fromDoc[2], 0.8f, 1e-5f);
  // The document's sun needs both switches. Here the content asks for it but it is off, and below
  // it is on but not asked for; both must give the same sun from place, date and time.
  const std::string whileOff = Sky(false, docSun).at("m_vSunDir");
  Set(L"use-doc-sun-on", false);
  EXPECT_EQ(whileOff, Sky(true, docSun).at("m_vSunDir"));
  // Rules out that the computed sun happens to be the document's, which would make the equality
  // above prove nothing.
  EXPECT_NE(Floats(whileOff), fromDoc);
}

TEST_F(PhysicalSky, AJulianDayOutsideTheSupportedDatesIsClampedIntoThem) {
  // Each date outside is paired with the edge it must land on. The upper edge lies just below
  // 2524593.5, so that value itself is not part of the range.
  const struct {
    double outside, edge;
  } cases[] = {{172.0, 2378496.5}, {3000000.0, 2524593.499999999}};
  for (const auto& c : cases) {
    Set(L"julian-day", c.outside);
    const std::string clamped = Sky().at("m_vSunDir");
    Set(L"julian-day", c.edge);
    EXPECT_EQ(clamped, Sky().at("m_vSunDir")) << c.outside;
  }
  // Noon in June and at the start of the range put the sun elsewhere, so
  // the comparison above would see a day left at zero.
  Set(L"julian-day", 2460482.5);
  const std::string june = Sky().at("m_vSunDir");
  Set(L"julian-day", 2378496.5);
  EXPECT_NE(june, Sky().at("m_vSunDir"));
}

}  // namespace
