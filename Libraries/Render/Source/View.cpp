// The render session: its life cycle, the renderer components for a render
// style and the adaptive frame sampler for a sampler style.
#include <Orvex/Render/View.h>

#include <new>
#include <vector>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Render/AdaptiveFrameSamplerNSucceed.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/IRendererControl.h>
#include <Orvex/Render/ImageFilter.h>
#include <Orvex/Render/MgrRender.h>

namespace Orvex::Render {

// Builds and tears down a render session. Init creates the frame buffer, the sampler, then the
// renderer and its control, and ConfigureRenderer hands the renderer the stored tone map, size,
// region and sampler. SetRenderStyle runs CreateRendererComponents and ConfigureRenderer again to
// swap the renderer while frame buffer and sampler stay, carrying callbacks and camera across.
// Frame buffer, filter, sampler, renderer and control are owned here and freed by Shutdown, which
// only forgets the console, context, managers and tone map.
View::~View() { Shutdown(); }

// A false result leaves the parts built so far in place; the next Init or Shutdown frees them. The
// manager is dereferenced at once and must not be null.
bool View::Init(IMgrConsole* console, MgrRender* manager, int width, int height, RenderStyle style,
                AFStyle afStyle, IToneMap* toneMap) {
  // Init may be called on a live session: the old parts are freed before their pointers are
  // overwritten.
  Shutdown();
  m_console = console;
  m_context = manager->GetQuarvelContext();
  m_mgrEffects = manager->GetMgrEffects();
  m_mgrIntegrators = manager->GetMgrIntegrators();
  m_displayModes = manager->GetMgrDisplayModes();
  m_rendererFactory = manager->GetRendererFactory();
  m_frameBuffer = CreateFrameBuffer();
  if (m_frameBuffer == nullptr) {
    m_console->Error("Error creating FrameBuffer\n");
    return false;
  }
  if (!m_frameBuffer->Init(m_console, m_context, width, height)) {
    m_console->Error("Error initializing FrameBuffer\n");
    return false;
  }
  m_regionEnabled = false;
  m_x0 = m_y0 = m_x1 = m_y1 = 0;
  // The size is stored before the sampler is created, because the sampler is initialized with it.
  m_width = width;
  m_height = height;
  m_toneMap = toneMap;
  if (!CreateAdaptiveFrameSampler(afStyle)) {
    m_console->Error("Error initializing adaptive frame sampler\n");
    return false;
  }
  if (!CreateRendererComponents(style)) {
    m_console->Error("Error initializing renderer components\n");
    return false;
  }
  return ConfigureRenderer();
}

bool View::ConfigureRenderer() {
  // The tone map goes first: the renderer starts its session when it is
  // sized, so a tone map given after the size would never be prepared.
  m_renderer->SetToneMap(m_toneMap);
  if (!m_renderer->SetRenderResolution(m_width, m_height, false)) {
    m_console->Error("Error setting render resolution\n");
    return false;
  }
  if (!m_renderer->SetRenderRegion(m_regionEnabled, m_x0, m_y0, m_x1, m_y1)) {
    m_console->Error("Error setting render region\n");
    return false;
  }
  m_renderer->SetAdaptiveFrameSampler(m_sampler);
  return true;
}

void View::Shutdown() {
  // Renderer and control go first, since they were given the frame buffer and the sampler that are
  // freed next.
  ShutdownRendererComponents();
  if (m_frameBuffer != nullptr) m_frameBuffer->DeleteThis();
  m_frameBuffer = nullptr;
  delete m_filter;
  m_filter = nullptr;
  delete m_sampler;
  m_sampler = nullptr;
  m_afStyle = kAFStyle_None;
  m_console = nullptr;
  m_context = nullptr;
  m_mgrEffects = nullptr;
  m_mgrIntegrators = nullptr;
  m_displayModes = nullptr;
  m_toneMap = nullptr;
}

bool View::CreateAdaptiveFrameSampler(AFStyle style) {
  delete m_sampler;
  m_sampler = nullptr;
  m_afStyle = style;
  // Any other style means no sampler: m_sampler stays null and that counts as success.
  if (style != kAFStyle_NSucceed) return true;
  m_sampler = new (std::nothrow) AdaptiveFrameSamplerNSucceed();
  if (m_sampler == nullptr) {
    m_console->Error("Error creating adaptive frame sampler\n");
    return false;
  }
  return m_sampler->Init(m_context, m_width, m_height);
}

bool View::CreateRendererComponents(RenderStyle style) {
  m_renderStyle = style;
  int type = 0;
  const char* createFailure = nullptr;
  const char* interfaceFailure = nullptr;
  if (style == kRenderStyle_MultiPass) {
    type = IRendererInterfaceMultiPass::kMultiPass;
    createFailure = "Failed to create multi-pass Renderer\n";
    interfaceFailure = "Failed to get multi-pass interface from Renderer\n";
  } else if (style == kRenderStyle_TextureBake) {
    type = IRendererInterfaceMultiPass::kTextureBake;
    createFailure = "Failed to create texturebake Renderer\n";
    interfaceFailure = "Failed to get texturebake interface from Renderer\n";
  } else {
    m_console->Error("Invalid rendering style\n");
    return false;
  }
  m_renderer = m_rendererFactory != nullptr ? m_rendererFactory(type) : nullptr;
  if (m_renderer == nullptr) {
    m_console->Error("%s", createFailure);
    return false;
  }
  // The cast gives null both for a null interface and for one of another type. The pointer is not
  // owned; ShutdownRendererComponents only clears it.
  m_rendererInterface = dynamic_cast<IRendererInterfaceMultiPass*>(m_renderer->GetInterface(type));
  if (m_rendererInterface == nullptr) {
    m_console->Error("%s", interfaceFailure);
    return false;
  }
  // Both render styles get the same kind of control; only the renderer type differs.
  m_control = CreateStdRendererControl(IRendererControlInterfaceMultiPass::kMultiPass);
  if (m_control == nullptr) {
    m_console->Error("Failed to create multi-pass Renderer controller\n");
    return false;
  }
  m_controlInterface = dynamic_cast<IRendererControlInterfaceMultiPass*>(
      m_control->GetInterface(IRendererControlInterfaceMultiPass::kMultiPass));
  if (m_controlInterface == nullptr) {
    m_console->Error("Failed to get multi-pass interface from Renderer Controller\n");
    return false;
  }
  // Renderer and control are each initialized with a pointer to the other, so both must exist
  // before either Init runs.
  if (!m_renderer->Init(m_control, m_context, m_frameBuffer, m_mgrEffects, m_mgrIntegrators)) return false;
  return m_control->Init(m_renderer, m_context, m_mgrEffects);
}

void View::ShutdownRendererComponents() {
  // Both are shut down before either is deleted, since each was given a pointer to the other.
  if (m_control != nullptr) m_control->Shutdown();
  if (m_renderer != nullptr) m_renderer->Shutdown();
  delete m_control;
  m_control = nullptr;
  m_controlInterface = nullptr;
  delete m_renderer;
  m_renderer = nullptr;
  m_rendererInterface = nullptr;
}

bool View::SetRenderStyle(RenderStyle style) {
  // CreateRendererComponents stores the style even when it fails, so the renderer check is what
  // lets the same style be tried again after a failure.
  if (style == m_renderStyle && m_renderer != nullptr) return true;
  std::vector<IRendererControlNotifyCallback*> callbacks;
  if (m_control != nullptr) {
    // The old control is about to be deleted, so its callbacks are taken off one head at a time
    // until none is left.
    while (IRendererControlNotifyCallback* head = m_control->GetHeadNotifyCallback()) {
      callbacks.push_back(head);
      m_control->UnRegisterNotifyCallback(head);
    }
  }
  // A session whose last change failed has no control; the callbacks it
  // had then are kept for the next change that succeeds.
  if (m_control == nullptr) callbacks.swap(m_pendingCallbacks);
  // The camera has to be read before the renderer is deleted; after a failed change there is no
  // renderer and the kept camera is used.
  Entities::ICameraInstance* camera = m_renderer != nullptr ? m_renderer->GetCameraInstance() : m_pendingCamera;
  ShutdownRendererComponents();
  if (!CreateRendererComponents(style) || !ConfigureRenderer()) {
    ShutdownRendererComponents();
    m_pendingCallbacks = callbacks;
    m_pendingCamera = camera;
    return false;
  }
  m_pendingCallbacks.clear();
  m_pendingCamera = nullptr;
  m_renderer->SetCameraInstance(camera);
  for (IRendererControlNotifyCallback* callback : callbacks) m_control->RegisterNotifyCallback(callback);
  return true;
}

}  // namespace Orvex::Render
