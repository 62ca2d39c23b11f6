#pragma once
// The renderer of one raytraced view: it opens a render session of the
// SDK's render manager sized to the view, hands it the camera, the lens and
// the document's settings, and is the client of the render thread. Before
// every pass it decides whether the frame restarts, brings the camera up to
// date with the view and has the scene server apply the queued changes. It
// keeps the paused, locked and restart state that the display pipeline, the
// HUD and the scene server read and set.
//
// Threads: Open, RenderFrame, Abort, the pause and lock setters and the
// destructor run on the UI thread, the four notifications on the render
// thread. RequestRestart and UpdateAndRestart may come from either: on the
// render thread (the scene's change queue restarts from inside a pass) they
// only mark the restart, which the next pass takes, since waiting there for
// the control's loop would never end.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include <Orvex/Render/IFrameBufferDisplay.h>
#include <Orvex/Render/IRendererControl.h>
#include <ui/AfxSync.h>

class ITolvekSceneServer;
class CTolvekCamera;
class KV_Viewport;
struct CTolvekDocumentRenderSettings;
namespace Orvex {
namespace Effects {
class IShader;
}
namespace Entities {
class CameraInstance;
}
namespace Render {
class MgrRender;
class ToneMapCascaded;
class ToneMapDenoise;
class ToneMapExposure;
}  // namespace Render
}  // namespace Orvex

