// Frames of the multi-pass render control: the passes of a frame, their
// normalisation, the order of the notifications, restarts in place and how
// failed passes end a frame.

#include <pthread.h>

#include <atomic>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Result.h>

#include "ControlFixture.h"
#include "Support/NullMgrEffects.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

// What one successful pass leaves in the journal.
std::vector<std::string> PassEntries(int pass, int initialPass, const std::string& normalisation) {
  // The entries come from five different fakes writing into one journal, so comparing the whole
  // list also fixes the order between them: the frame buffer hears of the finished pass before the
  // colours are normalised, and the tone map is set up before the post-pass callback runs.
  return {"prePass",           Entry("update", pass, initialPass), Entry("render", pass), "completed", normalisation,
          Entry("initPass", pass), Entry("postPass", pass)};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& entries) {
  to.insert(to.end(), entries.begin(), entries.end());
}

TEST_F(RendererControlTest, NoMaximumRendersOnePassThenEndsTheFrame) {
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(FramesEnded(1));
  // The journal gets postFrame from inside the notification, which does not prove that the state
  // has changed yet, so the state is polled rather than read once.
  ASSERT_TRUE(ReachesState(IRendererControl::kRenderState_Done));

  std::vector<std::string> expected = {"preFrame"};
  Append(expected, PassEntries(0, 0, "alpha"));
  expected.push_back("postFrame");
  EXPECT_EQ(m_journal.Entries(), expected);
}

TEST_F(RendererControlTest, FractionalPassesStartBelowZeroAndScaleBySamples) {
  m_control.SetMaxNumFractionalPasses(3);
  // Switching degradation on takes the initial pass from the fractional maximum at that moment, so
  // the maximum of 3 has to be set first for the frame to start at -3.
  m_control.SetAdaptiveDegradationOn(true);
  // The maximum counts passes from 0 upwards: 2 gives passes 0 and 1, and with -3 to -1 in front
  // the frame has five.
  m_control.SetMaxNumPasses(2);
  m_control.SetSamplesPerPixelPerPass(2);
  m_control.SetNormalizeByAlpha(false);
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(FramesEnded(1));

  // Passes below 1 hold one pass's samples; pass 1 holds two.
  std::vector<std::string> expected = {"preFrame"};
  for (int pass = -3; pass <= 0; ++pass) Append(expected, PassEntries(pass, -3, "scale 0.5"));
  // The factor is one over the samples gathered: 1 / 2 up to pass 0, then 1 / (2 passes * 2
  // samples) = 0.25. Both are exact in binary, so their journal text can be compared literally.
  Append(expected, PassEntries(1, -3, "scale 0.25"));
  expected.push_back("postFrame");
  EXPECT_EQ(m_journal.Entries(), expected);
}

