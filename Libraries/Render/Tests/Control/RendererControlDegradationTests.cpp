// Adaptive degradation: the initial pass of each frame follows the render
// times of earlier frames' first passes.

#include "ControlFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

struct DegradationCase {
  const char* name;
  // The maximum of fractional passes when degradation is switched on (which
  // sets the initial pass to its negative), and afterwards.
  int fractionalWhenSwitchedOn;
  int fractional;
  int targetMs;
  std::vector<double> firstPassMs;
  // The initial pass of every frame, one more frame than render times.
  std::vector<int> initialPasses;
};

class RendererControlDegradationTest : public RendererControlTest,
                                       public ::testing::WithParamInterface<DegradationCase> {
 protected:
  std::vector<int> FirstPassOfEachFrame() {
    std::vector<int> passes;
    bool frameBegun = false;
    for (const std::string& entry : m_journal.Entries()) {
      if (entry == "preFrame") frameBegun = true;
      if (frameBegun && entry.rfind("render ", 0) == 0) {
        passes.push_back(std::stoi(entry.substr(7)));
        frameBegun = false;
      }
    }
    return passes;
  }
};

TEST_P(RendererControlDegradationTest, InitialPassFollowsFirstPassTimes) {
  const DegradationCase& c = GetParam();
  m_control.SetMaxNumFractionalPasses(c.fractionalWhenSwitchedOn);
  m_control.SetAdaptiveDegradationOn(true);
  m_control.SetMaxNumFractionalPasses(c.fractional);
  m_control.SetTargetInitialPassTime(c.targetMs);
  m_control.SetMaxNumPasses(1);
  m_renderer.firstPassMs.assign(c.firstPassMs.begin(), c.firstPassMs.end());
  m_callback.onPreRenderFrame = [&] { m_renderer.BeginFrame(); };

  const int frames = static_cast<int>(c.initialPasses.size());
  for (int frame = 1; frame <= frames; ++frame) {
    ASSERT_TRUE(m_control.RenderFrame(false));
    ASSERT_TRUE(FramesEnded(frame)) << "frame " << frame;
  }

  EXPECT_EQ(FirstPassOfEachFrame(), c.initialPasses);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RendererControlDegradationTest,
    ::testing::Values(
        // The first two frames after Init only fill the ring.
        DegradationCase{"FirstTwoFramesKeepTheInitialPass", 3, 3, 100, {10, 10}, {-3, -3, -3}},
        // Mean 40 of 100: one pass finer, then two frames of cool-down.
        DegradationCase{"FastFirstPassesStepTowardsZero", 3, 3, 100, {30, 50, 30, 30, 30, 30}, {-3, -3, -3, -2, -2, -2, -1}},
        // Mean 280 of 100: one pass coarser.
        DegradationCase{"SlowFirstPassesStepAway", 0, 3, 100, {300, 260, 300}, {0, 0, 0, -1}},
        // Means of 100 to 225 of 100 keep the pass.
        DegradationCase{"TimesNearTheTargetKeepThePass", 0, 3, 100, {100, 220, 225, 225}, {0, 0, 0, 0, 0}},
        DegradationCase{"NeverAboveZero", 0, 3, 100, {10, 10, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0, 0}},
        DegradationCase{"NeverBelowTheFractionalMaximum", 2, 2, 100, {300, 300, 300, 300, 300, 300}, {-2, -2, -2, -2, -2, -2, -2}},
        DegradationCase{"TargetZeroSwitchesItOff", 3, 3, 0, {10, 10, 10, 10}, {-3, -3, -3, -3, -3}}),
    [](const ::testing::TestParamInfo<DegradationCase>& info) { return std::string(info.param.name); });

}  // namespace
