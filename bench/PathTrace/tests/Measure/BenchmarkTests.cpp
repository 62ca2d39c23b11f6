// The procedure's verdict: status 0 when the median ratio reaches the goal,
// 1 when it does not, 2 whenever something could not be measured. The
// renderers here are stand-ins that report given rates; nothing is timed.
#include "Benchmark.h"
#include "MeasureFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace PathTrace {
namespace {

// Plays a renderer from a list of rates, one for each round, and records what the benchmark asked
// of it. The public flags make one chosen step fail.
class GivenRates : public Renderer {
 public:
  GivenRates(std::string name, std::vector<double> rates) : name_(std::move(name)), rates_(std::move(rates)) {}

  std::string Name() const override { return name_; }
  bool Prepare(const std::string& objPath, std::vector<OneTimeCost>& costs, std::string& error) override {
    // Opened during the call, so it shows whether the scene file was already on disk when the
    // renderer was prepared.
    sceneSeen = std::ifstream(objPath).good();
    costs.push_back({"getting ready", 0.25});
    // Filled in on success too: the benchmark has to go by the return value, not by whether the
    // text is empty.
    error = "cannot prepare";
    return !failPrepare;
  }
  bool RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) override {
    warmups.push_back(warmupFrames);
    timedFrames.push_back(frames);
    // The length of `warmups` doubles as the round counter and is 1-based, as this call has
    // already been added. For the rates {3e6, 1e6, 3e6} the second call sees 2 and reports
    // rates_[1], 1e6.
    const size_t round = warmups.size();
    if (static_cast<int>(round) == failInRound) {
      error = "crashed in the round";
      return false;
    }
    // at() throws when the benchmark runs more rounds than there are rates, so an extra round
    // cannot pass unnoticed.
    result.samplesPerSecond = rates_.at(round - 1);
    result.frames = frames;
    return true;
  }
  RenderSettings AppliedSettings() const override { return applied; }
  std::string Describe() const override { return name_ + " as described"; }
  bool LastImage(Image& image, std::string& error) const override {
    error = "no picture";
    image.width = 2;
    image.height = 1;
    // Two pixels of three bytes each, matching the size set above.
    image.rgb = {10, 20, 30, 40, 50, 60};
    return !failImage;
  }

  // A test has to set this to the settings asked for; otherwise the benchmark sees the defaults.
  RenderSettings applied;
  bool failPrepare = false;
  int failInRound = 0;  // 1-based; 0: none fails
  bool failImage = false;
  bool sceneSeen = false;
  std::vector<int> warmups, timedFrames;

 private:
  std::string name_;
  std::vector<double> rates_;
};

// One run: both renderers, the options, and whether writing pictures fails.
struct Stage {
  GivenRates reference, ours;
  BenchmarkOptions options;
  bool failWriting = false;
};

// The number of reference rates also sets the number of rounds, so `ours` needs as many unless the
// run is meant to fail earlier. `change` may be null; otherwise it adjusts the finished stage just
// before the run.
struct Case {
  const char* name;
  std::vector<double> reference, ours;  // rates by round
  ExitStatus status;
  std::function<void(Stage&)> change;
  const char* message;  // in the output
};

class RunBenchmarkTest : public ::testing::TestWithParam<Case> {};

