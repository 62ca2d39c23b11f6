// The render manager's life cycle: the context, the effects manager and the
// integrator manager it owns, and the accessors clients reach them through.
#include <Orvex/Render/MgrRender.h>

#include <new>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Render/MgrIntegrators.h>

namespace Orvex::Render {

MgrRender::MgrRender() = default;

MgrRender::~MgrRender() { Shutdown(); }

bool MgrRender::Init(IMgrConsole* pConsole, bool suppressShaderSource, bool reportLeaks,
                     const int64_t* contextAttributes) {
  Shutdown();
  if (pConsole == nullptr) {
    ORVEX_ASSERT_AT(false, "pConsole != NULL", "Source/MgrRender", __LINE__,
                    "IMgrConsole pointer is NULL in MgrRender::Init()");
    return false;
  }
  _pConsole = pConsole;
  _pMgrIntegrators = new (std::nothrow) MgrIntegrators();
  if (_pMgrIntegrators == nullptr) return false;
  // The sample file (4 MiB) is read while the client adds the effect
  // libraries. Its thread starts before the context, which may start loading
  // the ray-tracing runtime in the background: a thread started while that
  // library is relocated waits for it.
  _pMgrIntegrators->StartReadingAhead();
  _pContext = GetMgrQuarvel()->CreateContext(pConsole, suppressShaderSource, reportLeaks, contextAttributes);
  if (_pContext == nullptr) {
    _pConsole->Error("Failed to create QuarvelContext\n");
    _DropUninitialisedIntegrators();
    return false;
  }
  GetMgrQuarvel()->SetActiveContext(_pContext);
  _pMgrEffects = new (std::nothrow) Effects::MgrEffects();
  if (_pMgrEffects == nullptr) {
    _pConsole->Error("Failed to create MgrEffects\n");
    _DropUninitialisedIntegrators();
    return false;
  }
  // Without the sample file the integrators say so themselves; the manager
  // is usable all the same.
  _pMgrIntegrators->InitReadingAhead(_pContext, _pMgrEffects);
  return true;
}

void MgrRender::_DropUninitialisedIntegrators() {
  // The integrator manager is made before the context only to read ahead;
  // one that was never initialised is no manager a client could use.
  delete _pMgrIntegrators;
  _pMgrIntegrators = nullptr;
}

void MgrRender::Shutdown() {
  // The session first: closing it stops the render thread that uses the rest.
  CloseRenderSession();
  ShutdownDisplayModes();
  delete _pMgrIntegrators;
  _pMgrIntegrators = nullptr;
  delete _pMgrEffects;
  _pMgrEffects = nullptr;
  if (_pContext != nullptr) GetMgrQuarvel()->DestroyContext(_pContext);
  _pContext = nullptr;
}

Effects::IMgrEffects* MgrRender::GetMgrEffects() const { return _pMgrEffects; }

IMgrIntegrators* MgrRender::GetMgrIntegrators() const { return _pMgrIntegrators; }

int MgrRender::GetRayDepthLimit() const { return _pContext != nullptr ? _pContext->GetRayDepthLimit() : 0; }

bool MgrRender::SetRayDepthLimit(int depth) {
  return _pContext != nullptr && _pContext->SetRayDepthLimit(depth);
}

}  // namespace Orvex::Render
