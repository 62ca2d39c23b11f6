// The render manager's display modes: the display-mode manager made over the
// scene's primitive instances, handed to the open session and its display,
// and released again.
#include <Orvex/Render/MgrRender.h>

#include <new>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Render/IFrameBufferDisplay.h>
#include <Orvex/Render/MgrDisplayModes.h>
#include <Orvex/Render/MgrIntegrators.h>
#include <Orvex/Render/View.h>
#include <Orvex/Effects/MgrEffects.h>

namespace Orvex::Render {

namespace {

// Tells the open session, and its display when it has one, which manager
// (or none) serves the display modes.
void HandToSession(IView* view, IMgrDisplayModes* displayModes) {
  if (view == nullptr) return;
  // Sessions are the manager's own Views.
  static_cast<View*>(view)->SetMgrDisplayModes(displayModes);
  if (IFrameBufferDisplay* display = view->GetFrameBufferDisplay()) display->SetMgrDisplayModes(displayModes);
}

}  // namespace

IMgrDisplayModes* MgrRender::GetMgrDisplayModes() const { return _pMgrDisplayModes; }

bool MgrRender::InitDisplayModes(IMgrDisplayModes::PrimInstanceIterator* instances) {
  if (_pMgrDisplayModes != nullptr) return true;
  _pMgrDisplayModes = new (std::nothrow) MgrDisplayModes();
  if (_pMgrDisplayModes == nullptr) {
    if (_pConsole != nullptr) _pConsole->Error("Failed to create MgrDisplayModes\n");
    return false;
  }
  _pMgrDisplayModes->SetMgrRender(this);
  if (!_pMgrDisplayModes->Init(_pConsole, _pContext, _pMgrEffects, _pMgrIntegrators, instances)) return false;
  HandToSession(_pView, _pMgrDisplayModes);
  return true;
}

bool MgrRender::ShutdownDisplayModes() {
  if (_pMgrDisplayModes == nullptr) return true;
  HandToSession(_pView, nullptr);
  _pMgrDisplayModes->Shutdown();
  delete _pMgrDisplayModes;
  _pMgrDisplayModes = nullptr;
  return true;
}

}  // namespace Orvex::Render
