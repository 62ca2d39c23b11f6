#pragma once
// One render session as clients see it through the render manager: its frame
// buffer, adaptive frame sampler, renderer, the renderer's control with the
// render thread, its pixel filter and the caller's tone map, with the
// session's size, region and sampler style.

namespace Orvex::Entities {
class ICameraInstance;
class DefaultPrimitive;
}  // namespace Orvex::Entities

namespace Orvex::Render {

class IFrameBuffer;
class IFrameBufferDisplay;
class IRendererControlNotifyCallback;

class IView {
 public:
  // 0 the multi-pass renderer, 1 the texture-bake renderer.
  enum RenderStyle : int { kRenderStyle_MultiPass = 0, kRenderStyle_TextureBake = 1 };
  // 0 no adaptive frame sampler, 1 the N-succeed sampler.
  enum AFStyle : int { kAFStyle_None = 0, kAFStyle_NSucceed = 1 };
  // 0 none, 1 Mitchell-Netravali, 2 Lanczos of radius 2, 3 Lanczos of radius 3.
  enum ImageFilterType : int {
    kImageFilter_None = 0,
    kImageFilter_MitNet = 1,
    kImageFilter_Lanczos2 = 2,
    kImageFilter_Lanczos3 = 3,
  };

  virtual ~IView() {}

  // The frame operations and the control settings do nothing (and answer
  // false) while the session has no control.
  virtual bool RenderFrame() = 0;
  virtual void ShutdownRenderer() = 0;
  virtual bool AbortRender() = 0;
  virtual bool UpdateAndRestartRenderer() = 0;
  virtual void RequireRestart(bool wake) = 0;
  virtual bool AcquireRenderLock(unsigned long timeoutMs) = 0;
  virtual void ReleaseRenderLock() = 0;
  virtual bool RegisterNotifyCallback(IRendererControlNotifyCallback* callback) = 0;
  virtual bool UnRegisterNotifyCallback(IRendererControlNotifyCallback* callback) = 0;
  // Re-creates the renderer and its control; the control settings and the
  // environment are the client's to set again.
  virtual bool SetRenderStyle(RenderStyle style) = 0;
  virtual RenderStyle GetRenderStyle() = 0;
  virtual bool SetRenderResolution(int width, int height) = 0;
  // Inclusive pixel bounds.
  virtual bool SetRenderRegion(bool enabled, int x0, int y0, int x1, int y1) = 0;
  virtual void SetRenderOrientation(bool flipX, bool flipY) = 0;
  virtual void SetMaxNumPasses(int passes) = 0;
  virtual void SetMaxNumFractionalPasses(int passes) = 0;
  virtual void SetSamplesPerPixelPerPass(int samples) = 0;
  virtual void SetNormalizeByAlpha(bool byAlpha) = 0;
  virtual void SetAdaptiveDegradationOn(bool on) = 0;
  virtual void SetTargetInitialPassTime(int ms) = 0;
  virtual bool SetAFSamplerStyle(AFStyle style) = 0;
  virtual AFStyle GetAFSamplerStyle() = 0;
  virtual bool SetAFSamplerThreshold(float threshold) = 0;
  virtual float GetAFSamplerThreshold() = 0;
  virtual bool SetAFSamplerMinPasses(int passes) = 0;
  virtual int GetAFSamplerMinPasses() = 0;
  virtual bool SetCameraInstance(Entities::ICameraInstance* camera) = 0;
  // The first number is read by no filter type.
  virtual bool SetImageFilter(ImageFilterType type, float unused, float blur, float ringing) = 0;
  virtual bool SetEnvironment(const Entities::DefaultPrimitive* environment) = 0;
  virtual IFrameBuffer* GetFrameBuffer() const = 0;
  virtual void SetFrameBufferDisplay(IFrameBufferDisplay* display) = 0;
  virtual IFrameBufferDisplay* GetFrameBufferDisplay() const = 0;
};

}  // namespace Orvex::Render