class CTolvekRenderer : public Orvex::Render::IDisplayNotifyCallback,
                        public Orvex::Render::IRendererControlNotifyCallback {
 public:
  static constexpr float kDenoiseThreshold = 0.0099999f;

  CTolvekRenderer(float gamma, bool locked, const int size[2], ITolvekSceneServer* sceneServer);
  ~CTolvekRenderer() override;
  CTolvekRenderer(const CTolvekRenderer&) = delete;
  CTolvekRenderer& operator=(const CTolvekRenderer&) = delete;

  void OnDisplayDestroyed() override;
  void OnDisplayEvent(int code) override { (void)code; }

  // Tone maps, session, camera, frame buffer, then the scene server learns
  // of this renderer; false at the first step that fails (the destructor
  // releases what was made).
  virtual bool Open();
  virtual bool RenderFrame();
  // Clears a pause first, so that a render thread waiting in it can end.
  virtual bool Abort();
  virtual bool UpdateAndRestart(bool force);
  virtual void SetPaused(bool paused);
  virtual void SetLocked(bool locked);
  virtual bool IsPaused();
  virtual bool IsLocked();
  virtual bool AcquireRenderLock();
  virtual void ReleaseRenderLock();
  virtual void SetGamma(float gamma);
  virtual float GetGamma();
  virtual bool WasRestarted();
  virtual bool IsCompleted() = 0;
  virtual void OnBeginChanges() {}
  // Whether the scene's immediate restarts are held back; the plug-in's
  // renderers never hold them back.
  virtual bool IsRestartSuppressed() { return false; }
  virtual void RequestRestart();
  // A restart asked for during a frame's last pass (or one a failed pass
  // cut short) stays pending, since no later pass of that frame takes it:
  // once the frame has ended (completed or cut short, not stopped) and the
  // renderer is unlocked, this restarts it. Called on the UI thread.
  void RestartIfPendingAfterFrame();
  // Whether a restart is pending that RestartIfPendingAfterFrame would make.
  bool IsRestartDueAfterFrame();
  virtual bool ApplySettings(const CTolvekDocumentRenderSettings& settings);
  virtual void SetDepthOfField();
  virtual bool SetEnvironment();
  virtual uint64_t GetSize() const;
  virtual ITolvekSceneServer* GetSceneServer() const { return m_pSceneServer; }
  virtual int GetMaxPasses() const { return m_nMaxPasses.load(); }
  virtual int64_t GetStartTime();
  virtual bool GetCaptureData(void* out128) = 0;
  virtual void ApplySceneChanges() = 0;
  virtual const KV_Viewport* GetSceneView() = 0;

  void OnPreRenderFrame() override;
  void OnPostRenderFrame() override;
  bool OnPreRenderPass() override;
  void OnPostRenderPass(int pass, double renderMs, double passMs) override;

  // Whether the calling thread is the render thread of the latest frame.
  bool IsRenderThread() const;
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  Orvex::Effects::IShader* GetLensShader() const { return m_pLensShader; }
  CTolvekCamera* GetCamera() const { return m_pCamera; }
  Orvex::Render::ToneMapCascaded* GetToneMap() const { return m_pToneMap; }
  Orvex::Render::ToneMapExposure* GetExposure() const { return m_pExposure; }
  bool IsRestartPending() const { return m_bRestartPending.load(); }
  bool IsFrameRunning() const { return m_bFrameRunning.load(); }
  // Whether the last frame ended before its last pass while no stop of
  // this renderer (abort, restart, shutdown) was underway: a pass failed
  // (its messages are on the console) and no more passes come until the
  // next restart.
  bool EndedShort() const { return m_bEndedShort.load(); }
  // Milliseconds of the passes since the last restart.
  double GetPassTime() const { return m_passTime; }
  // Seconds since the current frame (re)started, for the status line.
  double SecondsSinceStart() const;

  // The radius the lens blurs with at an f-stop: 100 at 1.2, 0 at 22 and
  // above, growing past 100 below 1.2.
  static float FocusRadius(float fStop);
  // "LensFrustumBasedOrtho" for a parallel view, else "LensFrustumBased".
  static const char* LensClassFor(const KV_Viewport& viewport);

 protected:
  Orvex::Render::MgrRender* MgrRender() const;
  // The render manager while the session this renderer opened is open,
  // else null.
  Orvex::Render::MgrRender* OpenManager() const;
  // Records the pass a frame reached, shown or not.
  void NotePassDone(int pass) { m_nLastPass = pass; }
  // UI thread, unlocked renderer: starts a new frame at once after the frame
  // has ended. The renderer counts as not completed from then on, so that
  // nobody takes the frame that ended for the new one.
  void RestartAfterFrame();

  std::atomic<bool> m_bCompleted{false};

 private:
  bool OpenSession();
  bool SetupCamera();
  bool SetupFrameBuffer();
  void SetupToneMaps();
  bool UpdateCamera();
  // Copies the scene's view under the scene's lock; false without a view.
  bool CopySceneView(KV_Viewport& out);
  // Sets the lens's depth of field from the view data, focusing on the
  // view's target when the data asks for it.
  void ApplyDepthOfField(const KV_Viewport* viewport);
  bool CreateLens(const char* className);
  bool IsTracking() const;

  bool m_bPaused = false;
  bool m_bLocked;
  Orvex::Render::ToneMapExposure* m_pExposure = nullptr;
  Orvex::Render::ToneMapDenoise* m_pDenoise = nullptr;
  Orvex::Render::ToneMapCascaded* m_pToneMap = nullptr;
  int m_nMaxFractionalPasses = 3;
  std::atomic<int> m_nMaxPasses{256};
  Orvex::Effects::IShader* m_pLensShader = nullptr;
  CTolvekCamera* m_pCamera = nullptr;
  Orvex::Entities::CameraInstance* m_pCameraInstance = nullptr;
  int m_width;
  int m_height;
  int64_t m_startTime = 0;
  std::chrono::steady_clock::time_point m_startClock{};
  ITolvekSceneServer* m_pSceneServer;
  double m_passTime = 0;
  std::atomic<bool> m_bRestartPending{true};
  std::atomic<bool> m_bFrameRunning{false};
  // Stops this renderer has asked of the render manager that have not
  // returned yet.
  std::atomic<int> m_nStopsUnderway{0};
  std::atomic<bool> m_bEndedShort{false};
  std::atomic<int> m_nLastPass{-1};
  bool m_bAdaptiveSampling = false;
  std::atomic<bool> m_bCameraSetUp{false};
  mutable CCriticalSection m_lock;
  float m_fGamma;
  bool m_bRestarted = true;
  std::atomic<bool> m_bFocusAtViewTarget{false};
  std::atomic<bool> m_bDepthOfField{false};
  bool m_bSessionOpen = false;
  std::atomic<std::thread::id> m_renderThread{};
};
