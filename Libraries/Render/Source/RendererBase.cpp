// What every renderer shares: set-up with the integrators, the camera upload
// before each pass, the resolution, region, orientation and environment.

#include <Orvex/Render/RendererBase.h>

#include <algorithm>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Matrix.h>
#include <Orvex/MutexLock.h>
#include <Orvex/Result.h>
#include <Orvex/WaitTime.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Effects/SetParameterIfChanged.h>
#include <Orvex/Entities/DefaultPrimitive.h>
#include <Orvex/Entities/ICamera.h>
#include <Orvex/Entities/ICameraInstance.h>
#include <Orvex/Render/IAdaptiveFrameSampler.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IIntegrator.h>
#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/IToneMap.h>

namespace Orvex::Render {

namespace {

// Links a renderer to its camera, frame buffer and integrators by storing borrowed pointers and
// pushing values into the renderer shader. _BaseInit comes first, because _BaseUpdate and
// SetEnvironment refuse to work without the shader it stores; _BaseShutdown gives the integrators
// back and clears what the other methods test for null. A resize goes through RenderLockScope, and
// under RendererControlMultiPass that is the lock the pass loop holds during a pass, so the size
// changes between passes. Size and region are plain members, which _BaseUpdate and _GetViewport
// read when they are called.
const char kEnvironment[] = "m_hEnvironment";

// Holds the control's render lock, when there is a control, for a scope.
class RenderLockScope {
 public:
  // Waits without a limit. The control's AcquireRenderLock takes an unsigned long, hence the cast,
  // and turns values from kWaitInfinite upwards back into an endless wait.
  explicit RenderLockScope(IRendererControl* control)
      : m_control(control),
        m_held(control != nullptr && control->AcquireRenderLock(static_cast<unsigned long>(kWaitInfinite))) {}
  // Releases only what the constructor acquired; without a control, or after a failed acquire,
  // m_held is false and there is nothing to give back.
  ~RenderLockScope() {
    if (m_held) m_control->ReleaseRenderLock();
  }
  // A copy would release the lock a second time for a single acquire.
  RenderLockScope(const RenderLockScope&) = delete;
  RenderLockScope& operator=(const RenderLockScope&) = delete;
  // False when a control's lock could not be taken.
  bool Ok() const { return m_control == nullptr || m_held; }

