// The reference's command line (and the settings read back from it) and the
// reading of what its benchmark mode prints.
#include "ReferenceCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace PathTrace {
namespace {

// What the reference prints in a benchmark run, shortened (its 3.13 layout).
const char* const kRunOutput =
    "BENCHMARK SCENE: default\n"
    "\n"
    "Embree Ray Tracing Kernels 3.13.5 ()\n"
    "  Compiler  : GCC 12.2.0\n"
    "   Threads  : 8\n"
    "  Config\n"
    "    Threads : 2\n"
    "    Tasking : TBB2021.5\n"
    "\n"
    "[    0.014s,   194.31 MB virtual,     8.80 MB resident ] application start\n"
    "[    4.419s,   289.51 MB virtual,   101.69 MB resident ] loading scene done\n"
    "  # triangles     : 921602\n"
    "[    4.477s,   289.51 MB virtual,   102.13 MB resident ] creating Embree objects done\n"
    "frame [  0 /   3]: 359.5631 fps (skipped)\n"
    "frame [  1 -   3]:               min = 390.1678 fps, avg = 393.0966 fps, max = 396.0253 fps\n"
    "[    9.000s,   289.51 MB virtual,   102.13 MB resident ] a line after the frames\n"
    "BENCHMARK_RENDER_MIN 390.1678\n"
    "BENCHMARK_RENDER_AVG 393.0966\n"
    "BENCHMARK_RENDER_AVG_SIGMA 2.0704\n"
    "BENCHMARK_RENDER_MRAYPS_AVG 3.5459\n"
    "BENCHMARK_RENDER_MRAYPS_AVG_SIGMA 0.0146\n";

TEST(ReferenceOutputTest, ReadsRateRaysSetupVersionAndThreadsOfARun) {
  ReferenceReport report;
  std::string error;
  ASSERT_TRUE(ParseReferenceOutput(kRunOutput, report, error)) << error;
  EXPECT_DOUBLE_EQ(report.framesPerSecond, 393.0966);
  EXPECT_DOUBLE_EQ(report.raysPerSecond, 3.5459e6);
  EXPECT_DOUBLE_EQ(report.setupSeconds, 4.477);  // the last time stamp before the first frame
  EXPECT_EQ(report.version, "Embree 3.13.5 ()");
  EXPECT_EQ(report.threads, "2");  // the configured count wins over the processor's
}

// Only the average frame rate is required. Each absent figure has its own mark: 0 for rays, a
// negative number for setup time (0 could be a real time) and an empty version. The thread lines
// stand in the opposite order to kRunOutput, so the choice between them cannot rest on which comes
// last, and the carriage returns must not end up in a value.
TEST(ReferenceOutputTest, OptionalFiguresMayBeMissing) {
  const std::string output = "    Threads : default\n   Threads  : 8\r\nBENCHMARK_RENDER_AVG 12.5\r\n";
  ReferenceReport report;
  std::string error;
  ASSERT_TRUE(ParseReferenceOutput(output, report, error)) << error;
  EXPECT_DOUBLE_EQ(report.framesPerSecond, 12.5);
  EXPECT_EQ(report.raysPerSecond, 0.0);
  EXPECT_LT(report.setupSeconds, 0.0);
  EXPECT_EQ(report.version, "");
  EXPECT_EQ(report.threads, "8");  // "default" means the processor's count
}

// The name becomes the last part of the test's name, so it must be unique in the list and made of
// letters and digits only.
struct UnusableOutput {
  const char* name;
  std::string output;
};

class ReferenceOutputRefusedTest : public ::testing::TestWithParam<UnusableOutput> {};

// The message has to name the missing key, because that is what tells the user which line of the
// output was unusable.
TEST_P(ReferenceOutputRefusedTest, WithoutAPositiveAverageFrameRateNothingIsMeasured) {
  ReferenceReport report;
  std::string error;
  EXPECT_FALSE(ParseReferenceOutput(GetParam().output, report, error));
  EXPECT_NE(error.find("BENCHMARK_RENDER_AVG"), std::string::npos) << error;
}

// The cases cover the ways a number can look present without being one. BENCHMARK_RENDER_AVG_SIGMA
// begins with the wanted key, so matching by prefix alone would read 2 as the frame rate. "nan"
// and "inf" are accepted by the standard number parsers, and nan also slips past a check written
// as "value <= 0", so both need a test for finite numbers.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ReferenceOutputRefusedTest,
    ::testing::Values(UnusableOutput{"Empty", ""},
                      UnusableOutput{"OnlyOtherFigures", "BENCHMARK_RENDER_MIN 390\nBENCHMARK_RENDER_AVG_SIGMA 2\n"},
                      UnusableOutput{"NoNumber", "BENCHMARK_RENDER_AVG \n"},
                      UnusableOutput{"Text", "BENCHMARK_RENDER_AVG fast\n"},
                      UnusableOutput{"TrailingText", "BENCHMARK_RENDER_AVG 12.5fps\n"},
                      UnusableOutput{"Zero", "BENCHMARK_RENDER_AVG 0\n"},
                      UnusableOutput{"Negative", "BENCHMARK_RENDER_AVG -3\n"},
                      UnusableOutput{"NotANumber", "BENCHMARK_RENDER_AVG nan\n"},
                      UnusableOutput{"Infinite", "BENCHMARK_RENDER_AVG inf\n"},
                      UnusableOutput{"Truncated", "frame [  0 /   3]: 359.5631 fps (skipped)\nBENCHMARK_RENDER_A"}),
    [](const ::testing::TestParamInfo<UnusableOutput>& info) { return std::string(info.param.name); });

