#pragma once
// The render control of a session: runs the renderer pass by pass on a render
// thread of its own, calls the client's notification callbacks around frames
// and passes, and owns the render lock that serialises passes with the
// client's scene edits.

#include <Orvex/IConsole.h>

namespace Orvex {
class IQuarvelContext;
namespace Effects {
class IMgrEffects;
}
}  // namespace Orvex

namespace Orvex::Render {

class IRenderer;

// Implemented by clients. The render thread calls every registered callback,
// in registration order, for every event.
class IRendererControlNotifyCallback {
 public:
  virtual ~IRendererControlNotifyCallback() {}
  // Once when the pass loop starts, before the first pass.
  virtual void OnPreRenderFrame() = 0;
  // When a frame ends: after its last pass, after a failed pass, on abort or
  // on shutdown. It may run while the control's state lock is held.
  virtual void OnPostRenderFrame() = 0;
  // Before every pass, outside the render lock; true asks for a restart of
  // the frame (the answers of all callbacks are combined with OR).
  virtual bool OnPreRenderPass() = 0;
  // After every successful pass, outside the render lock.
  virtual void OnPostRenderPass(int pass, double renderMs, double passMs) = 0;
};

class IRendererControl {
 public:
  enum RenderState : int {
    kRenderState_Idle = 0,
    kRenderState_Restart = 2,
    kRenderState_Rendering = 3,
    kRenderState_Abort = 4,
    kRenderState_Ready = 7,
    kRenderState_Done = 8,
    kRenderState_ShuttingDown = 9,
    kRenderState_Shutdown = 10,
  };

  virtual ~IRendererControl() {}
  virtual InterfaceBase* GetInterface(int type) { return nullptr; }
  virtual bool Init(IRenderer* renderer, IQuarvelContext* context, Effects::IMgrEffects* mgrEffects) = 0;
  // Stops and destroys the render thread.
  virtual void Shutdown() = 0;
  // Starts the render thread and a frame, or restarts the running frame.
  virtual bool RenderFrame(bool startIdle) = 0;
  // Ends the running frame and returns when no pass loop runs. False when
  // the calling thread holds the render lock (waiting would never end).
  virtual bool Abort() = 0;
  // Ends the running frame, if any, and starts a new one. False when the
  // calling thread holds the render lock.
  virtual bool UpdateAndRestart() = 0;
  // Restarts a running frame at its next pass; with wake set, also starts a
  // frame on a waiting render thread.
  virtual void RequireRestart(bool wake) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual RenderState GetState() = 0;
  // Waits at most timeoutMs for the render lock (the largest value waits
  // without limit); re-entrant for its owner, which must release it.
  virtual bool AcquireRenderLock(unsigned long timeoutMs) = 0;
  virtual void ReleaseRenderLock() = 0;
  // Appends the callback (the same one may be registered more than once);
  // false for null.
  virtual bool RegisterNotifyCallback(IRendererControlNotifyCallback* callback) = 0;
  // Removes every entry of the callback; false when there was none.
  virtual bool UnRegisterNotifyCallback(IRendererControlNotifyCallback* callback) = 0;
  // The first registered callback, null when there is none.
  virtual IRendererControlNotifyCallback* GetHeadNotifyCallback() = 0;
};

// What the control answers to GetInterface: its frame operations and the
// settings of its frames.
class IRendererControlInterfaceMultiPass : public InterfaceBase {
 public:
  enum Type { kMultiPass = 1 };

  virtual bool RenderFrame(bool startIdle) = 0;
  virtual void Shutdown() = 0;
  virtual bool Abort() = 0;
  virtual bool UpdateAndRestart() = 0;
  virtual void RequireRestart(bool wake) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // A frame ends when the pass counter reaches this number.
  virtual void SetMaxNumPasses(int passes) = 0;
  // How far below 0 the initial pass may go (negative values count as 0).
  virtual void SetMaxNumFractionalPasses(int passes) = 0;
  virtual void SetSamplesPerPixelPerPass(int samples) = 0;
  // Normalise the image after each pass by its alpha, or by the samples.
  virtual void SetNormalizeByAlpha(bool byAlpha) = 0;
  // Adapt the initial pass to the render time of first passes.
  virtual void SetAdaptiveDegradationOn(bool on) = 0;
  // The first-pass render time that adaptation aims at; 0 switches it off.
  virtual void SetTargetInitialPassTime(int ms) = 0;
};

// A new control of the kind (1: multi-pass); null for any other kind.
IRendererControl* CreateStdRendererControl(int type);

}  // namespace Orvex::Render