TEST_P(RunBenchmarkTest, EndsWithTheStatusOfWhatWasMeasured) {
  const Case& c = GetParam();
  TempFolder folder;
  Stage stage{GivenRates("reference", c.reference), GivenRates("ours", c.ours), BenchmarkOptions{}};
  BenchmarkOptions& options = stage.options;
  // Two levels below the temporary folder, and nothing in the test creates either of them.
  options.outputFolder = folder.Path() + "/out/nested";
  options.passRatio = 0.6;  // the cases are written for this goal, whatever the default
  options.rounds = static_cast<int>(c.reference.size());
  options.frames = 5;
  options.warmupFrames = 1;
  options.scene = TinyScene();
  // Makes the settings agree by default, so a case about a mismatch has to alter `applied` in its
  // `change`.
  stage.reference.applied = stage.ours.applied = options.settings;
  if (c.change) c.change(stage);
  std::vector<std::string> written;
  // Stands in for the PNG writer: it notes the path, and the width of 2 shows that the picture
  // came from LastImage. The error text is set on success as well, as in Prepare.
  const PictureWriter write = [&](const std::string& path, const Image& image, std::string& error) {
    EXPECT_EQ(image.width, 2);
    written.push_back(path);
    error = "disk full";
    return !stage.failWriting;
  };

  std::ostringstream out;
  EXPECT_EQ(RunBenchmark(options, stage.reference, stage.ours, write, out), c.status) << out.str();
  EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str();
  // A failed run has to say so and must not print a ratio that could be mistaken for a result. The
  // checks further down assume a complete run, hence the return.
  if (c.status == kFailed) {
    EXPECT_NE(out.str().find("bench: cannot measure: "), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("ratio (ours / reference)"), std::string::npos) << "no verdict after a failure";
    return;
  }
  // Both saw the scene; every round ran both with the frames asked for; both pictures were written.
  EXPECT_TRUE(stage.reference.sceneSeen);
  EXPECT_TRUE(stage.ours.sceneSeen);
  // One entry for each round and each equal to the 5 frames asked for, so a skipped, repeated or
  // shortened round shows.
  EXPECT_EQ(stage.reference.timedFrames, std::vector<int>(c.reference.size(), 5));
  EXPECT_EQ(stage.ours.warmups, std::vector<int>(c.ours.size(), 1));
  EXPECT_EQ(written, (std::vector<std::string>{options.outputFolder + "/reference.png", options.outputFolder + "/ours.png"}));
  EXPECT_NE(out.str().find("settings of both: " + DescribeSettings(options.settings)), std::string::npos) << out.str();
}

