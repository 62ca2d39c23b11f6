/*
 * Creates, activates and releases contexts through one process-wide manager. Both creation forms
 * build an implementation object and pass it through the same initialisation step, so a caller
 * gets either a ready context or null. Activation records the context in m_active, which
 * DestroyContext clears when it names the context being released.
 */
#include <Orvex/MgrQuarvel.h>

#include <Orvex/QuarvelContextImp.h>

namespace Orvex {

namespace {

// Deletes a context whose initialisation failed and answers null.
IQuarvelContext* InitOrDelete(QuarvelContextImp* context, const int64_t* attributes) {
  if (context->Init(false, attributes)) return context;
  delete context;
  return nullptr;
}

}  // namespace

IQuarvelContext* MgrQuarvel::CreateContext(QVcontext handle, IMgrConsole* console,
                                           bool suppressShaderSource, bool reportLeaks,
                                           const int64_t* attributes) {
  return InitOrDelete(new QuarvelContextImp(false, handle, console, suppressShaderSource, reportLeaks),
                      attributes);
}

IQuarvelContext* MgrQuarvel::CreateContext(IMgrConsole* console, bool suppressShaderSource,
                                           bool reportLeaks, const int64_t* attributes) {
  return InitOrDelete(new QuarvelContextImp(true, nullptr, console, suppressShaderSource, reportLeaks),
                      attributes);
}

bool MgrQuarvel::DestroyContext(IQuarvelContext* context) {
  if (context == nullptr) return false;
  if (context == m_active) m_active = nullptr;
  context->Release();
  return true;
}

bool MgrQuarvel::SetActiveContext(IQuarvelContext* context) {
  QuarvelContextImp* implementation = dynamic_cast<QuarvelContextImp*>(context);
  // A null or foreign context fails the cast, and a refused MakeCurrent leaves m_active as it was.
  if (implementation == nullptr || !implementation->MakeCurrent()) return false;
  m_active = context;
  return true;
}

IMgrQuarvel* GetMgrQuarvel() {
  // Built on the first call and shared by all callers, who must not delete it.
  static MgrQuarvel manager;
  return &manager;
}

}  // namespace Orvex
