// The older renderer's gradient environment: its stops reach one
// "TextureEnvironmentGradientColor" sorted by angle, only as many as the
// type has, and the factory makes it only while that renderer is current.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>

#include "EnvironmentFixture.h"
#include "Base/TolvekMaterialTypes.h"
#include "Textures/TolvekBasicEnvironment.h"
#include "Textures/TolvekPalvioGradientEnvironment.h"

namespace {

// Feeds numbered colour and angle stops into gradient contents and checks how they arrive in the
// environment shader. WithStops turns a list of stops into settings, Make builds the wrapper from
// them, and Shown cuts the surface dump down to the background texture so that paths start at the
// gradient shader. The last two tests build wrappers without Make, to see a failed Init and the
// factory's choice of class.
struct StopValue {
  CUlMpxColor colour;
  double angle;
};

class GradientEnvironment : public EnvironmentTest {
 protected:
  // Settings holding a gradient content of the type whose stops 1..n are given.
  static CTolvekEnvironmentSettings WithStops(const wchar_t* typeName, std::initializer_list<StopValue> stops) {
    // Parameter names count from 1, so the first stop in the list becomes "color-1" and "angle-1".
    // The list may hold more stops than the type has, which the two-stop test relies on.
    CUlMpxEnvironment environment(TolvekPalvioContentType(typeName), typeName);
    int i = 1;
    for (const StopValue& stop : stops) {
      const std::wstring number = std::to_wstring(i++);
      environment.SetParameter((L"color-" + number).c_str(), CUlMpxVariant(stop.colour));
      environment.SetParameter((L"angle-" + number).c_str(), CUlMpxVariant(stop.angle));
    }
    CTolvekEnvironmentSettings settings = Settings(3);
    settings.SetEnvironment(&environment);
    return settings;
  }
  // The subtree's own class is found under the empty path, and its inputs lose the
  // "m_rEnvironmentTexture" prefix.
  static ShaderTree Shown(const CTolvekEnvironmentWrapper& wrapper) {
    return SubTree(Surface(wrapper), "m_rEnvironmentTexture");
  }
};

TEST_F(GradientEnvironment, StopsReachTheShaderSortedByAngleWithTheirColours) {
  // The angles 60, 10, 30 must become 10, 30, 60. Neither the given order nor its reverse is
  // sorted, so only a real sort passes, and the colours must move along: green, blue, red.
  auto wrapper = Make(WithStops(L"palvio-gradient-3", {{CUlMpxColor(1, 0, 0), 60.0},
                                                       {CUlMpxColor(0, 1, 0), 10.0},
                                                       {CUlMpxColor(0, 0, 1), 30.0}}),
                      TolvekPalvioContentType(L"palvio-gradient-3"), true);
  ASSERT_NE(dynamic_cast<CTolvekPalvioGradientEnvironment*>(wrapper.get()), nullptr);
  const ShaderTree shown = Shown(*wrapper);
  const ShaderTree expected = {{"", "TextureEnvironmentGradientColor"},
                               {"m_iColorCount", "3"},
                               {"m_fAngle[0]", "10"},
                               {"m_fAngle[1]", "30"},
                               {"m_fAngle[2]", "60"},
                               {"m_vColors[0]", "(0, 1, 0)"},
                               {"m_vColors[1]", "(0, 0, 1)"},
                               {"m_vColors[2]", "(1, 0, 0)"}};
  // Compares the listed paths only; other inputs of the shader may hold anything.
  for (const auto& [path, value] : expected) EXPECT_EQ(shown.at(path), value) << path;
  // One shader serves camera, reflection and GI rays.
  EXPECT_EQ(wrapper->GetReflectionTexture(), wrapper->GetBackgroundTexture());
  EXPECT_EQ(wrapper->GetGITexture(), wrapper->GetBackgroundTexture());
}

TEST_F(GradientEnvironment, TwoStopsSetTwoElementsAndNeverReadTheThird) {
  // Three stops go into a type with two. The sort is by signed value, so -40 comes before -20 and
  // the second stop given ends up first.
  auto wrapper = Make(WithStops(L"palvio-gradient-2", {{CUlMpxColor(1, 1, 1), -20.0},
                                                       {CUlMpxColor(0, 0, 1), -40.0},
                                                       {CUlMpxColor(1, 0, 0), -60.0}}),
                      TolvekPalvioContentType(L"palvio-gradient-2"), true);
  const ShaderTree shown = Shown(*wrapper);
  EXPECT_EQ(shown.at("m_iColorCount"), "2");
  EXPECT_EQ(shown.at("m_fAngle[0]"), "-40");
  EXPECT_EQ(shown.at("m_fAngle[1]"), "-20");
  EXPECT_EQ(shown.at("m_vColors[0]"), "(0, 0, 1)");
  EXPECT_EQ(shown.at("m_vColors[1]"), "(1, 1, 1)");
  // The third stop (-60, red) would sort first if it had been read.
  EXPECT_NE(shown.at("m_fAngle[2]"), "-60");
  // Element 2 still has to be in the dump although the count is 2, as at() throws for a missing
  // path.
  EXPECT_NE(shown.at("m_vColors[2]"), "(1, 0, 0)");
}

TEST_F(GradientEnvironment, SettingsWithoutAnEnvironmentFailTheUpdate) {
  // The 2 is the number of stops; Init fails because the settings carry no environment, and no
  // background texture is left behind.
  CTolvekPalvioGradientEnvironment wrapper(&Server(), 2);
  EXPECT_FALSE(wrapper.Init(Settings(3)));
  EXPECT_EQ(wrapper.GetBackgroundTexture(), nullptr);
}

TEST_F(GradientEnvironment, TheFactoryMakesItOnlyWhileTheOlderRendererIsCurrent) {
  const struct {
    const wchar_t* type;
    bool current;
    int stops;  // 0: the basic environment
  } cases[] = {{L"palvio-gradient-2", true, 2},
               {L"palvio-gradient-3", true, 3},
               {L"palvio-gradient-2", false, 0},
               {L"palvio-gradient-3", false, 0}};
  for (const auto& c : cases) {
    // The factory returns a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<CTolvekEnvironmentWrapper> wrapper(
        CreateEnvironmentWrapper(TolvekPalvioContentType(c.type), &Server(), c.current));
    const std::string label = KV_Narrow(c.type) + (c.current ? " current" : " not current");
    auto* gradient = dynamic_cast<CTolvekPalvioGradientEnvironment*>(wrapper.get());
    // For the basic environment the cast above gives null, so this branch must leave the loop pass
    // before gradient is used.
    if (c.stops == 0) {
      EXPECT_NE(dynamic_cast<CTolvekBasicEnvironment*>(wrapper.get()), nullptr) << label;
      continue;
    }
    ASSERT_NE(gradient, nullptr) << label;
    EXPECT_EQ(gradient->StopCount(), c.stops) << label;
    // The stop count and the type id are checked separately, because one class serves both
    // gradient types.
    EXPECT_EQ(gradient->TypeId(), TolvekPalvioContentType(c.type)) << label;
  }
}

}  // namespace
