// The render manager's session: opening and closing the View, and the
// frame-buffer attachments of the loaded effects' outputs.
#include <Orvex/Render/MgrRender.h>

#include <new>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/View.h>

namespace Orvex::Render {

namespace {

constexpr const char* kMainOutput = "o_color";

// Calls visit(type, name) for every effect output in the manager's order, also
// after a call answered false (every output gets its index and attachment);
// false when any call answered false.
template <typename Visit>
bool VisitEffectOutputs(Effects::IMgrEffects* effects, Visit visit) {
  struct Visitor {
    Visit& visit;
    bool Call(Effects::TypeSpecifier type, const std::string& name) { return visit(type, name); }
  } visitor{visit};
  Effects::IMgrEffects::DelegateTypeName delegate(&visitor, &Visitor::Call);
  return effects->VisitOutputs(delegate);
}

}  // namespace

bool MgrRender::OpenRenderSession(int width, int height, IView::RenderStyle style, IView::AFStyle afStyle,
                                  IToneMap* toneMap) {
  if (_pView != nullptr) {
    // Opening over a running session would lose it with its render thread.
    if (_pConsole != nullptr) _pConsole->Error("MgrRender::OpenRenderSession called while a session is open\n");
    return false;
  }
  View* view = new (std::nothrow) View();
  if (view == nullptr) return false;
  if (!view->Init(_pConsole, this, width, height, style, afStyle, toneMap)) {
    view->Shutdown();
    delete view;
    return false;
  }
  _pView = view;
  return true;
}

bool MgrRender::CloseRenderSession() {
  if (auto* view = static_cast<View*>(_pView)) {
    view->Shutdown();
    delete view;
    _pView = nullptr;
  }
  return true;
}

bool MgrRender::AutoAddFrameBufferAttachments() {
  if (_pView == nullptr || _pMgrEffects == nullptr) {
    if (_pConsole != nullptr) _pConsole->Error("MgrRender::AutoAddFrameBufferAttachments called when View not set\n");
    return false;
  }
  Effects::IMgrEffects* effects = _pMgrEffects;
  _pConsole->Debug("Loaded effects requested the following outputs:\n");
  VisitEffectOutputs(effects, [&](Effects::TypeSpecifier type, const std::string& name) {
    _pConsole->Debug("  %s %s\n", Effects::TypeSpecifierToString(type), name.c_str());
    return true;
  });
  int index = 0;
  if (effects->HasOutput(kMainOutput)) {
    if (!effects->SetOutputAttachmentIndex(kMainOutput, 0)) return false;
    index = 1;
  }
  const bool indexed = VisitEffectOutputs(effects, [&](Effects::TypeSpecifier, const std::string& name) {
    return name == kMainOutput || effects->SetOutputAttachmentIndex(name, index++);
  });
  if (!indexed) return false;
  IFrameBuffer* frameBuffer = _pView->GetFrameBuffer();
  return VisitEffectOutputs(effects, [&](Effects::TypeSpecifier, const std::string& name) {
    if (name == kMainOutput) return true;
    if (frameBuffer->AddAttachment(name, IQVFrameBufferAttachment::kFormat_RGBA,
                                   IQVFrameBufferAttachment::kDataType_Float, false,
                                   IQVFrameBufferAttachment::kBlendMode_0, Color4f(0.0f, 0.0f, 0.0f, 0.0f)))
      return true;
    _pConsole->Error("failed to add secondary framebuffer attachment '%s'\n", name.c_str());
    return false;
  });
}

}  // namespace Orvex::Render