 private:
  IRendererControl* m_control;
  // Also false when there is no control, which is why Ok tests the pointer as well.
  bool m_held;
};

}  // namespace

bool RendererBase::_BaseInit(IRendererControl* control, IQuarvelContext* context, IFrameBuffer* frameBuffer,
                             Effects::IMgrEffects* mgrEffects, IMgrIntegrators* mgrIntegrators,
                             Effects::IShader* rendererShader) {
  // Checked before the first member is written, so a refused call leaves the object as it was.
  if (control == nullptr || context == nullptr || frameBuffer == nullptr || mgrEffects == nullptr ||
      mgrIntegrators == nullptr || rendererShader == nullptr)
    return false;
  m_control = control;
  m_context = context;
  m_frameBuffer = frameBuffer;
  m_mgrEffects = mgrEffects;
  m_mgrIntegrators = mgrIntegrators;
  m_rendererShader = rendererShader;
  m_console = context->GetConsole();

  // A failure from here on returns with the members already set; _BaseShutdown tests each
  // integrator by itself and so can undo a set-up that stopped halfway.
  m_aaIntegrator = mgrIntegrators->AcquireIntegrator(IMgrIntegrators::kIntegrator_Rect);
  if (m_aaIntegrator == nullptr) return false;
  m_aaIntegrator->SetName("AA");
  m_dofIntegrator = mgrIntegrators->AcquireIntegrator(IMgrIntegrators::kIntegrator_Disc);
  if (m_dofIntegrator == nullptr) return false;
  // Records that the disc integrator was acquired here and has to be released by _BaseShutdown,
  // which leaves it alone when the flag is not set.
  m_ownsDofIntegrator = true;
  m_dofIntegrator->SetName("DoF");

  // The shader receives the integrators' own shaders, so both integrators stay acquired until
  // _BaseShutdown.
  if (!rendererShader->SetParameter(nullptr, "m_hAAIntegrator", m_aaIntegrator->GetIntegratorShader())) return false;
  return rendererShader->SetParameter(nullptr, "m_hDOFIntegrator", m_dofIntegrator->GetIntegratorShader());
}

bool RendererBase::_BaseUpdate() {
  IMgrConsole* console = GetMgrConsole();
  // Prints the message and yields false, so that each check below can report and leave in one
  // statement.
  auto fail = [console](const char* message) {
    console->Error("%s", message);
    return false;
  };
  if (m_rendererShader == nullptr) return fail("RendererBase::_BaseUpdate() renderer shader is NULL\n");
  if (m_cameraInstance == nullptr) return fail("RendererBase::_BaseUpdate() camera instance is NULL\n");
  Entities::ICamera* camera = m_cameraInstance->GetCamera();
  if (camera == nullptr) return fail("RendererBase::_BaseUpdate() camera is NULL\n");
  // The size goes to the camera before its Update, and matrix, clipping and lens are read after
  // it. Negative sizes become 0 first: cast directly, -1 would turn into 4294967295 with a 32-bit
  // unsigned int.
  camera->SetRenderDimensions(static_cast<unsigned int>(std::max(m_width, 0)),
                              static_cast<unsigned int>(std::max(m_height, 0)));
  if (!camera->Update()) return fail("RendererBase::_BaseUpdate() camera failed to update\n");
  Effects::IShader* lens = camera->GetLensShader();
  if (lens == nullptr) return fail("RendererBase::_BaseUpdate() camera has no lens shader\n");

  Result result;
  const Matrix34f& cameraToWorld = m_cameraInstance->GetCameraToWorldMatrix();
  Entities::ICamera::ClipMode clipMode{};
  float clipNear = 0.0f;
  float clipFar = 0.0f;
  camera->GetClipping(clipMode, clipNear, clipFar);
  // Set before every pass: only what differs from the shader's values is set
  // and uploaded again.
  auto set = [&](const char* name, const auto& value) {
    return Effects::SetParameterIfChanged(m_rendererShader, &result, name, value);
  };
  bool allSet = set("m_hLens", lens);
  // The call stands to the left of && so that it runs even after an earlier one failed. If m_hLens
  // is refused, the other five values are still set and result gathers the errors of them all.
  allSet = set("m_mCameraWorld3", Matrix33f(cameraToWorld)) && allSet;
  allSet = set("m_mCameraWorld4", Matrix44f(cameraToWorld)) && allSet;
  allSet = set("m_eCameraClipMode", static_cast<int>(clipMode)) && allSet;
  allSet = set("m_fCameraClipNear", clipNear) && allSet;
  allSet = set("m_fCameraClipFar", clipFar) && allSet;
  // Both tests count: a setter that returned false without leaving a message fails the update, and
  // so does a message left by one that returned true.
  if (allSet && result.Empty()) return true;
  console->Error("%s", "RendererBase::_BaseUpdate() error setting renderer shader parameters:\n");
  Effects::PrintResult(result, console);
  return false;
}

// Can run after a partial _BaseInit or a second time: the integrator pointers are null by then, so
// nothing is released twice although m_mgrIntegrators keeps its value.
void RendererBase::_BaseShutdown() {
  if (m_mgrIntegrators != nullptr) {
    if (m_aaIntegrator != nullptr) m_mgrIntegrators->ReleaseIntegrator(m_aaIntegrator);
    if (m_dofIntegrator != nullptr && m_ownsDofIntegrator) m_mgrIntegrators->ReleaseIntegrator(m_dofIntegrator);
  }
  m_aaIntegrator = nullptr;
  m_dofIntegrator = nullptr;
  m_ownsDofIntegrator = false;
  m_rendererShader = nullptr;
  m_context = nullptr;
  m_frameBuffer = nullptr;
  m_console = nullptr;
  m_sampler = nullptr;
  m_toneMap = nullptr;
  // With this and the buffer, sampler and tone map pointers cleared, a later SetRenderResolution
  // just stores the size and returns true.
  m_control = nullptr;
  m_cameraInstance = nullptr;
}

void RendererBase::_GetViewport(int& x, int& y, int& width, int& height) const {
  if (m_regionEnabled) {
    x = m_x0;
    y = m_y0;
    // Both corners belong to the region: x0 = 10 and x1 = 19 give a width of 10.
    width = m_x1 - m_x0 + 1;
    height = m_y1 - m_y0 + 1;
  } else {
    x = 0;
    y = 0;
    width = m_width;
    height = m_height;
  }
}

// Waits for a pass in progress, as the pass loop keeps the render lock until the pass is over. The
// render lock is taken before the display-data server's lock.
bool RendererBase::SetRenderResolution(int width, int height, bool) {
  RenderLockScope lock(m_control);
  if (!lock.Ok()) return false;
  m_width = width;
  m_height = height;
  // A display copy (GetBytes) runs the tone maps over the frame buffer under
  // the display-data server's lock: both take the new size under one hold of
  // it, so that no copy sees the one resized and the other not.
  IDisplayDataServer* display = m_frameBuffer != nullptr ? m_frameBuffer->GetDisplayDataServer() : nullptr;
  MutexLock displayLock(display != nullptr ? display->GetLock() : nullptr);
  if (m_frameBuffer != nullptr && !m_frameBuffer->Resize(width, height)) return false;
  if (m_sampler != nullptr && !m_sampler->Init(m_context, width, height)) return false;
  if (m_toneMap != nullptr) m_toneMap->InitSession(width, height);
  return true;
}

// The corners are inclusive and are checked against the size stored at this moment, so the
// resolution has to be set first: with a width of 640, x1 may be 639 at most. When the region is
// disabled the corners are stored unchecked, and _GetViewport ignores them.
bool RendererBase::SetRenderRegion(bool enabled, int x0, int y0, int x1, int y1) {
  // An empty region would give the viewport a negative size.
  if (enabled && (x0 < 0 || y0 < 0 || x1 >= m_width || y1 >= m_height || x1 < x0 || y1 < y0)) return false;
  m_regionEnabled = enabled;
  m_x0 = x0;
  m_y0 = y0;
  m_x1 = x1;
  m_y1 = y1;
  return true;
}

void RendererBase::SetRenderOrientation(bool flipX, bool flipY) {
  m_flipX = flipX;
  m_flipY = flipY;
}

// Null is accepted here; the next _BaseUpdate then reports the missing camera and returns false.
bool RendererBase::SetCameraInstance(Entities::ICameraInstance* camera) {
  m_cameraInstance = camera;
  return true;
}

bool RendererBase::SetEnvironment(const Entities::DefaultPrimitive* environment) {
  if (m_rendererShader == nullptr) return false;
  if (environment != nullptr)
    return m_rendererShader->SetParameter(nullptr, kEnvironment, environment->GetIQVPrimitive());
  // No environment: camera rays that miss end without a program.
  Effects::IParameter* parameter = m_rendererShader->GetParameter(kEnvironment);
  return parameter != nullptr && parameter->Set(QVprimitive(0));
}

}  // namespace Orvex::Render