// Comparisons with NaN are false, so a test such as `rate <= 0` would let it through; it needs a
// case of its own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The goal counts as reached at equality: 3e6 / 5e6 rounds to the same double as 0.6. The ratio is
// that of the medians, not the median of the ratios: in MedianBelow the medians are 5e6 and 2.4e6,
// giving 0.48, while the ratios by round are 0.4, 0.6 and 1.5, whose median would reach 0.6. With
// two rounds the median is the mean of both: 5e6 and 3e6. The folder under /proc cannot be made on
// Linux, even by root.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunBenchmarkTest,
    ::testing::Values(
        Case{"ExactlyTheGoal", {5e6}, {3e6}, kReached, nullptr, "ratio (ours / reference): 0.600, goal 0.600: reached"},
        Case{"JustBelowTheGoal", {5e6}, {2.99e6}, kBelow, nullptr, "goal 0.600: NOT reached"},
        Case{"FasterThanTheReference", {1e6}, {2e6}, kReached, nullptr, "ratio (ours / reference): 2.000"},
        // Medians, not means: one slow round of ours does not decide (the mean ratio would be 0.47).
        Case{"MediansDecide", {5e6, 5e6, 5e6}, {3e6, 1e6, 3e6}, kReached, nullptr, "median samples/s: reference 5.000 M, ours 3.000 M"},
        Case{"MedianBelow", {5e6, 4e6, 6e6}, {2e6, 2.4e6, 9e6}, kBelow, nullptr, "ratio (ours / reference): 0.480"},
        Case{"EvenRoundCountTakesTheMiddleTwo", {4e6, 6e6}, {2e6, 4e6}, kReached, nullptr, "ratio (ours / reference): 0.600,"},
        Case{"OtherGoal", {5e6}, {3e6}, kBelow,
             [](Stage& s) { s.options.passRatio = 0.75; }, "goal 0.750: NOT reached"},
        Case{"ReferenceNotPrepared", {5e6}, {3e6}, kFailed,
             [](Stage& s) { s.reference.failPrepare = true; }, "reference: cannot prepare"},
        Case{"OursNotPrepared", {5e6}, {3e6}, kFailed,
             [](Stage& s) { s.ours.failPrepare = true; }, "ours: cannot prepare"},
        Case{"ReferenceFailsALaterRound", {5e6, 5e6}, {3e6, 3e6}, kFailed,
             [](Stage& s) { s.reference.failInRound = 2; }, "reference: crashed in the round"},
        Case{"OursFailsARound", {5e6}, {3e6}, kFailed,
             [](Stage& s) { s.ours.failInRound = 1; }, "ours: crashed in the round"},
        Case{"ReferenceAppliesOtherSettings", {5e6}, {3e6}, kFailed,
             [](Stage& s) { s.reference.applied.maxPathLength = 8; },
             "do not apply the settings asked for"},
        Case{"OursAppliesOtherSettings", {5e6}, {3e6}, kFailed,
             [](Stage& s) { s.ours.applied.width = 320; },
             "do not apply the settings asked for"},
        Case{"BothApplyTheSameOtherSettings", {5e6}, {3e6}, kFailed,
             [](Stage& s) { s.reference.applied.threads = s.ours.applied.threads = 2; },
             "do not apply the settings asked for"},
        Case{"ReferenceRateZero", {0.0}, {3e6}, kFailed, nullptr, "reference: no usable rate in round 1"},
        Case{"ReferenceRateNotANumber", {kNaN}, {3e6}, kFailed, nullptr, "reference: no usable rate in round 1"},
        Case{"OursRateNegative", {5e6, 5e6}, {3e6, -1.0}, kFailed, nullptr, "ours: no usable rate in round 2"},
        Case{"OursRateInfinite", {5e6}, {std::numeric_limits<double>::infinity()}, kFailed, nullptr,
             "ours: no usable rate in round 1"},
        Case{"NoPicture", {5e6}, {3e6}, kFailed,
             [](Stage& s) { s.ours.failImage = true; }, "ours: no picture"},
        Case{"PictureNotWritten", {5e6}, {3e6}, kFailed, [](Stage& s) { s.failWriting = true; }, "reference: disk full"},
        Case{"NoOutputFolder", {5e6}, {3e6}, kFailed,
             [](Stage& s) { s.options.outputFolder = "/proc/no-folder-here"; },
             "cannot make the folder /proc/no-folder-here"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Three renderers: the reference, one of ours whose verdict is only printed
// and one whose verdict is the exit status.
struct TwoOfOursCase {
  const char* name;
  std::vector<double> printedOnly, deciding;  // rates by round; the reference renders 5e6 each round
  ExitStatus status;
  // Each has to occur somewhere in the output; their order is not checked.
  std::vector<const char*> messages;
};

class TwoOfOursTest : public ::testing::TestWithParam<TwoOfOursCase> {};

// Runs the reference at a constant 5e6 against two contenders, so a ratio is simply the
// contender's median divided by 5e6.
TEST_P(TwoOfOursTest, OnlyTheDecidingRendererSetsTheStatus) {
  const TwoOfOursCase& c = GetParam();
  TempFolder folder;
  BenchmarkOptions options;
  options.outputFolder = folder.Path() + "/out";
  options.rounds = static_cast<int>(c.deciding.size());
  options.frames = 3;
  options.warmupFrames = 1;
  options.scene = TinyScene();
  GivenRates reference("reference", std::vector<double>(c.deciding.size(), 5e6));
  GivenRates printedOnly("ours (API)", c.printedOnly), deciding("ours (SDK)", c.deciding);
  reference.applied = printedOnly.applied = deciding.applied = options.settings;
  std::vector<std::string> written;
  const PictureWriter write = [&](const std::string& path, const Image&, std::string&) {
    written.push_back(path);
    return true;
  };
  // The fields are the renderer, the name of its picture, its goal and whether it decides the
  // status. The goals differ, so using one contender's goal for the other would show: 2.5e6 gives
  // 0.5, which reaches 0.5 but not 0.6.
  const std::vector<Contender> ours = {{&printedOnly, "api", 0.6, false}, {&deciding, "sdk", 0.5, true}};
  std::ostringstream out;
  EXPECT_EQ(RunBenchmark(options, reference, ours, write, out), c.status) << out.str();
  for (const char* message : c.messages) EXPECT_NE(out.str().find(message), std::string::npos) << message << "\n" << out.str();
  // Every renderer ran every round and left its picture under its own name.
  EXPECT_EQ(printedOnly.timedFrames, std::vector<int>(c.deciding.size(), 3));
  EXPECT_EQ(deciding.timedFrames, std::vector<int>(c.deciding.size(), 3));
  // The reference's picture comes first, then those of the contenders in the order of the list.
  EXPECT_EQ(written, (std::vector<std::string>{options.outputFolder + "/reference.png", options.outputFolder + "/api.png",
                                               options.outputFolder + "/sdk.png"}));
}

// The line break after "reached" in some messages proves that the deciding renderer's verdict
// carries no "(printed only)". In MediansOfEach the contenders' medians are 4e6 and 2e6, so the
// ratios are 0.8 and 0.4: the first reaches 0.6, the second misses 0.5 and the status is kBelow.
// Its round 2 has 4e6 and 1e6, hence 0.800 and 0.200.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, TwoOfOursTest,
    ::testing::Values(
        TwoOfOursCase{"BothReach", {3e6}, {2.5e6}, kReached,
                      {"ratio (ours (API) / reference): 0.600, goal 0.600: reached (printed only)",
                       "ratio (ours (SDK) / reference): 0.500, goal 0.500: reached\n", "settings of all: "}},
        TwoOfOursCase{"OnlyThePrintedOneFallsShort", {1e6}, {2.5e6}, kReached,
                      {"goal 0.600: NOT reached (printed only)", "goal 0.500: reached\n"}},
        TwoOfOursCase{"TheDecidingOneFallsShort", {5e6}, {2.49e6}, kBelow,
                      {"goal 0.600: reached (printed only)", "ratio (ours (SDK) / reference): 0.498, goal 0.500: NOT reached"}},
        TwoOfOursCase{"MediansOfEach", {1e6, 4e6, 4e6}, {3e6, 1e6, 2e6}, kBelow,
                      {"median samples/s: reference 5.000 M, ours (API) 4.000 M, ours (SDK) 2.000 M",
                       "round 2: reference 5.000 Msamples/s, ours (API) 4.000 Msamples/s, ratio 0.800, ours (SDK) 1.000 Msamples/s, ratio 0.200"}}),
    [](const ::testing::TestParamInfo<TwoOfOursCase>& info) { return std::string(info.param.name); });

// `arguments` leaves out the program's name, which the test puts in front.
struct CommandLine {
  const char* name;
  std::vector<std::string> arguments;
  bool good;
};

class ParseOptionsTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(ParseOptionsTest, AcceptsOnlyKnownOptionsWithGoodValues) {
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.insert(arguments.begin(), "PathTraceBench");
  std::vector<char*> argv;
  // The pointers lead into the strings' own buffers, so they are taken after the insertion above,
  // which may move the strings, and `arguments` has to stay unchanged until parsing is done.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  BenchmarkOptions options;
  std::string error;
  EXPECT_EQ(ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error), GetParam().good) << error;
  // A refusal has to come with a message, and an accepted line has to leave `error` empty.
  EXPECT_EQ(error.empty(), GetParam().good) << error;
}

