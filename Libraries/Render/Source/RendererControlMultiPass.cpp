// The render control's public operations: set-up, the render thread's life,
// frame requests from the client, the render lock and the settings.

#include <Orvex/Render/RendererControlMultiPass.h>

#include <algorithm>

#include <Orvex/IMgrConsole.h>
#include <Orvex/MutexLock.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/WaitTime.h>

#include "NotifyCallbackList.h"
#include "RenderThread.h"

namespace Orvex::Render {

// Turns client calls into changes of m_state and of the render thread's command, which RunPassLoop
// reads on that thread. The first RenderFrame after Init starts the thread, and later ones restart
// the frame. m_stateLock guards m_state and m_counterLock the pass counters; m_loopLock is held
// for a whole pass loop, so taking it means waiting until the loop has ended. Where these are
// nested, the order is loop, state, counter. The nested class only forwards the client interface
// to the control.
class RendererControlMultiPass::MultiPassInterface : public IRendererControlInterfaceMultiPass {
 public:
  explicit MultiPassInterface(RendererControlMultiPass& control) : m_control(control) {}
  int GetType() override { return kMultiPass; }
  bool RenderFrame(bool startIdle) override { return m_control.RenderFrame(startIdle); }
  void Shutdown() override { m_control.Shutdown(); }
  bool Abort() override { return m_control.Abort(); }
  bool UpdateAndRestart() override { return m_control.UpdateAndRestart(); }
  void RequireRestart(bool wake) override { m_control.RequireRestart(wake); }
  void Pause() override { m_control.Pause(); }
  void Resume() override { m_control.Resume(); }
  void SetMaxNumPasses(int passes) override { m_control.SetMaxNumPasses(passes); }
  void SetMaxNumFractionalPasses(int passes) override { m_control.SetMaxNumFractionalPasses(passes); }
  void SetSamplesPerPixelPerPass(int samples) override { m_control.SetSamplesPerPixelPerPass(samples); }
  void SetNormalizeByAlpha(bool byAlpha) override { m_control.SetNormalizeByAlpha(byAlpha); }
  void SetAdaptiveDegradationOn(bool on) override { m_control.SetAdaptiveDegradationOn(on); }
  void SetTargetInitialPassTime(int ms) override { m_control.SetTargetInitialPassTime(ms); }

