// The renderer of a raytraced view over the real SDK session: what Open
// sets up, the pre-pass decisions (restart, camera, scene changes), pause,
// lock and restart rules, the lens by projection and depth of field, and
// destruction while paused. Notifications are called on a thread of their
// own where no render thread is needed.

#include <cmath>
#include <functional>
#include <future>

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Entities/ICamera.h>
#include <Orvex/Entities/ICameraInstance.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/ToneMapCascaded.h>
#include <Orvex/Render/ToneMapDenoise.h>
#include <Orvex/Render/ToneMapExposure.h>
#include <ulvane/UlvaneDib.h>

#include "../../Base/HeldGiveBack.h"
#include "../../Base/TrackerEnvironment.h"
#include "Base/TolvekDocument.h"
#include "Base/TolvekFreeMemory.h"
#include "RendererFixture.h"
#include "Scene/TolvekCamera.h"
#include "Shell/TolvekPlugIn.h"

namespace {

using State = Orvex::Render::IRendererControl::RenderState;

// Counts the frames the render control runs.
class FrameCounter : public Orvex::Render::IRendererControlNotifyCallback {
 public:
  void OnPreRenderFrame() override { ++started; }
  void OnPostRenderFrame() override { ++ended; }
  bool OnPreRenderPass() override { return false; }
  void OnPostRenderPass(int, double, double) override {}
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
};

// Registered with the render manager for the scope, whatever ends it.
class RegisteredCallback {
 public:
  RegisteredCallback(Orvex::Render::MgrRender& manager, Orvex::Render::IRendererControlNotifyCallback& callback)
      : m_manager(manager), m_callback(callback) {
    EXPECT_TRUE(m_manager.RegisterNotifyCallback(&m_callback));
  }
  ~RegisteredCallback() { m_manager.UnRegisterNotifyCallback(&m_callback); }
  RegisteredCallback(const RegisteredCallback&) = delete;
  RegisteredCallback& operator=(const RegisteredCallback&) = delete;

