// The program run as a client runs it: its exit codes, one line per pass,
// and what its picture shows where the scene's layout puts the box's lit
// face, the box's shadow on the ground and the sky.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "SceneLayout.h"

extern char** environ;

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the program with the arguments (no shell), its output into files of
// the folder.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
  std::vector<std::string> words = {ORVEX_SDK_RENDER_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string out = (folder / "stdout.txt").string();
  const std::string err = (folder / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ProgramRun run;
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  // The mean of one channel over the 3 x 3 pixels around (column, row).
  float Mean(float column, float row, int channel) const {
    float sum = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = std::clamp(static_cast<int>(column) + dx, 0, width - 1);
        const int y = std::clamp(static_cast<int>(row) + dy, 0, height - 1);
        sum += rgb[(static_cast<size_t>(y) * width + x) * 3 + channel];
      }
    return sum / 9.0f;
  }
  float Brightness(float column, float row) const {
    return (Mean(column, row, 0) + Mean(column, row, 1) + Mean(column, row, 2)) / 3.0f;
  }
};

bool ReadPicture(const std::filesystem::path& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  return true;
}

std::vector<std::string> Arguments(int width, int height, int passes, const std::filesystem::path& output) {
  return {"--width", std::to_string(width), "--height", std::to_string(height), "--passes", std::to_string(passes),
          "--output", output.string()};
}

class SdkRenderProgram : public ::testing::Test {
 protected:
  TempFolder folder;
};

TEST_F(SdkRenderProgram, ShowsTheLitBoxBrighterThanItsShadowUnderASkyAndRendersAlike) {
  const int width = 320, height = 240, passes = 16;
  const std::filesystem::path first = folder.Path() / "first.png";
  const ProgramRun run = RunProgram(Arguments(width, height, passes, first), folder.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // One line per pass, in order, each with its time.
  const std::regex line(R"(pass (\d+): (\d+\.\d) ms \(tracing \d+\.\d ms\))");
  std::vector<int> reported;
  std::istringstream lines(run.out);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    if (std::regex_match(text, match, line)) reported.push_back(std::stoi(match[1].str()));
  }
  std::vector<int> expected;
  for (int pass = 0; pass < passes; ++pass) expected.push_back(pass);
  EXPECT_EQ(reported, expected) << run.out;

  Picture picture;
  ASSERT_TRUE(ReadPicture(first, picture));
  ASSERT_EQ(picture.width, width);
  ASSERT_EQ(picture.height, height);
  const SdkRender::SceneLayout layout;
  // The middle of the box's face towards -y, which the light reaches and
  // the camera sees, and a ground point whose way to the light passes
  // through the box, in the camera's view beside it.
  float faceColumn = 0, faceRow = 0, shadowColumn = 0, shadowRow = 0;
  ASSERT_TRUE(SdkRender::Project(layout, {0.0f, -layout.boxHalfSize, layout.boxHeight / 2}, width, height, faceColumn,
                                 faceRow));
  ASSERT_TRUE(SdkRender::Project(layout, {1.3f, 2.0f, 0.0f}, width, height, shadowColumn, shadowRow));
  const float face = picture.Brightness(faceColumn, faceRow);
  const float shadow = picture.Brightness(shadowColumn, shadowRow);
  EXPECT_GT(face, shadow + 20.0f) << "face " << face << " shadow " << shadow;
  // The shadow still gets the sky's light, the top of the picture is sky.
  EXPECT_GT(shadow, 0.0f);
  const float skyRed = picture.Mean(width / 2.0f, 1.0f, 0);
  const float skyBlue = picture.Mean(width / 2.0f, 1.0f, 2);
  EXPECT_GT(skyBlue, 64.0f);
  EXPECT_GT(skyBlue, skyRed);

  // The same command again gives the same picture within 1/255 on average.
  const std::filesystem::path second = folder.Path() / "second.png";
  ASSERT_EQ(RunProgram(Arguments(width, height, passes, second), folder.Path()).exitCode, 0);
  Picture again;
  ASSERT_TRUE(ReadPicture(second, again));
  ASSERT_EQ(again.rgb.size(), picture.rgb.size());
  double difference = 0.0;
  for (size_t i = 0; i < picture.rgb.size(); ++i) difference += std::abs(int(picture.rgb[i]) - int(again.rgb[i]));
  EXPECT_LT(difference / static_cast<double>(picture.rgb.size()), 1.0);
}

TEST_F(SdkRenderProgram, AMissingEffectsFolderFailsWithTheLoadersMessage) {
  const std::filesystem::path output = folder.Path() / "none.png";
  const ProgramRun run =
      RunProgram({"--output", output.string(), "--layout", (folder.Path() / "no-layout").string()}, folder.Path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("StdEffectUtilities.orfx"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("OrvexSdkRender: the effect libraries did not load"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(SdkRenderProgram, AWrongCommandLineShowsTheUsage) {
  const ProgramRun run = RunProgram({"--width", "wide"}, folder.Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("bad value for --width: wide"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("usage: OrvexSdkRender"), std::string::npos) << run.err;
}

}  // namespace