 private:
  // The control owns this object through m_interface, so the reference stays valid for the
  // object's life.
  RendererControlMultiPass& m_control;
};

// Gives null for any other type. No pointer to the new control is kept here, so it belongs to the
// caller.
IRendererControl* CreateStdRendererControl(int type) {
  return type == IRendererControlInterfaceMultiPass::kMultiPass ? new RendererControlMultiPass() : nullptr;
}

RendererControlMultiPass::RendererControlMultiPass()
    : m_callbacks(std::make_unique<NotifyCallbackList>()), m_interface(std::make_unique<MultiPassInterface>(*this)) {}

RendererControlMultiPass::~RendererControlMultiPass() {
  // The thread goes first, because its pass loop still calls through m_callbacks.
  ShutdownRenderThread();
  m_interface.reset();
  m_callbacks->Clear();
}

// The requested type is ignored; callers get the multi-pass interface whatever they ask for.
InterfaceBase* RendererControlMultiPass::GetInterface(int) { return m_interface.get(); }

bool RendererControlMultiPass::Init(IRenderer* renderer, IQuarvelContext* context, Effects::IMgrEffects* mgrEffects) {
  if (renderer == nullptr || context == nullptr || m_interface == nullptr) return false;
  // The cast gives null both for a missing interface and for one of another type. Either way Init
  // returns before it stops the thread or replaces anything, so the earlier set-up stays in use.
  auto* passInterface =
      dynamic_cast<IRendererInterfaceMultiPass*>(renderer->GetInterface(IRendererInterfaceMultiPass::kMultiPass));
  if (passInterface == nullptr) return false;
  // The render thread reads what Init replaces.
  if (m_thread != nullptr) ShutdownRenderThread();

  m_renderer = renderer;
  m_rendererInterface = passInterface;
  m_context = context;
  m_mgrEffects = mgrEffects;

  MutexLock counter(m_counterLock);
  m_passCounter = 0;
  // Frames begin at a pass number of zero or below: with three fractional passes the first one is
  // -3, and ApplyDegradation later moves the start between -3 and 0.
  m_initialPass = -m_maxNumFractionalPasses;
  m_initialPassPending = false;
  m_firstPassRing = 0;
  // Until this has been counted down, ApplyDegradation only records first-pass times and leaves
  // the initial pass alone.
  m_coolDown = kDegradationCoolDown;
  m_firstPassMs[0] = m_firstPassMs[1] = 0;
  return true;
}

// startIdle matters only when this call starts the thread; with a thread in place the call is a
// restart.
bool RendererControlMultiPass::RenderFrame(bool startIdle) {
  if (m_thread == nullptr) return StartRenderThread(startIdle);
  return UpdateAndRestart();
}

bool RendererControlMultiPass::StartRenderThread(bool startIdle) {
  if (m_rendererInterface == nullptr) return false;
  // A running thread is stopped before the state lock is taken: its pass
  // loop may be waiting for that lock.
  if (m_thread != nullptr) ShutdownRenderThread();

  MutexLock state(m_stateLock);
  auto thread = std::make_unique<RenderThread>(kRenderThreadName, m_context, [this] { RunPassLoop(); });
  // Kept in a local until it has started: after a failure m_thread is still null, and the next
  // RenderFrame tries again.
  if (!thread->Start()) return false;
  // Stored before any run is asked for, as RunPassLoop dereferences m_thread; until then the new
  // thread sleeps on kWait.
  m_thread = std::move(thread);
  if (startIdle) {
    m_state = kRenderState_Ready;
  } else {
    m_state = kRenderState_Restart;
    // ClaimRun turns kRunAgain into kRun, and EndRun turns that into kWait, so this asks for one
    // run.
    m_thread->SetCommandAndWake(RenderThread::kRunAgain);
  }
  return true;
}

bool RendererControlMultiPass::ShutdownRenderThread() {
  if (m_thread == nullptr) {
    SetState(kRenderState_Idle);
    return false;
  }
  // Stop waits for the worker to finish, which on the worker itself would never happen.
  if (m_thread->IsCallingThread()) {
    GetMgrConsole()->Error("RendererControlMultiPass::%s called on the render thread\n", "ShutdownRenderThread");
    return false;
  }
  // Set before Stop so that a running loop leaves at its next exit check, even with its first pass
  // still pending. The state lock is not held across Stop, because the loop needs it to get out.
  SetState(kRenderState_ShuttingDown);
  m_thread->Stop();
  m_thread.reset();
  SetState(kRenderState_Shutdown);
  return true;
}

// Without a thread there is nothing to stop and the call succeeds; it is refused when the caller
// holds the render lock.
bool RendererControlMultiPass::Abort() {
  if (m_thread == nullptr) return true;
  if (HoldsRenderLock("Abort")) return false;
  {
    MutexLock state(m_stateLock);
    m_state = kRenderState_Abort;
    AbortRunningPass();
    // A frame that was asked for but has not begun does not begin.
    m_thread->CancelRun();
  }
  // Returns once no pass loop runs.
  MutexLock loop(m_loopLock);
  return true;
}

bool RendererControlMultiPass::UpdateAndRestart() {
  if (m_thread == nullptr) return true;
  if (HoldsRenderLock("UpdateAndRestart")) return false;
  {
    MutexLock state(m_stateLock);
    // An idle thread needs only the command: no loop has to end, and the loop sets the rendering
    // state itself when it claims the run.
    if (m_thread->ReplaceCommand(RenderThread::kWait, RenderThread::kRun)) return true;
    m_state = kRenderState_Abort;
    AbortRunningPass();
  }
  // The state lock was let go before this wait, since the loop takes it on its way out. Taking it
  // again after the loop lock follows the order used in RunPassLoop.
  MutexLock loop(m_loopLock);
  MutexLock state(m_stateLock);
  m_state = kRenderState_Restart;
  // If an earlier run was asked for but has not been claimed, this overwrites its command and the
  // two requests become one run.
  m_thread->SetCommandAndWake(RenderThread::kRunAgain);
  return true;
}

// Unlike UpdateAndRestart, this neither interrupts the running pass nor waits: the loop finds the
// restart state before its next pass and goes back to the initial pass.
void RendererControlMultiPass::RequireRestart(bool wake) {
  MutexLock state(m_stateLock);
  if (m_state == kRenderState_Rendering) {
    m_state = kRenderState_Restart;
  } else if (wake && m_thread != nullptr) {
    m_state = kRenderState_Restart;
    // Replaces kWait only, so a kExit already given to the thread is not lost.
    m_thread->ReplaceCommand(RenderThread::kWait, RenderThread::kRunAgain);
  }
}

IRendererControl::RenderState RendererControlMultiPass::GetState() {
  MutexLock state(m_stateLock);
  return m_state;
}

// Takes the state lock itself; code that already holds it, such as Abort, writes m_state directly.
void RendererControlMultiPass::SetState(RenderState value) {
  MutexLock state(m_stateLock);
  m_state = value;
}

bool RendererControlMultiPass::IsInitialPassPending() {
  MutexLock counter(m_counterLock);
  return m_initialPassPending;
}

void RendererControlMultiPass::AbortRunningPass() {
  // A frame's first pass always completes.
  if (!IsInitialPassPending()) m_rendererInterface->AbortPass();
}

bool RendererControlMultiPass::AcquireRenderLock(unsigned long timeoutMs) {
  // Compared before the cast: where unsigned long has 64 bits, 4294967301 would otherwise be cut
  // down to a wait of 5 ms.
  return m_renderLock.Acquire(timeoutMs >= kWaitInfinite ? kWaitInfinite : static_cast<uint32_t>(timeoutMs));
}

void RendererControlMultiPass::ReleaseRenderLock() { m_renderLock.Release(); }

bool RendererControlMultiPass::HoldsRenderLock(const char* operation) {
  if (!m_renderLock.IsOwnedByCallingThread()) return false;
  // The pass loop may be waiting for this very lock: waiting for the loop
  // would never end.
  GetMgrConsole()->Error("RendererControlMultiPass::%s called while holding the render lock\n", operation);
  return true;
}

bool RendererControlMultiPass::RegisterNotifyCallback(IRendererControlNotifyCallback* callback) {
  return m_callbacks->Add(callback);
}

bool RendererControlMultiPass::UnRegisterNotifyCallback(IRendererControlNotifyCallback* callback) {
  return m_callbacks->Remove(callback);
}

IRendererControlNotifyCallback* RendererControlMultiPass::GetHeadNotifyCallback() { return m_callbacks->Head(); }

void RendererControlMultiPass::SetMaxNumFractionalPasses(int passes) {
  MutexLock counter(m_counterLock);
  // Negative counts become 0. The initial pass is not moved here; it follows at the next Init, at
  // a switch of adaptive degradation, or when ApplyDegradation clamps it.
  m_maxNumFractionalPasses = std::max(passes, 0);
}

void RendererControlMultiPass::SetAdaptiveDegradationOn(bool on) {
  // exchange returns the previous value, so setting the same value again keeps the initial pass
  // reached so far; a real switch puts it back to its lowest value.
  if (m_adaptiveDegradation.exchange(on) == on) return;
  MutexLock counter(m_counterLock);
  m_initialPass = -m_maxNumFractionalPasses;
}

}  // namespace Orvex::Render
