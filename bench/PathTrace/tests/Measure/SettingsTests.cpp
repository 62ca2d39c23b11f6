// Both renderers must apply what was asked: any one setting that differs on
// either side is a mismatch that names what each side applies.
#include "Settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace PathTrace {
namespace {

// `change` must alter one setting and give it a value other than the default, since the test
// starts from default settings.
struct Difference {
  const char* name;
  std::function<void(RenderSettings&)> change;
};

class SettingsMismatchTest : public ::testing::TestWithParam<Difference> {};

TEST_P(SettingsMismatchTest, OneDifferentSettingOnEitherSideIsAMismatch) {
  const RenderSettings asked;
  RenderSettings other = asked;
  GetParam().change(other);
  ASSERT_NE(DescribeSettings(other), DescribeSettings(asked));  // the printed settings show the difference
  // In the last pair both renderers agree with each other but not with what was asked. Comparing
  // only the two sides would let it through, so each must be held against `asked`.
  const std::pair<RenderSettings, RenderSettings> sides[] = {{other, asked}, {asked, other}, {other, other}};
  for (const auto& [reference, ours] : sides) {
    const std::string message = SettingsMismatch(asked, reference, ours);
    EXPECT_NE(message.find("reference: " + DescribeSettings(reference)), std::string::npos) << message;
    EXPECT_NE(message.find("ours:      " + DescribeSettings(ours)), std::string::npos) << message;
  }
}

// The vector cases change different components, such as z of the position or green of the light,
// so a comparison of first components alone would fail. A setting added to RenderSettings needs
// its own entry here, or nothing checks that a difference in it is noticed.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsMismatchTest,
    ::testing::Values(Difference{"Width", [](RenderSettings& s) { s.width = 641; }},
                      Difference{"Height", [](RenderSettings& s) { s.height = 360; }},
                      Difference{"CameraPosition", [](RenderSettings& s) { s.cameraPosition[2] = -29.0f; }},
                      Difference{"CameraTarget", [](RenderSettings& s) { s.cameraTarget[0] = 0.5f; }},
                      Difference{"CameraUp", [](RenderSettings& s) { s.cameraUp = {0.0f, 0.0f, 1.0f}; }},
                      Difference{"FieldOfView", [](RenderSettings& s) { s.verticalFieldOfView = 60.0f; }},
                      Difference{"SamplesPerPixel", [](RenderSettings& s) { s.samplesPerPixel = 4; }},
                      Difference{"PathLength", [](RenderSettings& s) { s.maxPathLength = 3; }},
                      Difference{"AmbientLight", [](RenderSettings& s) { s.ambientLight[1] = 0.9f; }},
                      Difference{"Diffuse", [](RenderSettings& s) { s.diffuse = 0.8f; }},
                      Difference{"Threads", [](RenderSettings& s) { s.threads = 1; }}),
    [](const ::testing::TestParamInfo<Difference>& info) { return std::string(info.param.name); });

// An empty message is the sign for a match, which is why the tests for broken settings check that
// it is not empty.
TEST(SettingsMismatchTest, SameSettingsOnBothSidesAreNoMismatch) {
  RenderSettings asked;
  asked.threads = 1;
  EXPECT_EQ(SettingsMismatch(asked, asked, asked), "");
}

// Only the threads are set, so this also pins the default values of the other settings. A thread
// count of 0 is printed as "all", not as a number.
TEST(DescribeSettingsTest, NamesEverySettingTheComparisonCovers) {
  RenderSettings settings;
  settings.threads = 3;
  EXPECT_EQ(DescribeSettings(settings),
            "size 640 x 480, camera 0 14 -30 -> 0 0 0 up 0 1 0, vertical fov 50, 1 spp per frame, path length 4 (one "
            "shadow ray per hit), ambient light 1 1 1, diffuse 0.7, threads 3");
  settings.threads = 0;
  EXPECT_NE(DescribeSettings(settings).find("threads all"), std::string::npos);
}

}  // namespace
}  // namespace PathTrace
