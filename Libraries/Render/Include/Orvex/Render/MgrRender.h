#pragma once
// The render manager: the one object through which a client drives the
// render library. The client constructs it, calls Init (ray-tracing context,
// effects manager, integrator manager), LoadEffects (the fifteen standard
// effect libraries, then the extra ones), and at the end Shutdown.
//
// Not a singleton and not polymorphic; all operations run on the client's
// thread and the manager has no lock of its own.
//
// Between Init and Shutdown it holds at most one render session, a View;
// the session operations below are inline forwarders to it, compiled into
// the client, that assert "NULL VIEW!" without a session.
//
// Life cycle and libraries live in MgrRender.cpp, the effect libraries in
// MgrRenderEffects.cpp, sessions in MgrRenderSession.cpp, display modes in
// MgrRenderDisplayModes.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Render/IMgrDisplayModes.h>
#include <Orvex/Render/IRenderer.h>
#include <Orvex/Render/IView.h>

namespace Orvex {
class IMgrConsole;
class IQuarvelContext;
namespace Effects {
class IMgrEffects;
class MgrEffects;
}  // namespace Effects
}  // namespace Orvex

namespace Orvex::Render {

class IFrameBuffer;
class IFrameBufferDisplay;
class IMgrIntegrators;
class IRenderer;
class IRendererControlNotifyCallback;
class IToneMap;
class MgrDisplayModes;
class MgrIntegrators;

// Makes a renderer of a kind (1 multi-pass, 3 texture bake); null when it
// cannot.
using RendererFactory = IRenderer* (*)(int type);

// Asserts at the forwarder's own site and answers fallback without a session.
#define ORVEX_MGRRENDER_NEED_VIEW(fallback)                                                        \
  ORVEX_ASSERT_AT(_pView != nullptr, "_pView != NULL", "Include/Orvex/Render/MgrRender.h", __LINE__, \
                  "NULL VIEW!");                                                                   \
  if (_pView == nullptr) return fallback

class MgrRender {
 public:
  MgrRender();
  // Runs Shutdown.
  ~MgrRender();
  MgrRender(const MgrRender&) = delete;
  MgrRender& operator=(const MgrRender&) = delete;

  // Starts from nothing (Shutdown first), then creates the ray-tracing context
  // from the 0-terminated key/value attribute list (passed on unchanged, null
  // allowed), makes it the active one, and creates the effects manager and
  // the integrator manager. False with an Error line at the first failure;
  // what was created before it stays until the next Init or Shutdown.
  bool Init(IMgrConsole* pConsole, bool suppressShaderSource, bool reportLeaks,
            const int64_t* contextAttributes);

  // Empties and re-initialises the effects manager, then adds the standard
  // libraries in their fixed order and the extra libraries in the order they
  // were added. Stops at the first library that fails (printing its Result);
  // the libraries added before it stay.
  bool LoadEffects();

  // Appends a library name loaded after the standard ones at the next
  // LoadEffects; duplicates are not checked.
  void AddEffectLibrary(const std::string& name);

  // Releases everything created by Init: the open session first, then the
  // display modes, the integrators, the effects and the context; safe to
  // call repeatedly. The console and the extra-library list stay.
  void Shutdown();

  // Creates the display-mode manager over the scene's primitive instances
  // (true at once when it exists) and hands it to the open session and its
  // display. A manager whose Init failed stays until ShutdownDisplayModes.
  bool InitDisplayModes(IMgrDisplayModes::PrimInstanceIterator* instances);
  // Takes the manager away from the session and its display, shuts it down
  // (back to the instances' own materials) and deletes it; always true.
  bool ShutdownDisplayModes();

  // Opens the render session. False, with nothing kept, when the View cannot
  // be initialised, and false with an Error line while a session is open
  // (close it first). The tone map stays the caller's and must outlive the
  // session.
  bool OpenRenderSession(int width, int height, IView::RenderStyle style, IView::AFStyle afStyle, IToneMap* toneMap);
  // Closes the open session, if any; always true.
  bool CloseRenderSession();
  // Binds "o_color" to attachment 0 and every other effect output, in visit
  // order, to the next index, and adds a float RGBA attachment of its name
  // to the session's frame buffer.
  bool AutoAddFrameBufferAttachments();
  IView* GetView() const { return _pView; }

  // How sessions make their renderers; the standard renderers by default.
  void SetRendererFactory(RendererFactory factory) { _rendererFactory = factory; }
  RendererFactory GetRendererFactory() const { return _rendererFactory; }