 private:
  Orvex::Render::MgrRender& m_manager;
  Orvex::Render::IRendererControlNotifyCallback& m_callback;
};

float FloatParameter(Orvex::Effects::IShader* shader, const char* name) {
  float value = NAN;
  Orvex::Effects::IParameter* parameter = shader ? shader->GetParameter(name) : nullptr;
  if (parameter) parameter->Get(value);
  return value;
}

bool BoolParameter(Orvex::Effects::IShader* shader, const char* name) {
  bool value = false;
  Orvex::Effects::IParameter* parameter = shader ? shader->GetParameter(name) : nullptr;
  if (parameter) parameter->Get(value);
  return value;
}

TEST(RendererFocus, RadiusFollowsTheFStop) {
  const struct {
    float fStop, radius, tolerance;
  } cases[] = {{7.0f, 3.804f, 0.001f}, {1.0f, 110.04f, 0.01f}, {1.2f, 100.0f, 1e-4f},
               {22.0f, 0.0f, 0.0f},   {40.0f, 0.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(CTolvekRenderer::FocusRadius(c.fStop), c.radius, c.tolerance) << c.fStop;
}

TEST_F(RendererTest, OpenSetsUpTheSessionCameraAndToneMaps) {
  SetMaxPasses(9);
  TolvekPlugIn()->SetPassCount(3);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  EXPECT_EQ(TolvekPlugIn()->GetPassCount(), -5);
  EXPECT_EQ(r.GetMaxPasses(), 9);
  EXPECT_EQ(server->GetRenderer(), &r);

  Orvex::Render::View* view = SessionView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetRenderer(), nullptr);
  EXPECT_EQ(view->GetRenderer()->GetRenderWidth(), 64);
  EXPECT_EQ(view->GetRenderer()->GetRenderHeight(), 48);
  EXPECT_EQ(view->GetRendererControl()->GetHeadNotifyCallback(),
            static_cast<Orvex::Render::IRendererControlNotifyCallback*>(&r));

  // The chain exists before the session opens, so the session runs it.
  ASSERT_NE(r.GetToneMap(), nullptr);
  EXPECT_EQ(view->GetRenderer()->GetToneMap(), r.GetToneMap());
  Orvex::Render::ToneMapCascaded& chain = *r.GetToneMap();
  ASSERT_EQ(chain.GetNumToneMaps(), 2);
  EXPECT_EQ(chain.GetToneMap(0), r.GetExposure());
  auto* denoise = dynamic_cast<Orvex::Render::ToneMapDenoise*>(chain.GetToneMap(1));
  ASSERT_NE(denoise, nullptr);
  EXPECT_EQ(denoise->GetThreshold(), 0.0099999f);
  EXPECT_TRUE(chain.GetToneMapEnabled(chain.GetToneMap(0)));
  EXPECT_TRUE(chain.GetToneMapEnabled(denoise));

  ASSERT_NE(r.GetCamera(), nullptr);
  ASSERT_NE(view->GetRenderer()->GetCameraInstance(), nullptr);
  EXPECT_EQ(view->GetRenderer()->GetCameraInstance()->GetCamera(), r.GetCamera());
  ASSERT_NE(r.GetLensShader(), nullptr);
  EXPECT_EQ(r.GetLensShader()->GetClassName(), "LensFrustumBased");
  EXPECT_EQ(r.GetCamera()->GetLensShader(), r.GetLensShader());
  Orvex::Entities::ICamera::ClipMode mode{};
  float nearClip = 0, farClip = 0;
  r.GetCamera()->GetClipping(mode, nearClip, farClip);
  EXPECT_EQ(static_cast<int>(mode), 1);
  EXPECT_FLOAT_EQ(nearClip, 0.1f);
  EXPECT_FLOAT_EQ(farClip, 100000.0f);
  // The view's depth of field at its defaults: off, f/7.
  EXPECT_FALSE(BoolParameter(r.GetLensShader(), "m_bDoDepthOfField"));
  EXPECT_NEAR(FloatParameter(r.GetLensShader(), "m_fFocusRadius"), 3.804f, 0.001f);
}

TEST_F(RendererTest, OpenFailsOverAnotherSessionAndLeavesItOpen) {
  ASSERT_TRUE(Manager().OpenRenderSession(8, 8, Orvex::Render::IView::kRenderStyle_MultiPass,
                                          Orvex::Render::IView::kAFStyle_None, nullptr));
  Orvex::Render::IView* other = Manager().GetView();
  CTolvekOnlineRenderer& r = Make(64, 48);
  EXPECT_FALSE(r.Open());
  EXPECT_EQ(r.GetCamera(), nullptr);
  EXPECT_EQ(server->GetRenderer(), nullptr);
  EXPECT_FALSE(r.RenderFrame());
  renderer.reset();
  EXPECT_EQ(Manager().GetView(), other);
  Manager().CloseRenderSession();
}

// The display pipeline deletes a renderer on a resize, a failed open and a
// failed first frame while its scene lives on: the scene's next change run
// (here a restart request, which asks the renderer for a restart at once)
// must not reach the deleted renderer.
TEST_F(RendererTest, ADeletedRendererLeavesTheSceneAndANewerOneStays) {
  ASSERT_TRUE(Make(64, 48).Open());
  EXPECT_EQ(server->GetRenderer(), renderer.get());
  renderer->Abort();
  renderer.reset();
  EXPECT_EQ(server->GetRenderer(), nullptr);
  server->OnRestartRequested();

  // A renderer that goes while another is the scene's leaves that one.
  ASSERT_TRUE(Make(64, 48).Open());
  {
    const int size[2] = {32, 24};
    CTolvekOnlineRenderer other(1.0f, false, size, server.get(), nullptr, &server->GetView()->m_vp, false, nullptr);
  }
  EXPECT_EQ(server->GetRenderer(), renderer.get());
}

class RendererLockTest : public RendererTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Renderer, RendererLockTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Locked" : "Unlocked"; });

TEST_P(RendererLockTest, FirstPassUpdatesTheCameraAndAppliesChangesLaterOnesReturnAtOnce) {
  const bool locked = GetParam();
  CTolvekOnlineRenderer& r = Make(64, 48, locked);
  ASSERT_TRUE(r.Open());
  EXPECT_EQ(r.GetStartTime(), 0);
  EXPECT_TRUE(r.WasRestarted());
  bool first = false, second = true, restartedAfterFirst = false;
  OnOtherThread([&] {
    first = r.OnPreRenderPass();
    restartedAfterFirst = r.WasRestarted();
    second = r.OnPreRenderPass();
  });
  EXPECT_EQ(first, !locked);
  EXPECT_EQ(restartedAfterFirst, !locked);
  EXPECT_FALSE(second);
  EXPECT_FALSE(r.WasRestarted());
  EXPECT_EQ(server->applied, 1);
  EXPECT_EQ(server->materialsViewUpdates, 1);
  EXPECT_EQ(server->defaultLightUpdates, 1);
  EXPECT_EQ(r.IsRestartPending(), locked);
  EXPECT_GT(r.GetStartTime(), 0);

  // The scene server got the inverse of the view's camera-to-world (rows
  // are the axes, the last row the translation, as the SDK's matrices
  // keep them): the camera's location maps to the origin, a point ahead of
  // it onto -Z.
  const float* m = server->GetWorldToCamera();
  auto apply = [m](const float p[3], int axis) {
    return p[0] * m[axis] + p[1] * m[4 + axis] + p[2] * m[8 + axis] + m[12 + axis];
  };
  const float eye[3] = {1, 2, 30}, ahead[3] = {1, 2, 20};
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(apply(eye, axis), 0.0f, 1e-4f) << axis;
  EXPECT_NEAR(apply(ahead, 0), 0.0f, 1e-4f);
  EXPECT_NEAR(apply(ahead, 1), 0.0f, 1e-4f);
  EXPECT_NEAR(apply(ahead, 2), -10.0f, 1e-4f);
}

TEST_F(RendererTest, LaterPassesRestartOnRequestAndUpdateTheCameraOnlyForViewChanges) {
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  const struct {
    bool request, viewChanged;
    bool restart;
    int applied, cameraUpdates;
  } steps[] = {{false, false, true, 1, 1},  // the first pass
               {false, false, false, 1, 1}, {true, false, true, 2, 1}, {false, true, false, 2, 1},
               {true, true, true, 3, 2},    {false, false, false, 3, 2}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    const auto& step = steps[i];
    server->viewChanged = step.viewChanged;
    if (step.request) r.RequestRestart();
    bool restart = false;
    OnOtherThread([&] { restart = r.OnPreRenderPass(); });
    EXPECT_EQ(restart, step.restart) << "step " << i;
    EXPECT_EQ(server->applied, step.applied) << "step " << i;
    EXPECT_EQ(server->materialsViewUpdates, step.cameraUpdates) << "step " << i;
    EXPECT_EQ(server->defaultLightUpdates, step.cameraUpdates) << "step " << i;
  }
  // Requests from the UI thread of a frame still running restart nothing
  // there: the control stays idle.
  EXPECT_EQ(ControlState(), State::kRenderState_Idle);
}

TEST_F(RendererTest, UnlockingWithARestartPendingRestarts) {
  CTolvekOnlineRenderer& r = Make(64, 48, true);
  ASSERT_TRUE(r.Open());
  // UpdateAndRestart clears a pause: that shows whether it ran.
  r.SetPaused(true);
  r.SetLocked(true);
  EXPECT_TRUE(r.IsPaused());
  r.SetLocked(false);
  EXPECT_FALSE(r.IsLocked());
  EXPECT_FALSE(r.IsPaused());

  OnOtherThread([&] { r.OnPreRenderPass(); });  // takes the pending restart
  ASSERT_FALSE(r.IsRestartPending());
  r.SetPaused(true);
  r.SetLocked(true);
  r.SetLocked(false);
  EXPECT_TRUE(r.IsPaused());
}

TEST_F(RendererTest, UpdateAndRestartCallsTheManagerOnlyForACompletedFrameOrWhenForced) {
  SetMaxPasses(2);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  FrameCounter frames;
  ASSERT_TRUE(Manager().RegisterNotifyCallback(&frames));
  ASSERT_TRUE(r.RenderFrame());
  auto framesDone = [&](int count) {
    return WaitFor([&] { return frames.ended == count && ControlState() == State::kRenderState_Done; });
  };
  ASSERT_TRUE(framesDone(1));
  ASSERT_TRUE(r.IsCompleted());
  // A call that reaches the manager starts a frame at once; one that does
  // not never starts one, so a short wait shows nothing.
  auto startsNoFrame = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return frames.started == frames.ended;
  };

  // Locked: nothing happens, not even with force, and a pause stays.
  r.SetLocked(true);
  r.SetPaused(true);
  EXPECT_TRUE(r.UpdateAndRestart(true));
  EXPECT_TRUE(r.IsPaused());
  EXPECT_TRUE(startsNoFrame());
  r.SetLocked(false);

  // The first pass of a new frame clears the completed flag.
  OnOtherThread([&] { r.OnPostRenderPass(0, 1.0, 1.0); });
  ASSERT_FALSE(r.IsCompleted());
  EXPECT_TRUE(r.UpdateAndRestart(false));
  EXPECT_FALSE(r.IsPaused());
  EXPECT_TRUE(startsNoFrame());
  EXPECT_EQ(frames.started, 1);

  EXPECT_TRUE(r.UpdateAndRestart(true));
  ASSERT_TRUE(framesDone(2));
  ASSERT_TRUE(r.IsCompleted());
  EXPECT_TRUE(r.UpdateAndRestart(false));
  ASSERT_TRUE(framesDone(3));
  EXPECT_EQ(frames.started, 3);
  Manager().UnRegisterNotifyCallback(&frames);
}

// A frame that reaches its last pass leaves the renderer idle: the heap's
// free memory goes back to the system then, once a frame. A frame stopped
// before its last pass gives nothing back (another frame follows).
TEST_F(RendererTest, AFinishedFrameGivesTheFreeMemoryBackOnce) {
  std::atomic<int> given{0};
  TolvekFreeMemoryGiverForTests giver([&] { ++given; });
  SetMaxPasses(3);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  FrameCounter frames;
  RegisteredCallback registered(Manager(), frames);
  ASSERT_TRUE(r.RenderFrame());
  EXPECT_TRUE(WaitFor([&] { return frames.ended == 1 && ControlState() == State::kRenderState_Done; }));
  EXPECT_TRUE(r.IsCompleted());
  EXPECT_TRUE(TolvekWaitForFreeMemoryGiven(std::chrono::minutes(1)));
  EXPECT_EQ(given.load(), 1);
}

TEST_F(RendererTest, AFrameStoppedBeforeItsLastPassGivesNothingBack) {
  std::atomic<int> given{0};
  TolvekFreeMemoryGiverForTests giver([&] { ++given; });
  SetMaxPasses(256);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  // Paused, the frame waits before its next pass, far from its last one.
  r.SetPaused(true);
  ASSERT_TRUE(r.RenderFrame());
  EXPECT_TRUE(WaitFor([&] { return r.IsFrameRunning(); }));
  EXPECT_TRUE(r.Abort());
  EXPECT_FALSE(r.IsFrameRunning());
  EXPECT_FALSE(r.IsCompleted());
  EXPECT_FALSE(TolvekIsFreeMemoryGiveBackPending());
  EXPECT_EQ(given.load(), 0);
}

// The give-back runs off the render loop: an edit that comes right after a
// picture finished, while the give-back of that picture is under way (here
// one that returns only once let go), restarts the renderer at once, and
// its picture is finished with the give-back still held. The memory goes
// back again after that picture's last pass.
TEST_F(RendererTest, AnEditRightAfterAPictureDoesNotWaitForTheGiveBack) {
  HeldGiveBack held;
  TolvekFreeMemoryGiverForTests giver([&] { held.Enter(); });
  LetGoAtScopeEnd letGo{held};  // before the guard restores the giver
  SetMaxPasses(3);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  FrameCounter frames;
  RegisteredCallback registered(Manager(), frames);
  ASSERT_TRUE(r.RenderFrame());
  ASSERT_TRUE(WaitFor([&] { return held.entered == 1; }));

  std::future<bool> edit = std::async(std::launch::async, [&] { return r.UpdateAndRestart(false); });
  const bool returned = edit.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the edit waited for the give-back";
  if (!returned) held.LetGo();
  EXPECT_TRUE(edit.get());
  ASSERT_TRUE(returned);
  EXPECT_TRUE(WaitFor([&] { return frames.ended == 2 && ControlState() == State::kRenderState_Done; }));
  EXPECT_TRUE(r.IsCompleted());
  EXPECT_EQ(held.returned, 0) << "the second picture finished while the first give-back was held";
  EXPECT_TRUE(TolvekIsFreeMemoryGiveBackPending());

  held.LetGo();
  EXPECT_TRUE(TolvekWaitForFreeMemoryGiven(std::chrono::minutes(1)));
  EXPECT_EQ(held.entered, 2) << "one give-back for each picture, the second after its last pass";
  EXPECT_EQ(held.returned, 2);
}

TEST_F(RendererTest, RestartRequestsOnTheRenderThreadAreTakenByTheNextPass) {
  SetMaxPasses(3);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  ASSERT_TRUE(r.RenderFrame());
  ASSERT_TRUE(WaitFor([&] { return ControlState() == State::kRenderState_Done; }));
  ASSERT_EQ(server->applied, 1);
  ASSERT_TRUE(r.IsCompleted());

  // As the scene's change queue does: a change applied inside the next
  // frame's first pass asks for a restart from the render thread, while the
  // renderer still counts as completed. Waiting there for the control's
  // loop would never end.
  std::atomic<bool> asked{false};
  server->onApply = [&](int applied) {
    if (applied != 2) return;
    r.RequestRestart();
    asked = true;
  };
  r.RequestRestart();
  ASSERT_TRUE(WaitFor([&] { return server->applied == 3 && ControlState() == State::kRenderState_Done; }));
  EXPECT_TRUE(asked);
  EXPECT_FALSE(r.IsRestartPending());
  EXPECT_TRUE(r.IsCompleted());
}

// Registered ahead of the renderer, holds frames as they begin, before the
// renderer hears of them: frame `hold` until the render control is told to
// abort, later frames until `open` (each for a minute at most).
class FrameStartGate : public FrameCounter {
 public:
  explicit FrameStartGate(Orvex::Render::IRendererControl& control) : m_control(control) {}
  void OnPreRenderFrame() override {
    const int frame = ++started;
    if (frame == hold) held = true;
    auto waiting = [&] { return frame == hold ? m_control.GetState() != State::kRenderState_Abort : frame > hold && !open; };
    for (int i = 0; i < 6000 && waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int hold = 0;
  std::atomic<bool> held{false};
  std::atomic<bool> open{false};

 private:
  Orvex::Render::IRendererControl& m_control;
};

// A restart asked for while the frame of the restart before begins: the
// control takes it after the renderer was asked but before the frame told
// the renderer it began, and ends that frame after its first pass. The frame
// was stopped; no pass failed, so the view does not say it cannot render.
TEST_F(RendererTest, AFrameStoppedAsItBeginsIsNoFailedPass) {
  SetMaxPasses(256);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  FrameStartGate gate(*SessionView()->GetRendererControl());
  gate.hold = 2;
  ASSERT_TRUE(Manager().UnRegisterNotifyCallback(&r));
  ASSERT_TRUE(Manager().RegisterNotifyCallback(&gate));
  ASSERT_TRUE(Manager().RegisterNotifyCallback(&r));
  ASSERT_TRUE(r.RenderFrame());
  ASSERT_TRUE(WaitFor([&] { return r.IsFrameRunning(); }));

  ASSERT_TRUE(r.UpdateAndRestart(true));
  ASSERT_TRUE(WaitFor([&] { return gate.held.load(); }));
  ASSERT_TRUE(r.UpdateAndRestart(true));
  // The third frame waits at the gate: what the second left stays to see.
  EXPECT_EQ(gate.ended, 2);
  EXPECT_FALSE(r.EndedShort());
  gate.open = true;
  ASSERT_TRUE(r.Abort());
  Manager().UnRegisterNotifyCallback(&gate);
}

// A frame that begins after a completed one is not completed until its own
// last pass: held at its start, the renderer says it is running and not
// completed (a capture waiting for the picture, or the view's "done",
// would otherwise take the last frame's picture for this one's).
TEST_F(RendererTest, ABeginningFrameIsNotCompletedUntilItsLastPass) {
  SetMaxPasses(2);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  FrameStartGate gate(*SessionView()->GetRendererControl());
  gate.open = true;
  ASSERT_TRUE(Manager().RegisterNotifyCallback(&gate));
  ASSERT_TRUE(r.RenderFrame());
  ASSERT_TRUE(WaitFor([&] { return gate.ended == 1 && ControlState() == State::kRenderState_Done; }));
  ASSERT_TRUE(r.IsCompleted());

  gate.open = false;
  ASSERT_TRUE(r.UpdateAndRestart(true));
  ASSERT_TRUE(WaitFor([&] { return gate.started == 2; }));
  EXPECT_TRUE(r.IsFrameRunning());
  EXPECT_FALSE(r.IsCompleted());
  gate.open = true;
  ASSERT_TRUE(WaitFor([&] { return gate.ended == 2 && ControlState() == State::kRenderState_Done; }));
  EXPECT_TRUE(r.IsCompleted());
  Manager().UnRegisterNotifyCallback(&gate);
}

// Counts frames and runs the test's work once, on the render thread, at the
// pre-pass notification that follows pass `after`. Registered after the
// renderer, it runs after the renderer's own pre-pass decision, so a request
// made there is one made during the next pass.
class PrePassHook : public FrameCounter {
 public:
  bool OnPreRenderPass() override {
    if (m_lastPass == after && work) {
      work();
      work = nullptr;
    }
    return false;
  }
  void OnPostRenderPass(int pass, double, double) override { m_lastPass = pass; }
  int after = 0;
  std::function<void()> work;

 private:
  std::atomic<int> m_lastPass{-100};
};

class RestartAfterLastPassTest : public RendererTest, public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Renderer, RestartAfterLastPassTest,
                         ::testing::Values("Edit", "EditOnTheRenderThread", "Unlock"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A change, or an unlock with a change waiting, that arrives during the
// frame's last pass finds no later pass to take the pending restart: the
// view's timer restarts the renderer once the frame has ended, and only
// once.
TEST_P(RestartAfterLastPassTest, RestartsOnceTheFrameHasEnded) {
  const std::string when = GetParam();
  SetMaxPasses(2);
  CTolvekOnlineRenderer& r = Make(64, 48, when == "Unlock");
  ASSERT_TRUE(r.Open());
  PrePassHook hook;
  ASSERT_TRUE(Manager().RegisterNotifyCallback(&hook));
  auto framesDone = [&](int count) {
    return WaitFor([&] { return hook.ended == count && ControlState() == State::kRenderState_Done; });
  };
  auto arm = [&] {
    hook.after = 0;  // so during pass 1, the last
    hook.work = [&] {
      if (when == "Edit") OnOtherThread([&] { r.RequestRestart(); });
      if (when == "EditOnTheRenderThread") r.RequestRestart();
      if (when == "Unlock") OnOtherThread([&] { r.SetLocked(false); });
    };
  };
  int frames = 1;
  if (when == "Unlock") {
    arm();
    r.RequestRestart();  // an edit while locked waits
    ASSERT_TRUE(r.RenderFrame());
  } else {
    // The first frame takes the restart a new renderer has pending (and
    // begins again after its first pass); the second runs straight through.
    ASSERT_TRUE(r.RenderFrame());
    ASSERT_TRUE(framesDone(1));
    ASSERT_FALSE(r.IsRestartPending());
    arm();
    ASSERT_TRUE(r.UpdateAndRestart(true));
    frames = 2;
  }
  ASSERT_TRUE(framesDone(frames));
  ASSERT_TRUE(r.IsCompleted());
  ASSERT_TRUE(r.IsRestartPending());
  EXPECT_FALSE(r.IsLocked());
  const int applied = server->applied;

  r.OnTimerTick();
  ASSERT_TRUE(framesDone(frames + 1)) << "the pending restart was never taken";
  EXPECT_EQ(hook.started, frames + 1);
  EXPECT_EQ(server->applied, applied + 1);
  EXPECT_FALSE(r.IsRestartPending());
  EXPECT_TRUE(r.IsCompleted());

  // Nothing is pending any more: a tick starts no frame.
  r.OnTimerTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(hook.started, frames + 1);
  Manager().UnRegisterNotifyCallback(&hook);
}

class ViewportAfterLastPassTest : public RendererTest, public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Renderer, ViewportAfterLastPassTest, ::testing::Values("DuringTheLastPass", "AfterTheFrame"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A view change restarts the renderer before the pipeline publishes the new
// viewport; a short frame can end before that, its last pass showing the old
// viewport, and no pass of it would ever show the new one. The renderer
// starts a new frame for a viewport published after the last pass began
// (at the view's timer, or at once when the frame had ended), once; the
// same viewport published again starts none.
TEST_P(ViewportAfterLastPassTest, StartsOneNewFrameForIt) {
  const bool during = std::string(GetParam()) == "DuringTheLastPass";
  SetMaxPasses(2);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  PrePassHook hook;
  ASSERT_TRUE(Manager().RegisterNotifyCallback(&hook));
  auto framesDone = [&](int count) {
    return WaitFor([&] { return hook.ended == count && ControlState() == State::kRenderState_Done; });
  };
  auto shows = [&](const KV_Viewport& viewport) {
    CUlvaneUiDib* bitmap = r.LockFrame(viewport, false);
    if (bitmap) r.UnlockFrame();
    return bitmap != nullptr;
  };
  const KV_Viewport first = server->GetView()->m_vp;
  KV_Viewport moved = first;
  moved.SetCameraFrame(KV_3dPoint{-4, 2, 30}, KV_3dVector{0, 0, -1}, KV_3dVector{0, 1, 0});
  ASSERT_TRUE(r.RenderFrame());
  ASSERT_TRUE(framesDone(1));
  ASSERT_TRUE(shows(first));
  int frames = 1;
  if (during) {
    // The renderer's own pre-pass copied the viewport before the hook runs:
    // the new one arrives while the last pass renders the old one.
    hook.after = 0;
    hook.work = [&] { OnOtherThread([&] { r.PublishViewport(moved); }); };
    ASSERT_TRUE(r.UpdateAndRestart(true));
    ASSERT_TRUE(framesDone(2));
    frames = 2;
    ASSERT_TRUE(r.IsCompleted());
    ASSERT_TRUE(shows(first));
    ASSERT_FALSE(r.IsRestartPending());
    r.OnTimerTick();
  } else {
    r.PublishViewport(moved);
  }
  ASSERT_TRUE(framesDone(frames + 1)) << "the published viewport never got a frame";
  EXPECT_TRUE(r.IsCompleted());
  EXPECT_TRUE(shows(moved));
  EXPECT_FALSE(shows(first));

  // Nothing changed since: neither a publish nor a tick starts a frame.
  r.PublishViewport(moved);
  r.OnTimerTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(hook.started, frames + 1);
  EXPECT_TRUE(r.IsCompleted());
  Manager().UnRegisterNotifyCallback(&hook);
}

// The UI thread replaces the scene's view while the render thread's passes
// place the camera from it: each pass works on a copy taken under the
// scene's lock, and the pass after the last change places the camera of the
// last view.
TEST_F(RendererTest, PassesPlaceTheCameraFromTheViewTheUIThreadReplaces) {
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  server->viewChanged = true;
  std::atomic<bool> stop{false};
  std::thread render([&] {
    while (!stop.load()) r.OnPreRenderPass();
  });
  KV_3dmView before = *server->GetView();
  for (int round = 1; round <= 20; ++round) {
    KV_3dmView now = before;
    now.m_vp.SetCameraFrame(KV_3dPoint{double(round), 2, 30}, KV_3dVector{0, 0, -1}, KV_3dVector{0, 1, 0});
    server->OnViewChanged(before, now);
    before = now;
  }
  stop = true;
  render.join();
  OnOtherThread([&] { r.OnPreRenderPass(); });
  // The last view's camera, at (20, 2, 30), is the origin of camera space.
  const float* m = server->GetWorldToCamera();
  EXPECT_NEAR(20 * m[0] + 2 * m[4] + 30 * m[8] + m[12], 0.0f, 1e-4f);
  EXPECT_NEAR(20 * m[1] + 2 * m[5] + 30 * m[9] + m[13], 0.0f, 1e-4f);
  EXPECT_NEAR(20 * m[2] + 2 * m[6] + 30 * m[10] + m[14], 0.0f, 1e-4f);
}

class RendererPauseTest : public RendererTest, public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Renderer, RendererPauseTest, ::testing::Values("SetPaused", "Abort", "UpdateAndRestart"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(RendererPauseTest, HoldsThePassUntilReleased) {
  const std::string release = GetParam();
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  r.SetPaused(true);
  std::future<bool> pass = std::async(std::launch::async, [&] { return r.OnPreRenderPass(); });
  // A paused pass never returns by itself.
  EXPECT_EQ(pass.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(server->applied, 0);
  if (release == "SetPaused") r.SetPaused(false);
  if (release == "Abort") r.Abort();
  if (release == "UpdateAndRestart") r.UpdateAndRestart(false);
  EXPECT_FALSE(r.IsPaused());
  EXPECT_TRUE(pass.get());
  EXPECT_EQ(server->applied, 1);
}

class RendererDestroyTest : public RendererTest, public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Renderer, RendererDestroyTest, ::testing::Values("AbortThenDelete", "DisplayDestroyed"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(RendererDestroyTest, APausedRendererRendersNothingAndGoesCleanly) {
  SetMaxPasses(4);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  r.SetPaused(true);
  ASSERT_TRUE(r.RenderFrame());
  ASSERT_TRUE(WaitFor([&] { return r.IsFrameRunning(); }));
  EXPECT_EQ(server->applied, 0);
  EXPECT_EQ(TolvekPlugIn()->GetPassCount(), -5);
  if (std::string(GetParam()) == "DisplayDestroyed") {
    renderer.release()->OnDisplayDestroyed();
  } else {
    EXPECT_TRUE(r.Abort());
    renderer.reset();
  }
  EXPECT_EQ(Manager().GetView(), nullptr);
}

class RendererLensTest : public RendererTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Renderer, RendererLensTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "StartsParallel" : "StartsPerspective";
                         });

TEST_P(RendererLensTest, LensFollowsTheProjection) {
  const bool parallel = GetParam();
  server->GetView()->m_vp.SetProjection(!parallel);
  CTolvekPelkViewData* data = server->LockPelkViewData();
  ASSERT_NE(data, nullptr);
  data->Find(L"dof-on")->SetValue(true);
  data->Find(L"dof-fstop")->SetValue(1.0f);
  server->UnlockPelkViewData();
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  const char* kPerspective = "LensFrustumBased";
  const char* kParallel = "LensFrustumBasedOrtho";
  ASSERT_NE(r.GetLensShader(), nullptr);
  EXPECT_EQ(r.GetLensShader()->GetClassName(), parallel ? kParallel : kPerspective);
  OnOtherThread([&] { r.OnPreRenderPass(); });

  KV_Viewport& viewport = server->GetView()->m_vp;
  viewport.SetProjection(parallel);
  viewport.SetFrustum(-0.8, 0.6, -0.5, 0.45, 2.0, 500.0);
  server->viewChanged = true;
  r.RequestRestart();
  OnOtherThread([&] { r.OnPreRenderPass(); });
  Orvex::Effects::IShader* lens = r.GetLensShader();
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(lens->GetClassName(), parallel ? kPerspective : kParallel);
  EXPECT_EQ(r.GetCamera()->GetLensShader(), lens);
  EXPECT_EQ(FloatParameter(lens, "m_fFrustumLeft"), static_cast<float>(viewport.FrustumLeft()));
  EXPECT_EQ(FloatParameter(lens, "m_fFrustumRight"), static_cast<float>(viewport.FrustumRight()));
  EXPECT_EQ(FloatParameter(lens, "m_fFrustumBottom"), static_cast<float>(viewport.FrustumBottom()));
  EXPECT_EQ(FloatParameter(lens, "m_fFrustumTop"), static_cast<float>(viewport.FrustumTop()));
  EXPECT_EQ(FloatParameter(lens, "m_fFrustumNear"), static_cast<float>(viewport.FrustumNear()));
  // The new lens keeps the view's depth of field.
  EXPECT_TRUE(BoolParameter(lens, "m_bDoDepthOfField"));
  EXPECT_NEAR(FloatParameter(lens, "m_fFocusRadius"), 110.04f, 0.01f);
  EXPECT_EQ(FloatParameter(lens, "m_fFocusDistance"), static_cast<float>(viewport.TargetDistance(true)));
}

struct SamplingCase {
  const char* name;
  bool adaptive, tracking;
  Orvex::Render::IView::AFStyle style;
};

void PrintTo(const SamplingCase& c, std::ostream* out) { *out << c.name; }

const SamplingCase kSamplingCases[] = {
    {"Adaptive", true, false, Orvex::Render::IView::kAFStyle_NSucceed},
    {"NotAdaptive", false, false, Orvex::Render::IView::kAFStyle_None},
    {"AdaptiveWhileTracking", true, true, Orvex::Render::IView::kAFStyle_None},
    {"NotAdaptiveWhileTracking", false, true, Orvex::Render::IView::kAFStyle_None}};

class RendererSamplingTest : public RendererTest, public ::testing::WithParamInterface<SamplingCase> {
 protected:
  void TearDown() override {
    TrackerSwitch("VispundTestSetEnabled", -1);
    RendererTest::TearDown();
  }
};
INSTANTIATE_TEST_SUITE_P(Renderer, RendererSamplingTest, ::testing::ValuesIn(kSamplingCases),
                         [](const ::testing::TestParamInfo<SamplingCase>& info) { return std::string(info.param.name); });

TEST_P(RendererSamplingTest, AdaptiveSamplingFollowsTheDocumentUnlessTheTrackerRuns) {
  const SamplingCase& c = GetParam();
  TrackerSwitch("VispundTestSetEnabled", c.tracking ? 1 : 0);
  ASSERT_TRUE(TolvekChangeSettingsWithoutUndo([&](CTolvekDocument& document) {
    document.SetAdaptiveSamplingOn(c.adaptive);
    document.SetAdaptiveThreshold(0.02f);
    return true;
  }));
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  EXPECT_EQ(Manager().GetAFSamplerStyle(), c.style);
  if (c.style != Orvex::Render::IView::kAFStyle_None) {
    EXPECT_FLOAT_EQ(Manager().GetAFSamplerThreshold(), 0.02f);
  }

  // Settings applied later follow the same rule; the frame is not restarted.
  CTolvekDocumentRenderSettings settings;
  CTolvekDocument().GetRenderSettings(settings);
  settings.adaptiveSamplingOn = !c.adaptive;
  settings.maxNumPasses = 17;
  settings.adaptiveThreshold = 0.03f;
  // The answer is the threshold's, which only a sampler takes.
  const bool sampling = !c.adaptive && !c.tracking;
  EXPECT_EQ(r.ApplySettings(settings), sampling);
  EXPECT_EQ(r.GetMaxPasses(), 17);
  EXPECT_EQ(Manager().GetAFSamplerStyle(),
            sampling ? Orvex::Render::IView::kAFStyle_NSucceed : Orvex::Render::IView::kAFStyle_None);
  if (sampling) {
    EXPECT_FLOAT_EQ(Manager().GetAFSamplerThreshold(), 0.03f);
  }
  EXPECT_EQ(ControlState(), State::kRenderState_Idle);
}

TEST_F(RendererTest, DepthOfFieldReadsTheViewData) {
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  const struct {
    float fStop, radius, tolerance;
  } cases[] = {{1.0f, 110.04f, 0.01f}, {7.0f, 3.804f, 0.001f}, {30.0f, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    CTolvekPelkViewData* data = server->LockPelkViewData();
    ASSERT_NE(data, nullptr);
    data->Find(L"dof-on")->SetValue(true);
    data->Find(L"dof-use-view-target-on")->SetValue(true);
    data->Find(L"dof-fstop")->SetValue(c.fStop);
    server->UnlockPelkViewData();
    r.SetDepthOfField();
    EXPECT_TRUE(BoolParameter(r.GetLensShader(), "m_bDoDepthOfField"));
    EXPECT_NEAR(FloatParameter(r.GetLensShader(), "m_fFocusRadius"), c.radius, c.tolerance) << c.fStop;
    EXPECT_EQ(FloatParameter(r.GetLensShader(), "m_fFocusDistance"),
              static_cast<float>(server->GetView()->m_vp.TargetDistance(true)));
  }
  // Focused at the view target, the distance follows the view at camera updates.
  server->GetView()->m_vp.SetTargetPoint(KV_3dPoint{1, 2, -12});
  server->viewChanged = true;
  OnOtherThread([&] { r.OnPreRenderPass(); });
  EXPECT_EQ(FloatParameter(r.GetLensShader(), "m_fFocusDistance"),
            static_cast<float>(server->GetView()->m_vp.TargetDistance(true)));
  EXPECT_NEAR(FloatParameter(r.GetLensShader(), "m_fFocusDistance"), 42.0f, 1e-3f);
}

// A focus distance stored with units is a length in the view's own
// document's units, whichever document is active: 0.25 m in a document of
// millimetres while one of metres is active.
TEST_F(RendererTest, TheFocusDistanceIsInTheViewsOwnDocumentsUnitsWhileAnotherIsActive) {
  doc->Properties().m_model_units = UL_millimeters;
  CUlvaneDoc* other = UlvaneApp().NewDocument();
  ASSERT_NE(other, nullptr);
  other->Properties().m_model_units = UL_meters;
  UlvaneApp().SetActiveDoc(other);
  CTolvekOnlineRenderer& r = Make(64, 48);
  ASSERT_TRUE(r.Open());
  CTolvekPelkViewData* data = server->LockPelkViewData();
  ASSERT_NE(data, nullptr);
  data->Find(L"dof-on")->SetValue(true);
  data->Find(L"dof-use-view-target-on")->SetValue(false);
  data->Find(L"dof-focus-distance")->SetAsModelFloat(0.25, UL_meters);
  server->UnlockPelkViewData();
  r.SetDepthOfField();
  EXPECT_NEAR(FloatParameter(r.GetLensShader(), "m_fFocusDistance"), 250.0f, 1e-3f);
}

}  // namespace
