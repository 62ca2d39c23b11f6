#pragma once
// A renderer turns one pass of the render loop into one frame render of the
// ray-tracing API. Its pass interface is what the render control calls: the
// per-pass parameter update, the pass itself and stopping a pass in flight.

#include <Orvex/IConsole.h>

namespace Orvex {
class IQuarvelContext;
namespace Effects {
class IMgrEffects;
}
namespace Entities {
class ICameraInstance;
class DefaultPrimitive;
}  // namespace Entities
}  // namespace Orvex

namespace Orvex::Render {

class IAdaptiveFrameSampler;
class IFrameBuffer;
class IFrameBufferDisplay;
class IMgrIntegrators;
class IRendererControl;
class IToneMap;

class IRenderer {
 public:
  virtual ~IRenderer() {}
  // The renderer's pass interface (an IRendererInterfaceMultiPass); null when
  // the renderer has none.
  virtual InterfaceBase* GetInterface(int type) = 0;
  virtual bool Init(IRendererControl* control, IQuarvelContext* context, IFrameBuffer* frameBuffer,
                    Effects::IMgrEffects* mgrEffects, IMgrIntegrators* mgrIntegrators) = 0;
  virtual void Shutdown() = 0;
  virtual bool SetRenderResolution(int width, int height, bool unused) = 0;
  virtual int GetRenderWidth() = 0;
  virtual int GetRenderHeight() = 0;
  // Inclusive pixel bounds.
  virtual bool SetRenderRegion(bool enabled, int x0, int y0, int x1, int y1) = 0;
  virtual void SetRenderOrientation(bool flipX, bool flipY) = 0;
  virtual bool SetCameraInstance(Entities::ICameraInstance* camera) = 0;
  virtual bool SetEnvironment(const Entities::DefaultPrimitive* environment) = 0;
  virtual void SetAdaptiveFrameSampler(IAdaptiveFrameSampler* sampler) = 0;
  virtual void SetFrameBufferDisplay(IFrameBufferDisplay* display) = 0;
  virtual void SetToneMap(IToneMap* toneMap) = 0;
  virtual IAdaptiveFrameSampler* GetAdaptiveFrameSampler() = 0;
  virtual IFrameBuffer* GetFrameBuffer() = 0;
  virtual IFrameBufferDisplay* GetFrameBufferDisplay() = 0;
  virtual IToneMap* GetToneMap() = 0;
  virtual Entities::ICameraInstance* GetCameraInstance() = 0;
};

// The pass interface of a renderer, owned by it and forwarding to it. The
// render control calls the renderer only through it, on the render thread
// (AbortPass from the client's thread).
class IRendererInterfaceMultiPass : public InterfaceBase {
 public:
  enum Type { kMultiPass = 1, kTextureBake = 3 };

  // Writes the numbers of the coming pass into the renderer's parameters;
  // false when they could not all be set.
  virtual bool UpdateEffect(int passIndex, int initialPass, int maxPasses, int samplesPerPass) = 0;
  // Renders one pass. On success passIncrement becomes 1; renderMs is the
  // time of the API render call, passMs that of the whole pass.
  virtual bool RenderPass(int& passIncrement, double& renderMs, double& passMs) = 0;
  // Stops the pass in flight; its RenderPass then answers false.
  virtual bool AbortPass() = 0;
};

// A new renderer of the kind (1: multi-pass, 3: texture bake); null for any
// other kind. The caller deletes it after Shutdown.
IRenderer* CreateStdRenderer(int type);

}  // namespace Orvex::Render
