#pragma once
// Synchronisation objects of the class library: the re-entrant critical
// section and a scoped lock over any of them.

#include <condition_variable>
#include <mutex>

#include <ui/AfxObject.h>
#include <ui/Handles.h>
#include <ui/System.h>

class CSyncObject : public CObject {
 public:
  virtual BOOL Lock(DWORD timeoutMs = INFINITE) = 0;
  virtual BOOL Unlock() = 0;
};

// Re-entrant: the owning thread may lock again and must unlock as often.
// Lock waits without limit whatever time-out is given. Unlock by a thread
// that does not hold it answers FALSE and changes nothing.
class CCriticalSection : public CSyncObject {
 public:
  CCriticalSection() = default;
  CCriticalSection(const CCriticalSection&) = delete;
  CCriticalSection& operator=(const CCriticalSection&) = delete;
  BOOL Lock(DWORD timeoutMs = INFINITE) override;
  BOOL Unlock() override;
  // Whether the calling thread holds it.
  bool IsHeldByCaller() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_free;
  DWORD m_owner = 0;
  int m_depth = 0;
};

// Locks the object for its lifetime (or from Lock on) and unlocks it when
// it goes.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initiallyLocked = FALSE);
  ~CSingleLock();
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  BOOL Lock(DWORD timeoutMs = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() const { return m_locked; }

 private:
  CSyncObject* m_object;
  BOOL m_locked = FALSE;
};
