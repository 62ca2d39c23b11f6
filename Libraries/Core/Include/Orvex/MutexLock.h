#pragma once
// Holds a Mutex for one scope: taken at construction, released at the end of
// the scope. A null mutex is not taken, so optional locks need no branch.

#include <Orvex/Mutex.h>
#include <Orvex/Uncopyable.h>

namespace Orvex {

class MutexLock : private Uncopyable {
 public:
  explicit MutexLock(Mutex& mutex) : m_mutex(&mutex) { m_mutex->Acquire(); }
  explicit MutexLock(Mutex* mutex) : m_mutex(mutex) {
    if (m_mutex != nullptr) m_mutex->Acquire();
  }
  ~MutexLock() {
    if (m_mutex != nullptr) m_mutex->Release();
  }

 private:
  Mutex* m_mutex;
};

}  // namespace Orvex
