#pragma once
// A client-side change manager: a queue lock for the changes it collects,
// access to the session's render lock, and update delegates that the derived
// manager calls when it applies its changes.
#include <Orvex/FastDelegate.h>

namespace Orvex {
class IMgrConsole;
}

namespace Orvex::Render {

class MgrRender;

class IMgrChange {
 public:
  using DelegateUpdate = fastdelegate::FastDelegate0<bool>;

  virtual ~IMgrChange() {}
  virtual bool Init(IMgrConsole* console, MgrRender* manager) = 0;
  // Applies the collected changes; the derived manager's own work.
  virtual bool ApplyUpdates() = 0;
  virtual void Shutdown() = 0;
  // Enters the queue lock (re-entrant for its owner); the time-out is not
  // used, so this waits until the lock is free.
  virtual bool AcquireUpdateQueueLock(unsigned long timeoutMs) = 0;
  virtual void ReleaseUpdateQueueLock() = 0;
  // The open session's render lock; false without a session.
  virtual bool AcquireRenderLock(unsigned long timeoutMs) = 0;
  virtual void ReleaseRenderLock() = 0;
  // A delegate already present is not added twice.
  virtual bool AddDelegateUpdate(DelegateUpdate& update) = 0;
  virtual bool RemoveDelegateUpdate(DelegateUpdate& update) = 0;
  virtual IMgrConsole* GetMgrConsole() const = 0;
};

}  // namespace Orvex::Render
