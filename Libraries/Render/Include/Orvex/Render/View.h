#pragma once
// The render session behind IView. The render manager makes it at
// OpenRenderSession and deletes it at CloseRenderSession; it owns the frame
// buffer, the adaptive frame sampler, the pixel filter, the renderer and the
// renderer's control, and borrows the caller's tone map and frame-buffer
// display. All operations run on the client's thread; those that replace
// what a pass reads take the render lock first (then the frame-buffer lock).

#include <vector>

#include <Orvex/Render/IView.h>
#include <Orvex/Render/MgrRender.h>

namespace Orvex {
class IMgrConsole;
class IQuarvelContext;
namespace Effects {
class IMgrEffects;
}
}  // namespace Orvex

namespace Orvex::Render {

class AdaptiveFrameSamplerNSucceed;
class IImageFilter;
class IMgrDisplayModes;
class IMgrIntegrators;
class IRenderer;
class IRendererControl;
class IRendererControlInterfaceMultiPass;
class IRendererInterfaceMultiPass;
class IToneMap;
class MgrRender;

class View : public IView {
 public:
  View() = default;
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Starts clean (Shutdown first), then makes the frame buffer, the sampler
  // for afStyle and the renderer components for style, and gives the
  // renderer the tone map, the size, the region and the sampler. False with
  // an Error line at the first failure; Shutdown releases what was made.
  bool Init(IMgrConsole* console, MgrRender* manager, int width, int height, RenderStyle style, AFStyle afStyle,
            IToneMap* toneMap);
  // Stops the render thread and releases what the session owns. The display,
  // style, size and region stay.
  void Shutdown();

  bool RenderFrame() override;
  void ShutdownRenderer() override;
  bool AbortRender() override;
  bool UpdateAndRestartRenderer() override;
  void RequireRestart(bool wake) override;
  bool AcquireRenderLock(unsigned long timeoutMs) override;
  void ReleaseRenderLock() override;
  bool RegisterNotifyCallback(IRendererControlNotifyCallback* callback) override;
  bool UnRegisterNotifyCallback(IRendererControlNotifyCallback* callback) override;
  bool SetRenderStyle(RenderStyle style) override;
  RenderStyle GetRenderStyle() override { return m_renderStyle; }
  bool SetRenderResolution(int width, int height) override;
  bool SetRenderRegion(bool enabled, int x0, int y0, int x1, int y1) override;
  void SetRenderOrientation(bool flipX, bool flipY) override;
  void SetMaxNumPasses(int passes) override;
  void SetMaxNumFractionalPasses(int passes) override;
  void SetSamplesPerPixelPerPass(int samples) override;
  void SetNormalizeByAlpha(bool byAlpha) override;
  void SetAdaptiveDegradationOn(bool on) override;
  void SetTargetInitialPassTime(int ms) override;
  bool SetAFSamplerStyle(AFStyle style) override;
  AFStyle GetAFSamplerStyle() override { return m_afStyle; }
  bool SetAFSamplerThreshold(float threshold) override;
  float GetAFSamplerThreshold() override;
  bool SetAFSamplerMinPasses(int passes) override;
  int GetAFSamplerMinPasses() override;
  bool SetCameraInstance(Entities::ICameraInstance* camera) override;
  bool SetImageFilter(ImageFilterType type, float unused, float blur, float ringing) override;
  bool SetEnvironment(const Entities::DefaultPrimitive* environment) override;
  IFrameBuffer* GetFrameBuffer() const override { return m_frameBuffer; }
  void SetFrameBufferDisplay(IFrameBufferDisplay* display) override;
  IFrameBufferDisplay* GetFrameBufferDisplay() const override { return m_display; }

  // What the session is made of, for the manager and for tests.
  IRenderer* GetRenderer() const { return m_renderer; }
  IRendererControl* GetRendererControl() const { return m_control; }
  AdaptiveFrameSamplerNSucceed* GetAdaptiveFrameSampler() const { return m_sampler; }
  IImageFilter* GetImageFilter() const { return m_filter; }
  void SetMgrDisplayModes(IMgrDisplayModes* displayModes) { m_displayModes = displayModes; }
  IMgrDisplayModes* GetMgrDisplayModes() const { return m_displayModes; }

 private:
  bool CreateAdaptiveFrameSampler(AFStyle style);
  bool CreateRendererComponents(RenderStyle style);
  void ShutdownRendererComponents();
  // Hands the renderer the tone map first (so that sizing it starts the tone
  // map's session), then the size, region and sampler.
  bool ConfigureRenderer();
  // Runs change on the sampler under the render lock and restarts the frame;
  // false without an N-succeed sampler.
  template <typename Change>
  bool ChangeSampler(Change change);

  IMgrConsole* m_console = nullptr;
  IQuarvelContext* m_context = nullptr;
  Effects::IMgrEffects* m_mgrEffects = nullptr;
  IMgrIntegrators* m_mgrIntegrators = nullptr;
  IMgrDisplayModes* m_displayModes = nullptr;
  RendererFactory m_rendererFactory = nullptr;
  IFrameBuffer* m_frameBuffer = nullptr;
  IFrameBufferDisplay* m_display = nullptr;
  IRendererControl* m_control = nullptr;
  IRenderer* m_renderer = nullptr;
  IRendererControlInterfaceMultiPass* m_controlInterface = nullptr;
  IRendererInterfaceMultiPass* m_rendererInterface = nullptr;
  AdaptiveFrameSamplerNSucceed* m_sampler = nullptr;
  IToneMap* m_toneMap = nullptr;
  IImageFilter* m_filter = nullptr;
  RenderStyle m_renderStyle = kRenderStyle_MultiPass;
  AFStyle m_afStyle = kAFStyle_NSucceed;
  int m_width = 0;
  int m_height = 0;
  bool m_regionEnabled = false;
  int m_x0 = 0;
  int m_y0 = 0;
  int m_x1 = 0;
  int m_y1 = 0;
  // What a failed style change took off the old renderer and control; the
  // next successful change hands them to the new ones.
  std::vector<IRendererControlNotifyCallback*> m_pendingCallbacks;
  Entities::ICameraInstance* m_pendingCamera = nullptr;
};

}  // namespace Orvex::Render
