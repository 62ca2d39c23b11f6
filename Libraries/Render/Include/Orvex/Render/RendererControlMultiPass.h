#pragma once
// The multi-pass render control: one frame is a run of passes from the
// initial pass index up to the maximum number of passes, rendered on the
// control's render thread and normalised for display after each pass. With
// adaptive degradation the initial pass follows the render time of the
// frames' first passes: slow scenes start with coarser (negative) passes.
//
// Locks, outermost first: the render lock (held by the render thread from
// the parameter update to the end of the per-pass normalisation, and by the
// client while it edits what a pass reads), the state lock, the counter
// lock. The loop lock is held by the render thread for a whole pass loop and
// is taken before the state lock. The callback list and the thread record
// have locks of their own that are held only for their own data.

#include <atomic>
#include <cstdint>
#include <memory>

#include <Orvex/Mutex.h>
#include <Orvex/MutexWaitable.h>
#include <Orvex/Render/IRendererControl.h>

namespace Orvex::Render {

class IRendererInterfaceMultiPass;
class NotifyCallbackList;
class RenderThread;

class RendererControlMultiPass : public IRendererControl {
 public:
  // Frames normally start at pass 0; first passes slower than 2.25 times the
  // target make the next frames start one pass coarser, faster than 0.44444
  // times the target one pass finer.
  static constexpr float kDegradeAboveRatio = 2.25f;
  static constexpr float kRefineBelowRatio = 0.44444f;
  // First passes that go by after a change (and after Init) before the next.
  static constexpr int kDegradationCoolDown = 2;
  static constexpr int kDefaultTargetInitialPassMs = 100;
  // How often a render thread waiting for the render lock looks whether it
  // is to end.
  static constexpr uint32_t kRenderLockWaitSliceMs = 20;
  // The debugger name of the render thread; the system keeps its first 15
  // characters.
  static constexpr const char* kRenderThreadName = "Orvex::MultiPassThread";

  RendererControlMultiPass();
  ~RendererControlMultiPass() override;

  // The control's IRendererControlInterfaceMultiPass, whatever the type.
  InterfaceBase* GetInterface(int type) override;
  bool Init(IRenderer* renderer, IQuarvelContext* context, Effects::IMgrEffects* mgrEffects) override;
  void Shutdown() override { ShutdownRenderThread(); }
  bool RenderFrame(bool startIdle) override;
  bool Abort() override;
  bool UpdateAndRestart() override;
  void RequireRestart(bool wake) override;
  void Pause() override {}
  void Resume() override {}
  RenderState GetState() override;
  bool AcquireRenderLock(unsigned long timeoutMs) override;
  void ReleaseRenderLock() override;
  bool RegisterNotifyCallback(IRendererControlNotifyCallback* callback) override;
  bool UnRegisterNotifyCallback(IRendererControlNotifyCallback* callback) override;
  IRendererControlNotifyCallback* GetHeadNotifyCallback() override;

  // Replaces a running render thread by a new one, which waits (state Ready)
  // with startIdle set and otherwise starts a frame (state Restart). False
  // when no thread could be started.
  bool StartRenderThread(bool startIdle);
  // Ends the render thread after the pass in flight; false (state Idle) when
  // there was none.
  bool ShutdownRenderThread();

  void SetMaxNumPasses(int passes) { m_maxNumPasses = passes; }
  void SetMaxNumFractionalPasses(int passes);
  void SetSamplesPerPixelPerPass(int samples) { m_samplesPerPixelPerPass = samples; }
  void SetNormalizeByAlpha(bool byAlpha) { m_normalizeByAlpha = byAlpha; }
  void SetAdaptiveDegradationOn(bool on);
  void SetTargetInitialPassTime(int ms) { m_targetInitialPassMs = ms; }

 private:
  class MultiPassInterface;

  // The pass loop of one frame; runs on the render thread.
  void RunPassLoop();
  // One pass: the parameter update, the render call and the normalisation,
  // under the render lock. False when the pass failed; exit when the frame
  // ended while the pass waited for the render lock.
  bool RenderOnePass(int pass, int initialPass, int& increment, double& renderMs, double& passMs, bool& exit);
  // The render lock for a pass; false when the thread was told to end while
  // it waited.
  bool TakeRenderLockForPass();
  void NormalizeAfterPass(int pass);
  // Whether the pass loop ends now; calls OnPostRenderFrame when it does.
  bool ShouldRenderLoopExit();
  // The initial pass after a first pass of renderMs, with the degradation
  // bookkeeping; under the counter lock.
  int ApplyDegradation(int initialPass, int renderMs);
  bool IsInitialPassPending();
  void SetState(RenderState state);
  void AbortRunningPass();
  // True, after an Error line, when the calling thread holds the render lock.
  bool HoldsRenderLock(const char* operation);

  IRenderer* m_renderer = nullptr;
  IRendererInterfaceMultiPass* m_rendererInterface = nullptr;
  IQuarvelContext* m_context = nullptr;
  Effects::IMgrEffects* m_mgrEffects = nullptr;
  std::unique_ptr<RenderThread> m_thread;

  MutexWaitable m_renderLock;
  Mutex m_counterLock;
  Mutex m_loopLock;
  Mutex m_stateLock;
  std::unique_ptr<NotifyCallbackList> m_callbacks;

  // Written by the client, read by the render thread.
  std::atomic<int> m_maxNumPasses{0};
  std::atomic<bool> m_adaptiveDegradation{false};
  std::atomic<int> m_targetInitialPassMs{kDefaultTargetInitialPassMs};
  std::atomic<int> m_samplesPerPixelPerPass{1};
  std::atomic<bool> m_normalizeByAlpha{true};

  // Under the counter lock.
  int m_maxNumFractionalPasses = 0;
  int m_passCounter = 0;
  bool m_initialPassPending = false;
  int m_firstPassMs[2] = {0, 0};
  int m_firstPassRing = 0;
  int m_coolDown = kDegradationCoolDown;
  int m_initialPass = 0;

  // Under the state lock.
  RenderState m_state = kRenderState_Idle;

  std::unique_ptr<MultiPassInterface> m_interface;
};

}  // namespace Orvex::Render
