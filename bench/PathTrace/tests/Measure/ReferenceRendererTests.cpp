// The reference renderer runs a program and trusts only a clean run: here
// small shell scripts stand in for the reference path tracer and print, exit
// and write pictures as a good or a broken one would.
#include "Benchmark.h"
#include "ReferenceRenderer.h"
#include "MeasureFixtures.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace PathTrace {
namespace {

// An uncompressed 24-bit TGA of one grey level, rows from the bottom.
void WriteTga(const std::string& path, int width, int height, uint8_t level) {
  // The stream is closed when the function returns, so the whole picture is on disk before a
  // script copies it.
  std::ofstream file(path, std::ios::binary);
  // Width and height go into their low bytes only and the high bytes stay 0, so both must be below
  // 256.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(width), 0,
                              static_cast<uint8_t>(height), 0, 24, 0};
  file.write(reinterpret_cast<const char*>(header), sizeof header);
  // Three bytes per pixel, 36 for a 4 x 3 picture. As all bytes are equal, neither the order of
  // rows nor that of the colour channels can influence the expected brightness.
  const std::string pixels(static_cast<size_t>(width) * height * 3, static_cast<char>(level));
  file.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

// A stand-in for the reference: copies `picture` (when given) to the file
// after -o, prints `printed`, then runs `ending`.
std::string WriteProgram(const std::string& folder, const std::string& picture, const std::string& printed,
                         const std::string& ending) {
  const std::string path = folder + "/pathtracer";
  std::ofstream script(path);
  // The loop remembers the previous argument, so `out` ends up as the one that follows -o,
  // wherever that option stands.
  script << "#!/bin/sh\n"
            "out=''; previous=''\n"
            "for a in \"$@\"; do if [ \"$previous\" = -o ]; then out=\"$a\"; fi; previous=\"$a\"; done\n";
  // Without a picture no copy is made, and the file named after -o is never created by the script.
  if (!picture.empty()) script << "cp '" << picture << "' \"$out\"\n";
  // The text goes through '%s' so that percent signs and backslashes in it stay as they are. It
  // stands in single quotes, so `printed` must not contain one. `ending` comes last because the
  // status of the last command becomes the status of the program.
  script << "printf '%s' '" << printed << "'\n" << ending << "\n";
  // Closing writes out the buffered text and must happen before the script is run: Linux refuses
  // to execute a file that is still open for writing.
  script.close();
  chmod(path.c_str(), 0700);
  return path;
}

// 4 x 3 pixels with 2 samples make 24 samples per frame, the factor behind the expected sample
// rate.
RenderSettings SmallSettings() {
  RenderSettings settings;
  settings.width = 4;
  settings.height = 3;
  settings.samplesPerPixel = 2;
  settings.threads = 1;
  return settings;
}

// Each figure comes back in the checks of a good round: 10 frames per second, 0.25 million rays
// per second, 1.5 seconds of setup and 1 thread, which matches SmallSettings.
const char* const kGoodOutput =
    "Embree Ray Tracing Kernels 3.13.5 ()\n    Threads : 1\n[    1.500s, 9 MB virtual ] creating Embree objects done\n"
    "frame [  1 -   3]: avg = 10 fps\nBENCHMARK_RENDER_AVG 10\nBENCHMARK_RENDER_MRAYPS_AVG 0.25\n";

// What the script leaves as its picture. OtherSize is 3 x 4 instead of 4 x 3, so it has the same
// number of pixels and bytes, and only comparing width and height can tell them apart.
enum class Picture { Good, Black, OtherSize, None };

struct ReferenceRun {
  const char* name;
  Picture picture;
  std::string printed;
  std::string ending;
  // Otherwise a part of the message that RenderRound must give.
  const char* error;  // empty: the round is measured
};

class ReferenceRendererTest : public ::testing::TestWithParam<ReferenceRun> {};

// Follows the order a benchmark uses: Prepare, one round, then the image of that round. Prepare
// must succeed in every case, even for a program that will fail, because the faults only show when
// it runs. The folder is declared before the renderer and so is removed after the renderer is
// gone.
TEST_P(ReferenceRendererTest, MeasuresOnlyACleanRunWithAPicture) {
  const ReferenceRun& run = GetParam();
  TempFolder folder;
  const RenderSettings settings = SmallSettings();
  std::string picture = folder.Path() + "/picture.tga";
  switch (run.picture) {
    case Picture::Good: WriteTga(picture, 4, 3, 128); break;
    case Picture::Black: WriteTga(picture, 4, 3, 0); break;
    case Picture::OtherSize: WriteTga(picture, 3, 4, 128); break;
    case Picture::None: picture.clear(); break;
  }
  ReferenceRenderer reference(WriteProgram(folder.Path(), picture, run.printed, run.ending), settings, folder.Path());
  std::vector<OneTimeCost> costs;
  std::string error;
  ASSERT_TRUE(reference.Prepare(folder.Path() + "/scene.obj", costs, error)) << error;
  EXPECT_EQ(reference.AppliedSettings(), settings) << DescribeSettings(reference.AppliedSettings());

  RoundResult result;
  const bool measured = reference.RenderRound(1, 3, result, error);
  Image image;
  std::string imageError;
  if (*run.error != '\0') {
    EXPECT_FALSE(measured);
    EXPECT_NE(error.find(run.error), std::string::npos) << error;
    // A failed round must not hand out an image, even when the script did copy a good one, as in
    // the ExitStatus, Crash and NoAverage cases.
    EXPECT_FALSE(reference.LastImage(image, imageError));
    return;
  }
  ASSERT_TRUE(measured) << error;
  // 10 frames per second times 24 samples gives 240.
  EXPECT_DOUBLE_EQ(result.samplesPerSecond, 10.0 * 4 * 3 * 2);  // frames per second times samples per frame
  EXPECT_DOUBLE_EQ(result.raysPerSecond, 0.25e6);
  EXPECT_EQ(result.frames, 3);
  ASSERT_FALSE(result.costs.empty());
  EXPECT_EQ(result.costs[0].what, "scene load and build (its log)");
  EXPECT_DOUBLE_EQ(result.costs[0].seconds, 1.5);
  EXPECT_NE(reference.Describe().find("(Embree 3.13.5 ()), 1 threads"), std::string::npos) << reference.Describe();
  ASSERT_TRUE(reference.LastImage(image, imageError)) << imageError;
  EXPECT_EQ(image.width, 4);
  EXPECT_NEAR(image.MeanBrightness(), 128.0 / 255.0, 1e-9);
}

// ExitStatus and Crash print the complete good output and leave a good picture, so nothing but the
// way the program ended can refuse them. In Crash the shell sends the signal to itself ($$ is its
// own process number); SIGSEGV is signal 11.
INSTANTIATE_TEST_SUITE_P(
    Runs, ReferenceRendererTest,
    ::testing::Values(ReferenceRun{"Clean", Picture::Good, kGoodOutput, "exit 0", ""},
                      ReferenceRun{"ExitStatus", Picture::Good, kGoodOutput, "exit 3", "exited with status 3"},
                      ReferenceRun{"Crash", Picture::Good, kGoodOutput, "kill -SEGV $$", "ended by signal 11"},
                      ReferenceRun{"NoAverage", Picture::Good, "BENCHMARK_RENDER_MIN 10\n", "exit 0",
                          "no usable BENCHMARK_RENDER_AVG"},
                      ReferenceRun{"ZeroAverage", Picture::Good, "BENCHMARK_RENDER_AVG 0\n", "exit 0",
                          "no usable BENCHMARK_RENDER_AVG"},
                      ReferenceRun{"NoPicture", Picture::None, kGoodOutput, "exit 0", "wrote no usable image"},
                      ReferenceRun{"BlackPicture", Picture::Black, kGoodOutput, "exit 0", "rendered nothing"},
                      ReferenceRun{"PictureOfOtherSize", Picture::OtherSize, kGoodOutput, "exit 0", "is 3 x 4, not the size"}),
    [](const ::testing::TestParamInfo<ReferenceRun>& info) { return std::string(info.param.name); });

// Prepare itself has to fail here, so that a wrong path is found before a round is started, and
// the message says what to install.
TEST(ReferenceRendererTest, AMissingProgramIsReportedBeforeAnythingRuns) {
  TempFolder folder;
  ReferenceRenderer reference(folder.Path() + "/no-pathtracer", SmallSettings(), folder.Path());
  std::vector<OneTimeCost> costs;
  std::string error;
  EXPECT_FALSE(reference.Prepare(folder.Path() + "/scene.obj", costs, error));
  EXPECT_NE(error.find("no-pathtracer is missing (Debian package embree-tools)"), std::string::npos) << error;
}

// The whole procedure against a missing and a broken reference: status 2 and a message, never a ratio.
TEST(ReferenceRendererTest, TheBenchmarkEndsWithStatusTwoWhenTheReferenceCannotBeMeasured) {
  // The second pass writes a script that prints a crash message and exits with 139, which is how a
  // shell reports a child ended by signal 11 (128 + 11). It therefore looks like a normal exit,
  // not a signal.
  for (const char* ending : {"", "exit 139"}) {
    SCOPED_TRACE(ending);
    TempFolder folder;
    BenchmarkOptions options;
    options.settings = SmallSettings();
    options.outputFolder = folder.Path();
    options.scene = TinyScene();
    const std::string program = *ending == '\0' ? folder.Path() + "/missing"
                                                : WriteProgram(folder.Path(), "", "Segmentation fault\n", ending);
    ReferenceRenderer reference(program, options.settings, folder.Path());
    ReferenceRenderer ours(program, options.settings, folder.Path());  // never reached
    std::ostringstream out;
    // Saving a picture always succeeds, so kFailed cannot come from the writer.
    const PictureWriter write = [](const std::string&, const Image&, std::string&) { return true; };
    EXPECT_EQ(RunBenchmark(options, reference, ours, write, out), kFailed);
    EXPECT_NE(out.str().find("bench: cannot measure: reference: the reference path tracer"), std::string::npos)
        << out.str();
    EXPECT_EQ(out.str().find("ratio"), std::string::npos) << out.str();
  }
}

}  // namespace
}  // namespace PathTrace