TEST_F(RendererControlTest, RestartRequestedBeforePassFiveBeginsAgainInPlace) {
  m_control.SetMaxNumPasses(8);
  // Calls count from 1 and passes from 0, so call 6 comes after passes 0 to 4 have rendered. The
  // counter is not reset by the restart, so the request matches once and the second run goes
  // through to pass 7.
  m_callback.RestartOnPrePass(6);  // the call before pass 5
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(FramesEnded(1));

  EXPECT_EQ(RenderedPasses(), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(m_journal.Count("preFrame"), 1);
  EXPECT_EQ(m_journal.Count("postFrame"), 1);
  EXPECT_TRUE(ReachesState(IRendererControl::kRenderState_Done));
}

TEST_F(RendererControlTest, RenderThreadCarriesItsNameForDebuggers) {
  std::string name;
  // The callback runs on the render thread, so pthread_self names that thread and not the test's.
  // The name may be read after FramesEnded because postFrame is journalled later than this write,
  // under the journal's lock.
  m_callback.onPostRenderPass = [&] {
    // Linux limits a thread name to 15 characters and the terminator, hence the 16 bytes here and
    // the cut to 15 in the comparison.
    char text[16] = {};
    pthread_getname_np(pthread_self(), text, sizeof(text));
    name = text;
  };
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(FramesEnded(1));
  EXPECT_EQ(name, std::string(RendererControlMultiPass::kRenderThreadName).substr(0, 15));
}

// An effects manager whose per-pass update fails with the given lines.
class FailingMgrEffects : public Effects::Testing::NullMgrEffects {
 public:
  explicit FailingMgrEffects(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
  bool Update(Result* result) override {
    // The line goes in as an argument to "%s", so a percent sign in it is not read as a format.
    for (const std::string& line : m_lines) result->Add("%s", line.c_str());
    return false;
  }

 private:
  std::vector<std::string> m_lines;
};

// One way for a pass to fail and what the frame leaves behind. The frame's passes start at 0, so a
// fail index of -9 matches none of them and turns that failure off.
struct FailureCase {
  const char* name;
  int failUpdateAt;
  int failRenderAt;
  bool effectsFail;
  std::vector<std::string> effectsLines;
  IRendererControl::RenderState endState;
  std::vector<int> rendered;
  int succeeded;
  std::vector<std::string> errors;
};

class RendererControlFailureTest : public RendererControlTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  FailingMgrEffects m_mgrEffects{GetParam().effectsLines};
};

// Every failed pass ends the frame with one post-frame notification and no
// post-pass notification of its own.
TEST_P(RendererControlFailureTest, FailedPassEndsTheFrame) {
  const FailureCase& c = GetParam();
  if (c.effectsFail) {
    // This second Init replaces the null effects manager given in SetUp. The callback registered
    // there has to survive it, since FramesEnded waits for its entry.
    ASSERT_TRUE(m_control.Init(&m_renderer, m_context, &m_mgrEffects));
  }
  // The render thread reads these sets while passes run and the test writes them without the
  // renderer's lock, so they are filled before RenderFrame.
  m_renderer.failUpdateAt = {c.failUpdateAt};
  m_renderer.failRenderAt = {c.failRenderAt};
  m_control.SetMaxNumPasses(4);
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(FramesEnded(1));
  ASSERT_TRUE(ReachesState(c.endState));

  EXPECT_EQ(RenderedPasses(), c.rendered);
  int postPasses = 0;
  // Searching backwards from position 0 can only match at the start, so this counts the entries
  // that begin with postPass, whatever the pass.
  for (const std::string& entry : m_journal.Entries()) postPasses += entry.rfind("postPass", 0) == 0;
  EXPECT_EQ(postPasses, c.succeeded);
  EXPECT_EQ(m_journal.Count("postFrame"), 1);
  EXPECT_EQ(m_errors.Lines(), c.errors);
}

// A failing render call still journals its pass, so pass 2 is listed as rendered but only two
// passes succeed, and the frame ends as Done without an error line. A failing effects update stops
// pass 0 before it renders and ends in Abort. Its lines are printed as one, the last added first.
INSTANTIATE_TEST_SUITE_P(
    Passes, RendererControlFailureTest,
    ::testing::Values(
        FailureCase{"RenderCall", -9, 2, false, {}, IRendererControl::kRenderState_Done, {0, 1, 2}, 2, {}},
        FailureCase{"EffectsUpdate",
                    -9,
                    -9,
                    true,
                    {"bad shader", "while linking"},
                    IRendererControl::kRenderState_Abort,
                    {},
                    0,
                    {"while linking: bad shader\n"}},
        FailureCase{"SilentEffectsUpdate",
                    -9,
                    -9,
                    true,
                    {},
                    IRendererControl::kRenderState_Abort,
                    {},
                    0,
                    {"MgrEffect::Update() failed without error strings.\n"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// An effects manager that counts its per-pass updates.
class CountingMgrEffects : public Effects::Testing::NullMgrEffects {
 public:
  bool Update(Result*) override {
    ++updates;
    return true;
  }
  // Atomic because the render thread increments it while the test thread reads it.
  std::atomic<int> updates{0};
};

class RendererControlUpdateTest : public RendererControlTest {
 protected:
  CountingMgrEffects m_mgrEffects;
};

// The renderer reports its own update errors (no camera yet, an input it
// refused); the pass still renders with the values it had, and the effects
// manager is still updated for it. Only the effects manager's failure ends
// the frame (above).
TEST_F(RendererControlUpdateTest, ARefusedRendererUpdateStillRendersThePass) {
  ASSERT_TRUE(m_control.Init(&m_renderer, m_context, &m_mgrEffects));
  m_renderer.failUpdateAt = {0, 2};
  m_control.SetMaxNumPasses(4);
  ASSERT_TRUE(m_control.RenderFrame(false));
  ASSERT_TRUE(FramesEnded(1));
  ASSERT_TRUE(ReachesState(IRendererControl::kRenderState_Done));

  EXPECT_EQ(RenderedPasses(), (std::vector<int>{0, 1, 2, 3}));
  // The fake journals an update before refusing it, so a count of one shows that the refused
  // update was made and not repeated.
  EXPECT_EQ(m_journal.Count("update 0 0"), 1);
  EXPECT_EQ(m_journal.Count("update 2 0"), 1);
  // One update for each of the four passes, including 0 and 2, whose renderer update was refused.
  EXPECT_EQ(m_mgrEffects.updates.load(), 4);
  int postPasses = 0;
  for (const std::string& entry : m_journal.Entries()) postPasses += entry.rfind("postPass", 0) == 0;
  EXPECT_EQ(postPasses, 4);
  EXPECT_EQ(m_journal.Count("postFrame"), 1);
  EXPECT_TRUE(m_errors.Lines().empty());
}

TEST_F(RendererControlTest, FactoryMakesOnlyTheMultiPassKindAndInitChecksItsParts) {
  for (int type : {0, 2, 3, -1}) EXPECT_EQ(CreateStdRendererControl(type), nullptr) << type;
  // The caller owns what the factory returns. This control is destroyed when the test body ends,
  // before TearDown destroys the context it was given.
  std::unique_ptr<IRendererControl> control(CreateStdRendererControl(1));
  ASSERT_NE(control, nullptr);
  auto* controlInterface = dynamic_cast<IRendererControlInterfaceMultiPass*>(control->GetInterface(7));
  ASSERT_NE(controlInterface, nullptr);
  EXPECT_EQ(controlInterface->GetType(), 1);

  EXPECT_FALSE(control->Init(nullptr, m_context, nullptr));
  EXPECT_FALSE(control->Init(&m_renderer, nullptr, nullptr));
  // Before a successful Init no render thread starts.
  EXPECT_FALSE(control->RenderFrame(false));
  EXPECT_EQ(control->GetState(), IRendererControl::kRenderState_Idle);
  // The refused calls above leave the control usable: the same object still accepts a complete
  // Init.
  EXPECT_TRUE(control->Init(&m_renderer, m_context, nullptr));
}

}  // namespace
