// The render control's pass loop, its exit check, the normalisation after
// each pass and the adaptation of the initial pass (the render thread's side
// of the control).

#include <Orvex/Render/RendererControlMultiPass.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/MutexLock.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/IToneMap.h>
#include <Orvex/Result.h>
#include <Orvex/WaitTime.h>

#include "NotifyCallbackList.h"
#include "RenderThread.h"

namespace Orvex::Render {

namespace {

// Whole milliseconds of a render time; 0 for times that are not positive
// numbers.
int WholeMs(double ms) {
  if (!(ms > 0.0)) return 0;
  return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

int NextPass(int pass, int increment) {
  const int64_t next = static_cast<int64_t>(pass) + increment;
  return static_cast<int>(std::clamp<int64_t>(next, INT_MIN, INT_MAX));
}

// Without normalisation by alpha, pass p holds max(p + 1, 1) passes' worth
// of samples.
float SampleScale(int pass, int samplesPerPass) {
  const float passes = static_cast<float>(pass < 0 ? 1 : pass + 1);
  return 1.0f / (passes * static_cast<float>(std::max(samplesPerPass, 1)));
}

bool UpdateMgrEffects(Effects::IMgrEffects& mgrEffects) {
  Result result;
  if (mgrEffects.Update(&result)) return true;
  if (result.Empty())
    GetMgrConsole()->Error("MgrEffect::Update() failed without error strings.\n");
  else
    Effects::PrintResult(result, GetMgrConsole());
  return false;
}

}  // namespace

void RendererControlMultiPass::RunPassLoop() {
  MutexLock loop(m_loopLock);
  // The run ends while the loop lock is still held: whoever waited for the
  // loop to end and then asks for a frame asks for a new run.
  struct RunEnd {
    RenderThread& thread;
    ~RunEnd() { thread.EndRun(); }
  } runEnd{*m_thread};
  {
    // Under the state lock, so that an Abort either comes first and cancels
    // the run or finds the frame rendering.
    MutexLock state(m_stateLock);
    if (!m_thread->ClaimRun()) return;
    m_state = kRenderState_Rendering;
  }

  int initialPass = 0;
  {
    MutexLock counter(m_counterLock);
    initialPass = m_initialPass;
  }
  m_callbacks->ForEach([](IRendererControlNotifyCallback& callback) { callback.OnPreRenderFrame(); });
  {
    MutexLock counter(m_counterLock);
    m_passCounter = initialPass;
    m_initialPassPending = true;
  }

  for (;;) {
    if (m_thread->GetCommand() == RenderThread::kExit) return;
    const bool restart = m_callbacks->AnyAsksForRestart();

    int pass = 0;
    {
      MutexLock state(m_stateLock);
      // A restart never replaces an abort or a shutdown.
      if (restart && m_state != kRenderState_Abort && m_state != kRenderState_ShuttingDown &&
          m_state != kRenderState_Shutdown)
        m_state = kRenderState_Restart;
      if (ShouldRenderLoopExit()) return;
      MutexLock counter(m_counterLock);
      if (!m_initialPassPending && m_state == kRenderState_Restart) {
        m_passCounter = initialPass;
        m_initialPassPending = true;
        m_state = kRenderState_Rendering;
      }
      pass = m_passCounter;
    }

    int increment = 0;
    double renderMs = 0.0;
    double passMs = 0.0;
    bool exit = false;
    const bool succeeded = RenderOnePass(pass, initialPass, increment, renderMs, passMs, exit);
    if (exit) return;
    if (succeeded) {
      m_callbacks->ForEach([&](IRendererControlNotifyCallback& callback) {
        callback.OnPostRenderPass(pass, renderMs, passMs);
      });
    } else {
      increment = 0;
    }

    bool reachedMaximum = false;
    {
      MutexLock counter(m_counterLock);
      if (m_initialPassPending) {
        m_initialPassPending = false;
        if (m_adaptiveDegradation) initialPass = ApplyDegradation(initialPass, WholeMs(renderMs));
        m_initialPass = initialPass;
      }
      m_passCounter = NextPass(pass, increment);
      reachedMaximum = m_passCounter >= m_maxNumPasses;
    }

    if (ShouldRenderLoopExit()) return;
    if (!succeeded || reachedMaximum) {
      m_callbacks->ForEach([](IRendererControlNotifyCallback& callback) { callback.OnPostRenderFrame(); });
      SetState(kRenderState_Done);
      return;
    }
  }
}

bool RendererControlMultiPass::RenderOnePass(int pass, int initialPass, int& increment, double& renderMs,
                                             double& passMs, bool& exit) {
  if (!TakeRenderLockForPass()) {
    exit = ShouldRenderLoopExit();
    return false;
  }
  exit = ShouldRenderLoopExit();
  bool succeeded = false;
  if (!exit) {
    // The renderer reports its own update errors (no camera yet, an input
    // it refused) and renders the pass with the values it had; only an
    // effects manager that cannot update ends the frame.
    m_rendererInterface->UpdateEffect(pass, initialPass, m_maxNumPasses, m_samplesPerPixelPerPass);
    const bool updated = m_mgrEffects == nullptr || UpdateMgrEffects(*m_mgrEffects);
    if (updated) {
      increment = 0;
      succeeded = m_rendererInterface->RenderPass(increment, renderMs, passMs);
      if (succeeded) NormalizeAfterPass(pass);
    } else {
      SetState(kRenderState_Abort);
    }
  }
  m_renderLock.Release();
  return succeeded;
}

bool RendererControlMultiPass::TakeRenderLockForPass() {
  // A client that holds the render lock may shut the thread down: the wait
  // gives up once the thread is told to end.
  while (!m_renderLock.Acquire(kRenderLockWaitSliceMs))
    if (m_thread->GetCommand() == RenderThread::kExit) return false;
  return true;
}

void RendererControlMultiPass::NormalizeAfterPass(int pass) {
  if (IFrameBuffer* frameBuffer = m_renderer->GetFrameBuffer()) {
    frameBuffer->NotifyPassCompleted();
    if (IDisplayDataServer* server = frameBuffer->GetDisplayDataServer()) {
      if (m_normalizeByAlpha)
        server->NormalizeByAlpha();
      else
        server->ScaleColors(SampleScale(pass, m_samplesPerPixelPerPass));
    }
  }
  if (IToneMap* toneMap = m_renderer->GetToneMap()) toneMap->InitPass(pass);
}

bool RendererControlMultiPass::ShouldRenderLoopExit() {
  MutexLock state(m_stateLock);
  const bool shuttingDown = m_state == kRenderState_ShuttingDown || m_state == kRenderState_Shutdown;
  // An abort never ends a frame before its first pass is done.
  const bool aborted = !shuttingDown && m_state == kRenderState_Abort && !IsInitialPassPending();
  if (!shuttingDown && !aborted) return false;
  m_callbacks->ForEach([](IRendererControlNotifyCallback& callback) { callback.OnPostRenderFrame(); });
  return true;
}

int RendererControlMultiPass::ApplyDegradation(int initialPass, int renderMs) {
  const int target = m_targetInitialPassMs;
  if (target <= 0 || renderMs <= 0) return initialPass;
  m_firstPassMs[m_firstPassRing] = renderMs;
  m_firstPassRing = 1 - m_firstPassRing;
  if (m_coolDown > 0) {
    --m_coolDown;
    return initialPass;
  }
  const int64_t meanMs = (static_cast<int64_t>(m_firstPassMs[0]) + m_firstPassMs[1]) / 2;
  const float ratio = static_cast<float>(meanMs) / static_cast<float>(target);
  if (ratio > kDegradeAboveRatio) {
    --initialPass;
    m_coolDown = kDegradationCoolDown;
  } else if (ratio < kRefineBelowRatio) {
    ++initialPass;
    m_coolDown = kDegradationCoolDown;
  }
  return std::max(std::min(initialPass, 0), -m_maxNumFractionalPasses);
}

}  // namespace Orvex::Render