// Zero is good for the threads, where it means every processor, but not for the frames. "30x"
// catches a parser that stops at the first character that is not a digit and accepts the 30.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseOptionsTest,
    ::testing::Values(CommandLine{"None", {}, true},
                      CommandLine{"All", {"--threads", "1", "--frames", "40", "--rounds", "5", "--out", "o", "--reference", "r"}, true},
                      CommandLine{"AllThreads", {"--threads", "0"}, true},
                      CommandLine{"Unknown", {"--fast"}, false},
                      CommandLine{"MissingValue", {"--frames"}, false},
                      CommandLine{"NoFrames", {"--frames", "0"}, false},
                      CommandLine{"NegativeThreads", {"--threads", "-1"}, false},
                      CommandLine{"TextRounds", {"--rounds", "three"}, false},
                      CommandLine{"TrailingText", {"--frames", "30x"}, false},
                      CommandLine{"EmptyFolder", {"--out", ""}, false}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

// Three different numbers, so a value stored under the wrong option would show. The assertion ends
// the test when parsing fails, as the options would then mean nothing.
TEST(ParseOptionsTest, ValuesReachTheOptions) {
  std::vector<std::string> arguments = {"PathTraceBench", "--threads", "1", "--frames", "40", "--rounds", "5"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  BenchmarkOptions options;
  std::string error;
  ASSERT_TRUE(ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
  EXPECT_EQ(options.settings.threads, 1);
  EXPECT_EQ(options.frames, 40);
  EXPECT_EQ(options.rounds, 5);
}

}  // namespace
}  // namespace PathTrace
