// The change manager's shared part: its queue lock, the session's render
// lock and the set of update delegates.
#include <Orvex/Render/MgrChangeBase.h>

#include <Orvex/Render/MgrRender.h>

namespace Orvex::Render {

bool MgrChangeBase::Init(IMgrConsole* console, MgrRender* manager) {
  _pConsole = console;
  _pMgrRender = manager;
  return true;
}

bool MgrChangeBase::AcquireUpdateQueueLock(unsigned long) {
  _csQueue.Acquire();
  ++_iQueueLockDepth;
  ++_iQueueLockCount;
  return true;
}

void MgrChangeBase::ReleaseUpdateQueueLock() {
  --_iQueueLockDepth;
  _csQueue.Release();
}

bool MgrChangeBase::AcquireRenderLock(unsigned long timeoutMs) {
  // The manager's forwarders assert without a session.
  return _pMgrRender != nullptr && _pMgrRender->GetView() != nullptr && _pMgrRender->AcquireRenderLock(timeoutMs);
}

void MgrChangeBase::ReleaseRenderLock() {
  if (_pMgrRender != nullptr && _pMgrRender->GetView() != nullptr) _pMgrRender->ReleaseRenderLock();
}

bool MgrChangeBase::AddDelegateUpdate(DelegateUpdate& update) {
  AcquireUpdateQueueLock(0);
  _setDelegatesUpdate.insert(update);
  ReleaseUpdateQueueLock();
  return true;
}

bool MgrChangeBase::RemoveDelegateUpdate(DelegateUpdate& update) {
  AcquireUpdateQueueLock(0);
  _setDelegatesUpdate.erase(update);
  ReleaseUpdateQueueLock();
  return true;
}

}  // namespace Orvex::Render