// Size, field of view, samples, path length, diffuse and threads all differ from the defaults of
// RenderSettings, so an option that is dropped and falls back to such a default shows up as a
// difference. The target and the up vector keep their defaults.
RenderSettings AskedSettings() {
  RenderSettings settings;
  settings.width = 320;
  settings.height = 200;
  settings.cameraPosition = {1.5f, 14.0f, -30.25f};
  settings.verticalFieldOfView = 42.5f;
  settings.samplesPerPixel = 2;
  settings.maxPathLength = 6;
  settings.ambientLight = {0.5f, 1.0f, 0.125f};
  settings.diffuse = 0.6f;
  settings.threads = 3;
  return settings;
}

// The space in the scene path shows that a path stays one argument. The 2 and the 30 must come
// back after --benchmark.
std::vector<std::string> Arguments(const RenderSettings& settings) {
  return ReferenceArguments(settings, "/scene folder/scene.obj", "/out/reference.tga", 2, 30);
}

// Settings turned into arguments and read back must equal the original. Both 3 and 0 threads are
// tried because 0 is a special value, described as "all", and has to survive the trip too. Diffuse
// is handed over separately, since it is not read from the arguments.
TEST(ReferenceCommandTest, TheCommandLineAppliesExactlyTheSettingsAskedFor) {
  for (int threads : {3, 0}) {
    RenderSettings asked = AskedSettings();
    asked.threads = threads;
    SCOPED_TRACE(threads);
    EXPECT_EQ(SettingsFromReferenceArguments(Arguments(asked), asked.diffuse), asked)
        << DescribeSettings(SettingsFromReferenceArguments(Arguments(asked), asked.diffuse));
  }
}

TEST(ReferenceCommandTest, TheCommandLineNamesSceneFramesAndPicture) {
  const std::vector<std::string> arguments = Arguments(AskedSettings());
  // Returns the `count` values that follow an option. EXPECT_NE records a missing option but does
  // not stop, so the length check below must also cover that case: the distance to the end is then
  // 0 and the result is empty. With --benchmark as the next to last argument the distance is 2,
  // not more than the count of 2, so nothing is read past the end.
  auto after = [&](const std::string& option, size_t count) {
    const auto at = std::find(arguments.begin(), arguments.end(), option);
    EXPECT_NE(at, arguments.end()) << option;
    if (arguments.end() - at <= static_cast<std::ptrdiff_t>(count)) return std::vector<std::string>();
    return std::vector<std::string>(at + 1, at + 1 + static_cast<std::ptrdiff_t>(count));
  };
  EXPECT_EQ(after("-i", 1), std::vector<std::string>{"/scene folder/scene.obj"});
  EXPECT_EQ(after("--benchmark", 2), (std::vector<std::string>{"2", "30"}));
  EXPECT_EQ(after("-o", 1), std::vector<std::string>{"/out/reference.tga"});
  EXPECT_EQ(after("--threads", 1), std::vector<std::string>{"3"});
}

