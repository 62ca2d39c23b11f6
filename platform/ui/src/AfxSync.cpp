// The class library's critical section and scoped lock.
#include <ui/AfxSync.h>
#include <ui/Messages.h>

// A recursive lock made of a briefly held mutex that guards an owner id and a depth, plus a
// condition variable on which other threads wait until the depth is zero. The scoped lock
// remembers in m_locked whether it holds its object, so its destructor releases only what it
// acquired.
BOOL CCriticalSection::Lock(DWORD) {
  const DWORD self = GetCurrentThreadId();
  std::unique_lock<std::mutex> guard(m_mutex);
  if (m_owner == self) {
    ++m_depth;
    return TRUE;
  }
  m_free.wait(guard, [this] { return m_depth == 0; });
  m_owner = self;
  m_depth = 1;
  return TRUE;
}

BOOL CCriticalSection::Unlock() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_depth == 0 || m_owner != GetCurrentThreadId()) return FALSE;
  // After two nested Locks the depth is 2; the first Unlock leaves 1 and wakes nobody.
  if (--m_depth == 0) {
    m_owner = 0;
    m_free.notify_one();
  }
  return TRUE;
}

bool CCriticalSection::IsHeldByCaller() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_depth > 0 && m_owner == GetCurrentThreadId();
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initiallyLocked) : m_object(object) {
  if (initiallyLocked) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeoutMs) {
  if (m_object == nullptr || m_locked) return m_locked;
  m_locked = m_object->Lock(timeoutMs);
  return m_locked;
}

BOOL CSingleLock::Unlock() {
  if (m_object == nullptr || !m_locked) return TRUE;
  m_locked = !m_object->Unlock();
  return !m_locked;
}
