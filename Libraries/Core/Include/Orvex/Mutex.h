#pragma once
// A re-entrant critical section: the owning thread may take it again and must
// release it as often as it took it.

#include <mutex>

#include <Orvex/Uncopyable.h>

namespace Orvex {

class Mutex : private Uncopyable {
 public:
  typedef std::recursive_mutex Lock;

  Mutex() {}
  ~Mutex() {}

  void Acquire() { m_lock.lock(); }
  void Release() { m_lock.unlock(); }
  Lock* GetLockPtr() { return &m_lock; }

 private:
  Lock m_lock;
};

}  // namespace Orvex
