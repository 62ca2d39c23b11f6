#pragma once
// The display pipeline of the raytraced display mode. The host makes one for
// every view that shows the mode. On every drawn frame it makes sure that
// the plug-in's renderer is available to it, that the document's scene
// server exists for the view and that an online renderer of the view's size
// runs; it then copies the renderer's newest frame bitmap into the back
// buffer between two host drawing passes (so that wires, curves and
// annotations show on top of the ray-traced image) and draws the HUD.
//
// It is also a client of the plug-in's renderer: the plug-in object keeps a
// stack of clients and lets only the top one render. Everything runs on the
// host's UI thread; the render thread touches the pipeline only through the
// renderer's frame bitmap and the plug-in's pass number (each under its own
// lock).
//
// Prints and view captures draw through a clone of the view's pipeline:
// the clone waits until its own renderer has reached the pass the screen
// showed when the command began (showing a progress window on a thread of
// its own), then hands the frame to the capture. A drawing of the view's own
// size through the view's pipeline blits its current frame. A save, and a
// drawing without a target outside commands (a thumbnail), are drawn without
// ray tracing.

#include <cstdint>
#include <memory>
#include <string>

#include <ulvane/UlvaneMouse.h>
#include <ulvane/UlvanePipeline.h>

#include "Shell/TolvekHUD.h"
#include "Shell/TolvekPalvioClient.h"

class CTolvekDocumentSceneServer;
class CTolvekOnlineRenderer;
class CTolvekPalvio;
class CTolvekThreadedProgress;

