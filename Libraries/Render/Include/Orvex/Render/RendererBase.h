#pragma once
// What every renderer shares: the objects a renderer works with, the render
// resolution and region, the frame orientation, the anti-aliasing ("AA")
// and depth-of-field ("DoF") integrators bound to the renderer shader, and
// the per-pass upload of the camera, its lens and its clipping into that
// shader.
//
// Setters run on the client's thread. SetRenderResolution takes the render
// lock itself; the client holds it around the other setters while a frame
// may be running.

#include <Orvex/Render/IRenderer.h>

namespace Orvex {
class IMgrConsole;
namespace Effects {
class IShader;
}
}  // namespace Orvex

namespace Orvex::Render {

class IIntegrator;

class RendererBase : public IRenderer {
 public:
  RendererBase() = default;
  ~RendererBase() override = default;
  RendererBase(const RendererBase&) = delete;
  RendererBase& operator=(const RendererBase&) = delete;

  InterfaceBase* GetInterface(int) override { return nullptr; }
  // Resizes the frame buffer, re-initialises the adaptive frame sampler and
  // starts the tone map's session at the new size, under the render lock.
  bool SetRenderResolution(int width, int height, bool unused) override;
  int GetRenderWidth() override { return m_width; }
  int GetRenderHeight() override { return m_height; }
  // An enabled region must lie inside the image and must not be empty;
  // otherwise it is refused and the old region stays.
  bool SetRenderRegion(bool enabled, int x0, int y0, int x1, int y1) override;
  void SetRenderOrientation(bool flipX, bool flipY) override;
  bool SetCameraInstance(Entities::ICameraInstance* camera) override;
  // Names the environment's primitive as the miss target of camera rays;
  // null means no environment (primitive 0).
  bool SetEnvironment(const Entities::DefaultPrimitive* environment) override;
  void SetAdaptiveFrameSampler(IAdaptiveFrameSampler* sampler) override { m_sampler = sampler; }
  void SetFrameBufferDisplay(IFrameBufferDisplay* display) override { m_display = display; }
  void SetToneMap(IToneMap* toneMap) override { m_toneMap = toneMap; }
  IAdaptiveFrameSampler* GetAdaptiveFrameSampler() override { return m_sampler; }
  IFrameBuffer* GetFrameBuffer() override { return m_frameBuffer; }
  IFrameBufferDisplay* GetFrameBufferDisplay() override { return m_display; }
  IToneMap* GetToneMap() override { return m_toneMap; }
  Entities::ICameraInstance* GetCameraInstance() override { return m_cameraInstance; }

  // The renderer shader (null before Init) and the integrators it holds.
  Effects::IShader* GetRendererShader() const { return m_rendererShader; }
  IIntegrator* GetAAIntegrator() const { return m_aaIntegrator; }
  IIntegrator* GetDOFIntegrator() const { return m_dofIntegrator; }

 protected:
  // Stores the objects (false when one is null), takes the context's console
  // and binds a rectangle integrator named "AA" and a disc integrator named
  // "DoF" to the shader's "m_hAAIntegrator" and "m_hDOFIntegrator".
  bool _BaseInit(IRendererControl* control, IQuarvelContext* context, IFrameBuffer* frameBuffer,
                 Effects::IMgrEffects* mgrEffects, IMgrIntegrators* mgrIntegrators, Effects::IShader* rendererShader);
  // Uploads the camera's transform, lens and clipping before a pass; false
  // after one Error line on the process console.
  bool _BaseUpdate();
  // Releases the integrators and forgets every object.
  void _BaseShutdown();
  // The first pass of a frame renders into this rectangle: the region when
  // one is enabled, else the whole image.
  void _GetViewport(int& x, int& y, int& width, int& height) const;

  IRendererControl* m_control = nullptr;
  Effects::IShader* m_rendererShader = nullptr;
  Entities::ICameraInstance* m_cameraInstance = nullptr;
  IQuarvelContext* m_context = nullptr;
  IFrameBuffer* m_frameBuffer = nullptr;
  IMgrConsole* m_console = nullptr;
  Effects::IMgrEffects* m_mgrEffects = nullptr;
  IMgrIntegrators* m_mgrIntegrators = nullptr;
  IAdaptiveFrameSampler* m_sampler = nullptr;
  IFrameBufferDisplay* m_display = nullptr;
  IToneMap* m_toneMap = nullptr;
  IIntegrator* m_aaIntegrator = nullptr;
  IIntegrator* m_dofIntegrator = nullptr;
  bool m_ownsDofIntegrator = false;
  int m_width = 0;
  int m_height = 0;
  bool m_regionEnabled = false;
  int m_x0 = 0;
  int m_y0 = 0;
  int m_x1 = 0;
  int m_y1 = 0;
  bool m_flipX = false;
  bool m_flipY = true;
};

}  // namespace Orvex::Render