  // Session forwarders: a client calls them only while a session is open.
  bool RenderFrame() { ORVEX_MGRRENDER_NEED_VIEW(false); return _pView->RenderFrame(); }
  void ShutdownRenderer() { ORVEX_MGRRENDER_NEED_VIEW(); _pView->ShutdownRenderer(); }
  bool AbortRender() { ORVEX_MGRRENDER_NEED_VIEW(false); return _pView->AbortRender(); }
  bool UpdateAndRestartRenderer() { ORVEX_MGRRENDER_NEED_VIEW(false); return _pView->UpdateAndRestartRenderer(); }
  void RequireRestart(bool wake) { ORVEX_MGRRENDER_NEED_VIEW(); _pView->RequireRestart(wake); }
  bool AcquireRenderLock(unsigned long timeoutMs) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->AcquireRenderLock(timeoutMs);
  }
  void ReleaseRenderLock() { ORVEX_MGRRENDER_NEED_VIEW(); _pView->ReleaseRenderLock(); }
  bool RegisterNotifyCallback(IRendererControlNotifyCallback* callback) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->RegisterNotifyCallback(callback);
  }
  bool UnRegisterNotifyCallback(IRendererControlNotifyCallback* callback) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->UnRegisterNotifyCallback(callback);
  }
  bool SetRenderStyle(IView::RenderStyle style) { ORVEX_MGRRENDER_NEED_VIEW(false); return _pView->SetRenderStyle(style); }
  IView::RenderStyle GetRenderStyle() {
    ORVEX_MGRRENDER_NEED_VIEW(IView::kRenderStyle_MultiPass);
    return _pView->GetRenderStyle();
  }
  bool SetRenderResolution(int width, int height) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->SetRenderResolution(width, height);
  }
  bool SetRenderRegion(bool enabled, int x0, int y0, int x1, int y1) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->SetRenderRegion(enabled, x0, y0, x1, y1);
  }
  void SetRenderOrientation(bool flipX, bool flipY) {
    ORVEX_MGRRENDER_NEED_VIEW();
    _pView->SetRenderOrientation(flipX, flipY);
  }
  void SetMaxNumPasses(int passes) { ORVEX_MGRRENDER_NEED_VIEW(); _pView->SetMaxNumPasses(passes); }
  void SetMaxNumFractionalPasses(int passes) { ORVEX_MGRRENDER_NEED_VIEW(); _pView->SetMaxNumFractionalPasses(passes); }
  void SetSamplesPerPixelPerPass(int samples) { ORVEX_MGRRENDER_NEED_VIEW(); _pView->SetSamplesPerPixelPerPass(samples); }
  void SetNormalizeByAlpha(bool byAlpha) { ORVEX_MGRRENDER_NEED_VIEW(); _pView->SetNormalizeByAlpha(byAlpha); }
  void SetAdaptiveDegradationOn(bool on) { ORVEX_MGRRENDER_NEED_VIEW(); _pView->SetAdaptiveDegradationOn(on); }
  void SetTargetInitialPassTime(int ms) { ORVEX_MGRRENDER_NEED_VIEW(); _pView->SetTargetInitialPassTime(ms); }
  bool SetAFSamplerStyle(IView::AFStyle style) { ORVEX_MGRRENDER_NEED_VIEW(false); return _pView->SetAFSamplerStyle(style); }
  IView::AFStyle GetAFSamplerStyle() {
    ORVEX_MGRRENDER_NEED_VIEW(IView::kAFStyle_None);
    return _pView->GetAFSamplerStyle();
  }
  bool SetAFSamplerThreshold(float threshold) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->SetAFSamplerThreshold(threshold);
  }
  float GetAFSamplerThreshold() { ORVEX_MGRRENDER_NEED_VIEW(0.0f); return _pView->GetAFSamplerThreshold(); }
  bool SetAFSamplerMinPasses(int passes) { ORVEX_MGRRENDER_NEED_VIEW(false); return _pView->SetAFSamplerMinPasses(passes); }
  int GetAFSamplerMinPasses() { ORVEX_MGRRENDER_NEED_VIEW(0); return _pView->GetAFSamplerMinPasses(); }
  bool SetCameraInstance(Entities::ICameraInstance* camera) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->SetCameraInstance(camera);
  }
  bool SetImageFilter(IView::ImageFilterType type, float unused, float blur, float ringing) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->SetImageFilter(type, unused, blur, ringing);
  }
  bool SetEnvironment(const Entities::DefaultPrimitive* environment) {
    ORVEX_MGRRENDER_NEED_VIEW(false);
    return _pView->SetEnvironment(environment);
  }
  void SetFrameBufferDisplay(IFrameBufferDisplay* display) {
    ORVEX_MGRRENDER_NEED_VIEW();
    _pView->SetFrameBufferDisplay(display);
  }
  IFrameBuffer* GetFrameBuffer() const { ORVEX_MGRRENDER_NEED_VIEW(nullptr); return _pView->GetFrameBuffer(); }

  Effects::IMgrEffects* GetMgrEffects() const;
  IQuarvelContext* GetQuarvelContext() const { return _pContext; }
  IMgrIntegrators* GetMgrIntegrators() const;
  // The display-mode manager; null until InitDisplayModes.
  IMgrDisplayModes* GetMgrDisplayModes() const;

  // The context's ray-depth limit; the setter refuses a value above the
  // context's maximum. Both need an initialised manager (0 and false without).
  int GetRayDepthLimit() const;
  bool SetRayDepthLimit(int depth);

  // The standard effect libraries in the order LoadEffects adds them.
  static const std::vector<std::string>& GetStandardEffectLibraries();
  const std::vector<std::string>& GetExtraEffectLibraries() const { return _extraLibraries; }

 private:
  // Init failed before the integrator manager was initialised: it goes.
  void _DropUninitialisedIntegrators();

  IMgrConsole* _pConsole = nullptr;
  IQuarvelContext* _pContext = nullptr;
  Effects::MgrEffects* _pMgrEffects = nullptr;
  MgrIntegrators* _pMgrIntegrators = nullptr;
  MgrDisplayModes* _pMgrDisplayModes = nullptr;
  std::vector<std::string> _extraLibraries;
  IView* _pView = nullptr;
  RendererFactory _rendererFactory = &CreateStdRenderer;
};

#undef ORVEX_MGRRENDER_NEED_VIEW

}  // namespace Orvex::Render
