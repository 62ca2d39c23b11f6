#pragma once
// The shared part of a client-side change manager: console and render
// manager, the queue lock with its depth and acquisition count, and the
// ordered set of update delegates (by object, then member function). It
// never calls the delegates itself.
#include <set>

#include <Orvex/Mutex.h>
#include <Orvex/Render/IMgrChange.h>

namespace Orvex::Render {

class MgrChangeBase : public IMgrChange {
 public:
  bool Init(IMgrConsole* console, MgrRender* manager) override;
  void Shutdown() override {}
  bool AcquireUpdateQueueLock(unsigned long timeoutMs) override;
  void ReleaseUpdateQueueLock() override;
  bool AcquireRenderLock(unsigned long timeoutMs) override;
  void ReleaseRenderLock() override;
  bool AddDelegateUpdate(DelegateUpdate& update) override;
  bool RemoveDelegateUpdate(DelegateUpdate& update) override;
  IMgrConsole* GetMgrConsole() const override { return _pConsole; }

  int GetUpdateQueueLockDepth() const { return _iQueueLockDepth; }
  int GetUpdateQueueLockCount() const { return _iQueueLockCount; }

 protected:
  IMgrConsole* _pConsole = nullptr;
  MgrRender* _pMgrRender = nullptr;
  std::set<DelegateUpdate> _setDelegatesUpdate;
  int _iQueueLockDepth = 0;
  int _iQueueLockCount = 0;
  Mutex _csQueue;
};

}  // namespace Orvex::Render
