#pragma once
// The renderer of the raytraced display mode, bound to one host view. After
// every pass the render thread converts the frame buffer into 32-bit BGRA
// display bytes written straight into the frame bitmap, together with the
// viewport the frame was rendered for, and posts the pass on the host's
// status line; a 50 ms timer on the UI thread redraws the view whenever a
// pass has arrived.
//
// The render thread never reads the host's viewport: the pipeline publishes
// a copy (PublishViewport) at every drawn frame, and the render thread
// copies that at the start of every frame and every pass. A viewport
// published after a frame's last pass began gets a new frame.

#include <atomic>
#include <memory>
#include <string>

#include <ulvane/KvViewport.h>

#include "Scene/TolvekRenderer.h"
#include "Shell/TolvekOnlineRendererFrameBuffer.h"
#include "Utilities/QFTTimer.h"

class CUlvaneView;
class CUlvaneUiDib;

class CTolvekOnlineRenderer : public CTolvekRenderer {
 public:
  static constexpr unsigned kRedrawPeriodMs = 50;

  // capturing: the renderer renders the given viewport and never applies
  // scene changes itself. captureTransform: 128 bytes (4 x 4 doubles) of a
  // tile's transform, copied; null when not rendering a tile.
  CTolvekOnlineRenderer(float gamma, bool locked, const int size[2], ITolvekSceneServer* sceneServer,
                        CUlvaneView* view, const KV_Viewport* hostViewport, bool capturing,
                        const void* captureTransform);
  ~CTolvekOnlineRenderer() override;

  bool IsCompleted() override { return m_bCompleted.load(); }
  bool GetCaptureData(void* out128) override;
  void ApplySceneChanges() override;
  const KV_Viewport* GetSceneView() override;
  // UI thread: asks the view to redraw when a pass arrived since the last
  // tick.
  virtual void OnTimerTick();

  // The viewport the next frame or pass renders; the pipeline calls it at
  // every drawn frame (UI thread). A frame whose last pass showed another
  // viewport is rendered again for this one.
  void PublishViewport(const KV_Viewport& viewport);
  // UI thread: when the frame's last pass showed another viewport than the
  // published one (published after that pass began: a view change that
  // restarted the renderer before the pipeline published the new viewport
  // lets a short frame end with the old one), starts a new frame for the
  // published viewport and answers true; once for such a frame. A renderer
  // made for a capture renders the viewport it was given and a locked one
  // keeps its frame: neither starts again.
  bool RenderPublishedViewport();
  // The frame bitmap, locked, when its viewport matches (or with force); a
  // caller that got one calls UnlockFrame exactly once.
  CUlvaneUiDib* LockFrame(const KV_Viewport& viewport, bool force) { return m_frameBuffer.LockForRead(viewport, force); }
  void UnlockFrame() { m_frameBuffer.Unlock(); }
  bool IsRedrawDue() const { return m_bRedraw.load(); }
  // Made for a capture: it renders the viewport it was given and applies no
  // scene changes itself.
  bool IsForCapture() const { return m_bFixedViewport; }

  void OnPreRenderFrame() override;
  bool OnPreRenderPass() override;
  void OnPostRenderFrame() override;
  void OnPostRenderPass(int pass, double renderMs, double passMs) override;

  // The status-line text of a pass: "Vaxil: pass 3/256, 12.5 ms, 1.25 s",
  // or for a sub-sampled pass p < 0 "Vaxil: preview pass 1/8, 3.0 ms" with
  // 2^-p.
  static std::wstring StatusLine(int pass, int maxPasses, double passMs, double seconds);

 private:
  class CTimer : public CQFTTimer {
   public:
    explicit CTimer(CTolvekOnlineRenderer& owner) : m_owner(owner) {}
    void OnTimer() override { m_owner.OnTimerTick(); }

   private:
    CTolvekOnlineRenderer& m_owner;
  };

  CUlvaneView* m_pView;
  CTolvekOnlineRendererFrameBuffer m_frameBuffer;
  KV_Viewport m_viewportCopy;
  std::atomic<bool> m_bRedraw{false};
  std::unique_ptr<unsigned char[]> m_pCaptureTransform;
  bool m_bFixedViewport;
  CTimer m_timer;
};