// A command line that lost or garbled one setting applies something else.
struct BrokenCommandLine {
  // Used as the end of the test's name, so letters and digits only.
  const char* name;
  // Edits the argument list in place, after it was built from correct settings.
  std::function<void(std::vector<std::string>&)> breakIt;
};

// Erases the option together with its values: "--vp" with 3 values removes four elements. The
// function returns void because ASSERT_NE leaves it with a plain return; a failed assertion ends
// this helper, not the test that called it.
void Remove(std::vector<std::string>& arguments, const std::string& option, size_t values) {
  const auto at = std::find(arguments.begin(), arguments.end(), option);
  ASSERT_NE(at, arguments.end()) << option;
  arguments.erase(at, at + 1 + static_cast<std::ptrdiff_t>(values));
}

// `value` counts from 0 after the option, so "--size" with value 1 is the height: Replace(a,
// "--size", 1, "240") turns 320 200 into 320 240. The option must have at least value + 1
// arguments after it.
void Replace(std::vector<std::string>& arguments, const std::string& option, size_t value, const std::string& text) {
  const auto at = std::find(arguments.begin(), arguments.end(), option);
  ASSERT_NE(at, arguments.end()) << option;
  *(at + 1 + static_cast<std::ptrdiff_t>(value)) = text;
}

class ReferenceCommandBrokenTest : public ::testing::TestWithParam<BrokenCommandLine> {};

// Both ways of comparing must notice the damage: the equality operator and SettingsMismatch. Our
// side is passed as exactly what was asked, so a reported mismatch can only come from the
// reference's side.
TEST_P(ReferenceCommandBrokenTest, ReadsBackAsOtherSettings) {
  const RenderSettings asked = AskedSettings();
  std::vector<std::string> arguments = Arguments(asked);
  GetParam().breakIt(arguments);
  const RenderSettings applied = SettingsFromReferenceArguments(arguments, asked.diffuse);
  EXPECT_FALSE(applied == asked) << DescribeSettings(applied);
  EXPECT_FALSE(SettingsMismatch(asked, applied, asked).empty());
}

// SizeCutShort keeps "--size" and the width and drops all that follows, so the reader meets an
// option that lacks its second value. UnreadableTarget replaces a coordinate that is 0 by default:
// if "zero" were quietly read as 0, the result would equal what was asked and the damage would go
// unseen. Replacements must differ from the values in AskedSettings, or a case stops breaking
// anything.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ReferenceCommandBrokenTest,
    ::testing::Values(
        BrokenCommandLine{"NoSize", [](auto& a) { Remove(a, "--size", 2); }},
        BrokenCommandLine{"SizeCutShort", [](auto& a) { a.erase(std::find(a.begin(), a.end(), "--size") + 2, a.end()); }},
        BrokenCommandLine{"OtherHeight", [](auto& a) { Replace(a, "--size", 1, "240"); }},
        BrokenCommandLine{"NoCameraPosition", [](auto& a) { Remove(a, "--vp", 3); }},
        BrokenCommandLine{"UnreadableTarget", [](auto& a) { Replace(a, "--vi", 2, "zero"); }},
        BrokenCommandLine{"OtherUp", [](auto& a) { Replace(a, "--vu", 0, "0.1"); }},
        BrokenCommandLine{"NoFieldOfView", [](auto& a) { Remove(a, "--fov", 1); }},
        BrokenCommandLine{"OtherSamples", [](auto& a) { Replace(a, "--spp", 0, "1"); }},
        BrokenCommandLine{"NoPathLength", [](auto& a) { Remove(a, "--max-path-length", 1); }},
        BrokenCommandLine{"OtherLight", [](auto& a) { Replace(a, "--ambientlight", 1, "2"); }},
        BrokenCommandLine{"InfiniteLight", [](auto& a) { Replace(a, "--ambientlight", 0, "inf"); }},
        BrokenCommandLine{"NoThreads", [](auto& a) { Remove(a, "--threads", 1); }}),
    [](const ::testing::TestParamInfo<BrokenCommandLine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace PathTrace