class CTolvekOnlineRendererPipeline : public CUlvaneDisplayPipeline_OGL,
                                      public CUlvaneMouseCallback,
                                      public ITolvekPalvioClient,
                                      public ITolvekHUDOwner {
  DECLARE_DYNCREATE(CTolvekOnlineRendererPipeline)
 public:
  enum State {
    kUnclassified = 0,
    kInteractive = 1,    // ray-traced image and HUD
    kTile = 2,           // a tile of a tiled drawing: a renderer per tile
    kDrawToFrame = 3,    // drawn into a bitmap of the frame's own size
    kCaptureToDC = 4,    // drawn into a bitmap while a capture runs
    kCaptureMode = 6,    // the host's capture mode
    kNoRayTracing = 7,   // the host asked for a drawing without ray tracing
    kSaving = 8,         // a save command runs
    kNoTarget = 9,       // drawn without a draw target outside any command
    kFinished = 10,      // the frame is finished
  };
  // Frames a view waits at most for a matching frame bitmap, 10 ms each.
  static constexpr int kFrameTries = 200;
  static constexpr int kFrameWaitMs = 10;
  // Drawn frames in a row without a renderer after which the plug-in
  // reports that it cannot render.
  static constexpr int kFramesWithoutRendererLimit = 20;
  // The longest a print or capture waits for the recorded pass.
  static constexpr int kCaptureWaitSeconds = 600;
  // The drawing flags of a blit of the current frame: all but 0x20000.
  static constexpr unsigned int kBlitFrameFlags = ~0x20000u;

  CTolvekOnlineRendererPipeline();
  ~CTolvekOnlineRendererPipeline() override;

  // The host pipeline's operations.
  bool IsPipelineRegistered() const override;
  bool DrawShadedMesh(const KV_Mesh& mesh, const CDisplayAttributeMaterial* material) override;
  bool DrawSurface(int phase) override;
  bool DrawFrameBuffer(const CDisplayPipelineAttributes* attributes, bool first, bool second, unsigned int flags) override;
  bool InitFrameBuffer() override;
  bool DrawMiddleground() override;
  bool PostProcessFrameBuffer() override;
  bool CaptureFrameBuffer(bool force) override;
  bool DrawToDib(CUlvaneUiDib& dib, int width, int height, const CDisplayPipelineAttributes* attributes) override;
  bool DrawToDC(CDC* dc, int width, int height, const CDisplayPipelineAttributes* attributes) override;
  void CloneFrom(const CUlvaneDisplayPipeline& source) override;
  bool InitializePipeline() override;

  // The mouse callback: clicks go to the HUD.
  bool OnMouseDown(CUlvaneView& view, int button, unsigned int flags, const POINT& point) override;

  // The renderer's client.
  void OnRendererTaken() override;
  void OnRendererGiven() override;
  void SetPaused(bool paused) override;
  void SetLocked(bool locked) override;
  bool IsPaused() const override;
  bool IsLocked() const override;

  // What the HUD reads.
  CTolvekPalvio* AcquireSession() override;
  bool IsRendering() override;
  bool IsHardwareAccelerated() override;
  bool GetRendererStartTime(int64_t& start) override;
  CUlvaneDisplayPipeline& HUDCanvas() override { return *this; }

  // Whether registering the class with the host succeeded (set once when
  // the module loads).
  static bool Registered();
  static void SetRegistered(bool registered);

  // The host commands' marks, shared by every pipeline (the plug-in's
  // command hooks set them): a save runs; a print or view capture runs,
  // recording the plug-in's pass number as the pass to wait for.
  static void SetSaving();
  static void ClearSaving();
  static bool BeginCapture();
  static void ClearCapture();

  // Over the display attributes, from 0xBABEBEEF: the background, both
  // display materials with their switches, the lighting scheme and the
  // mode's own lights. 0 without attributes.
  uint32_t ComputeAttributesCRC() const;

  int GetState() const { return m_nState; }
  bool IsDisabled() const { return m_bDisabled; }
  bool IsFrameShown() const { return m_bFrameShown; }
  CTolvekOnlineRenderer* GetRenderer() const { return m_pRenderer; }
  CTolvekDocumentSceneServer* GetSceneServerIfAny() const { return m_pSceneServer; }
  CTolvekHUD& HUD() { return m_HUD; }
  // The progress window of a clone (null in a view's own pipeline).
  CTolvekThreadedProgress* GetProgress() const { return m_pProgress.get(); }
  // A frame drawn after the renderer's last pass carried that pass.
  bool IsCompletedPassShown() const { return m_bCompletedShown; }

  // Drawn frames in a row, over all views, that ended without a renderer
  // although the view wanted one; a frame with a renderer resets it.
  static int FramesWithoutRenderer();
  static void ResetFramesWithoutRenderer();

 protected:
  bool IsCapturing() const;
  bool IsWithoutRayTracing() const;
  bool EnsureRenderer(bool tiling);
  bool StartRenderer(bool tiling);
  CTolvekDocumentSceneServer* GetSceneServer();
  bool CreateSceneServer();
  bool CopyFrameToBackBuffer(CUlvaneUiDib& frame);
  void ReleaseRenderer();
  // A mesh without an object, once: to the scene server.
  virtual void HandOverDynamicMesh(CTolvekDocumentSceneServer& server, const KV_Mesh& mesh, const KV_Material& material);

 private:
  // Waits for a frame bitmap of this view's viewport (any frame while the
  // view is locked) and copies it into the back buffer.
  void ShowFrame();
  // Copies the newest frame bitmap of the viewport into the back buffer;
  // false when there is none.
  bool TakeFrame();
  // Why a capture cannot get the recorded pass any more (empty while it
  // still can): completed, ended short and pass as read in that order
  // before the last try to take the frame, completed and ended short false
  // when a new frame was started.
  std::wstring CaptureWaitEnd(const CTolvekOnlineRenderer* started, bool completed, bool endedShort, int pass,
                              int recordedPass, bool timedOut) const;

  CTolvekDocumentSceneServer* m_pSceneServer = nullptr;
  CTolvekOnlineRenderer* m_pRenderer = nullptr;
  int m_nDrawPhase = 0;
  bool m_bFrameShown = false;
  bool m_bRendererReady = false;
  int m_nState = kUnclassified;
  uint32_t m_nAttributesCRC = 0;
  bool m_bDisabled = false;
  CTolvekHUD m_HUD;
  std::unique_ptr<CTolvekThreadedProgress> m_pProgress;
  bool m_bCompletedShown = false;
};
