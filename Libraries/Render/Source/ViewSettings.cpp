// The render session's settings: frame operations and control settings
// passed to the control, size and region passed to the renderer, the
// adaptive frame sampler's style and limits, the pixel filter and the
// frame-buffer display.
#include <Orvex/Render/View.h>

#include <new>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Mutex.h>
#include <Orvex/Render/AdaptiveFrameSamplerNSucceed.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IFrameBufferDisplay.h>
#include <Orvex/Render/IRenderStatusWindow.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/ImageFilter.h>

namespace Orvex::Render {

namespace {
// The render lock is taken without a limit where a pass's inputs change.
constexpr unsigned long kNoTimeout = static_cast<unsigned long>(-1);
}  // namespace

bool View::RenderFrame() {
  if (m_controlInterface == nullptr) return false;
  if (!m_controlInterface->RenderFrame(false) && m_console != nullptr)
    m_console->Error("View::RenderFrame could not start the render thread\n");
  return true;
}

// Stops through the control's interface only; the renderer and control objects stay allocated
// until ShutdownRendererComponents.
void View::ShutdownRenderer() {
  if (m_controlInterface != nullptr) m_controlInterface->Shutdown();
}

bool View::AbortRender() {
  if (m_controlInterface == nullptr) return false;
  m_controlInterface->Abort();
  return true;
}

bool View::UpdateAndRestartRenderer() {
  if (m_controlInterface == nullptr) return false;
  m_controlInterface->UpdateAndRestart();
  return true;
}

void View::RequireRestart(bool wake) {
  if (m_controlInterface != nullptr) m_controlInterface->RequireRestart(wake);
}

// False also when there is no control, so a caller must check the result before relying on the
// lock or releasing it.
bool View::AcquireRenderLock(unsigned long timeoutMs) {
  return m_control != nullptr && m_control->AcquireRenderLock(timeoutMs);
}

void View::ReleaseRenderLock() {
  if (m_control != nullptr) m_control->ReleaseRenderLock();
}

// The callback is held by the current control, and SetRenderStyle moves it to the next one.
// Without a control the call gives false and the callback is not remembered.
bool View::RegisterNotifyCallback(IRendererControlNotifyCallback* callback) {
  return m_control != nullptr && m_control->RegisterNotifyCallback(callback);
}

bool View::UnRegisterNotifyCallback(IRendererControlNotifyCallback* callback) {
  return m_control != nullptr && m_control->UnRegisterNotifyCallback(callback);
}

bool View::SetRenderResolution(int width, int height) {
  if (width == m_width && height == m_height) return true;
  bool resized = true;
  // The renderer does the resizing when there is one; otherwise the frame buffer is resized
  // directly. With neither, the size is just stored, and ConfigureRenderer passes it to the next
  // renderer.
  if (m_renderer != nullptr)
    resized = m_renderer->SetRenderResolution(width, height, false);
  else if (m_frameBuffer != nullptr)
    resized = m_frameBuffer->Resize(width, height);
  // The stored size changes only after success. Otherwise a second request for the same size would
  // match it at the top and return true without resizing.
  if (!resized) return false;
  m_width = width;
  m_height = height;
  return true;
}

bool View::SetRenderRegion(bool enabled, int x0, int y0, int x1, int y1) {
  if (enabled == m_regionEnabled && x0 == m_x0 && y0 == m_y0 && x1 == m_x1 && y1 == m_y1) return true;
  // A refused region leaves the stored one as it was. Without a renderer the region is stored and
  // ConfigureRenderer applies it later.
  if (m_renderer != nullptr && !m_renderer->SetRenderRegion(enabled, x0, y0, x1, y1)) return false;
  m_regionEnabled = enabled;
  m_x0 = x0;
  m_y0 = y0;
  m_x1 = x1;
  m_y1 = y1;
  return true;
}

void View::SetRenderOrientation(bool flipX, bool flipY) {
  if (m_renderer != nullptr) m_renderer->SetRenderOrientation(flipX, flipY);
}

// Like the control settings below, the value goes straight to the control and is not stored here,
// so a call without a control has no effect.
void View::SetMaxNumPasses(int passes) {
  if (m_controlInterface != nullptr) m_controlInterface->SetMaxNumPasses(passes);
}

void View::SetMaxNumFractionalPasses(int passes) {
  if (m_controlInterface != nullptr) m_controlInterface->SetMaxNumFractionalPasses(passes);
}

void View::SetSamplesPerPixelPerPass(int samples) {
  if (m_controlInterface != nullptr) m_controlInterface->SetSamplesPerPixelPerPass(samples);
}

void View::SetNormalizeByAlpha(bool byAlpha) {
  if (m_controlInterface != nullptr) m_controlInterface->SetNormalizeByAlpha(byAlpha);
}

void View::SetAdaptiveDegradationOn(bool on) {
  if (m_controlInterface != nullptr) m_controlInterface->SetAdaptiveDegradationOn(on);
}

void View::SetTargetInitialPassTime(int ms) {
  if (m_controlInterface != nullptr) m_controlInterface->SetTargetInitialPassTime(ms);
}

// Replaces the sampler while rendering and display are held off: take both locks, detach the old
// sampler, create and set up the new one, attach it, release the locks, then ask for a restart.
// Asking for the current style changes nothing.
bool View::SetAFSamplerStyle(AFStyle style) {
  if (style == m_afStyle) return true;
  // The render lock is taken before the frame lock, and release gives them back in reverse. Code
  // that needs both should keep this order, or two threads could wait on each other.
  if (m_control != nullptr) m_control->AcquireRenderLock(kNoTimeout);
  Mutex* frameLock = nullptr;
  if (m_frameBuffer != nullptr && m_frameBuffer->GetDisplayDataServer() != nullptr)
    frameLock = m_frameBuffer->GetDisplayDataServer()->GetLock();
  if (frameLock != nullptr) frameLock->Acquire();
  auto release = [&] {
    if (frameLock != nullptr) frameLock->Release();
    if (m_control != nullptr) m_control->ReleaseRenderLock();
  };
  // Display and renderer must let go of the old sampler before CreateAdaptiveFrameSampler deletes
  // it, or they would keep a dangling pointer.
  if (m_display != nullptr) m_display->SetAdaptiveFrameSampler(nullptr);
  if (m_renderer != nullptr) m_renderer->SetAdaptiveFrameSampler(nullptr);
  if (!CreateAdaptiveFrameSampler(style) || (style == kAFStyle_NSucceed && m_sampler == nullptr)) {
    release();
    return false;
  }
  if (m_sampler != nullptr) {
    // A new sampler starts from these values; a threshold or minimum set on the previous sampler
    // is not carried over.
    m_sampler->SetTestThreshold(0.005f);
    m_sampler->SetMinPasses(8);
    m_sampler->SetTestInterval(8);
  }
  // The pointer is null for a style without a sampler, which leaves renderer and display detached.
  if (m_renderer != nullptr) m_renderer->SetAdaptiveFrameSampler(m_sampler);
  if (m_display != nullptr) m_display->SetAdaptiveFrameSampler(m_sampler);
  release();
  RequireRestart(false);
  return true;
}

// Runs one change on the sampler under the render lock. The change reports whether it altered
// anything, and only then is a restart requested, after the lock is released. The result tells
// whether there was a sampler to change: setting a minimum of 8 passes when it is already 8
// returns true without a restart.
template <typename Change>
bool View::ChangeSampler(Change change) {
  if (m_afStyle != kAFStyle_NSucceed || m_sampler == nullptr) return false;
  if (m_control != nullptr) m_control->AcquireRenderLock(kNoTimeout);
  const bool changed = change(*m_sampler);
  if (m_control != nullptr) m_control->ReleaseRenderLock();
  if (changed) RequireRestart(false);
  return true;
}

bool View::SetAFSamplerThreshold(float threshold) {
  return ChangeSampler([threshold](AdaptiveFrameSamplerNSucceed& sampler) {
    // False here means unchanged and only suppresses the restart; SetAFSamplerThreshold itself
    // still returns true.
    if (sampler.GetTestThreshold() == threshold) return false;
    sampler.SetTestThreshold(threshold);
    return true;
  });
}

bool View::SetAFSamplerMinPasses(int passes) {
  return ChangeSampler([passes](AdaptiveFrameSamplerNSucceed& sampler) {
    if (sampler.GetMinPasses() == passes) return false;
    sampler.SetMinPasses(passes);
    return true;
  });
}

// Gives 0 when no NSucceed sampler is active, so 0 need not be a threshold that was set.
float View::GetAFSamplerThreshold() {
  return m_afStyle == kAFStyle_NSucceed && m_sampler != nullptr ? m_sampler->GetTestThreshold() : 0.0f;
}

int View::GetAFSamplerMinPasses() {
  return m_afStyle == kAFStyle_NSucceed && m_sampler != nullptr ? m_sampler->GetMinPasses() : 0;
}

// Goes to the current renderer only; without one the camera is refused and not kept for a later
// renderer.
bool View::SetCameraInstance(Entities::ICameraInstance* camera) {
  return m_renderer != nullptr && m_renderer->SetCameraInstance(camera);
}

bool View::SetEnvironment(const Entities::DefaultPrimitive* environment) {
  return m_renderer != nullptr && m_renderer->SetEnvironment(environment);
}

// Removes the current filter first, then builds, checks and installs the new one, so a failed call
// leaves no earlier filter to fall back on. The unnamed third parameter is ignored, and blur and
// ringing matter only for the MitNet filter.
bool View::SetImageFilter(ImageFilterType type, float, float blur, float ringing) {
  if (m_frameBuffer == nullptr) return false;
  if (m_filter != nullptr) {
    // The frame buffer must drop its pointer before the filter it uses is deleted.
    m_frameBuffer->SetFilter(nullptr);
    delete m_filter;
    m_filter = nullptr;
  }
  IImageFilter* filter = nullptr;
  bool accepted = true;
  switch (type) {
    case kImageFilter_None:
      // The earlier filter is already detached and deleted above, so nothing is left to do.
      return true;
    case kImageFilter_MitNet: {
      auto* mitNet = new (std::nothrow) ImageFilterMitNet();
      if (mitNet == nullptr) {
        m_console->Error("Error creating Image Filter\n");
        return false;
      }
      // A refused blur skips SetRinging; either refusal leads to the shared error exit below.
      accepted = mitNet->SetBlur(blur) && mitNet->SetRinging(ringing);
      filter = mitNet;
      break;
    }
    case kImageFilter_Lanczos2:
    case kImageFilter_Lanczos3: {
      auto* lanczos = new (std::nothrow) ImageFilterLanczos();
      if (lanczos == nullptr) {
        m_console->Error("Error creating Image Filter Lanczos\n");
        return false;
      }
      accepted = lanczos->SetMode(type == kImageFilter_Lanczos2 ? ImageFilterLanczos::kRadius2
                                                                : ImageFilterLanczos::kRadius3);
      filter = lanczos;
      break;
    }
    default:
      m_console->Error("Unknown Image Filter Type requested\n");
      return false;
  }
  if (!accepted) {
    m_console->Error("The Image Filter didn't like the passed parameters\n");
    // The filter has not yet reached m_filter or the frame buffer, so it is freed here.
    delete filter;
    return false;
  }
  // From here the view owns the filter, even if the frame buffer refuses it; the next
  // SetImageFilter or Shutdown deletes it.
  m_filter = filter;
  return m_frameBuffer->SetFilter(m_filter);
}

void View::SetFrameBufferDisplay(IFrameBufferDisplay* display) {
  // The display is borrowed, not owned. It is remembered so that SetAFSamplerStyle can detach and
  // reattach the sampler; null just forgets it.
  m_display = display;
  if (display == nullptr) return;
  display->SetAdaptiveFrameSampler(m_sampler);
  display->SetMgrDisplayModes(m_displayModes);
  // A display may have no status window, and a missing context is reported as not accelerated.
  if (IRenderStatusWindow* status = display->GetStatusWindow())
    status->SetIsHardwareAccelerated(m_context != nullptr && m_context->IsHardwareAccelerated());
}

}  // namespace Orvex::Render
