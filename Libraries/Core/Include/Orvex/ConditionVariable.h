#pragma once
// A condition variable that sleeps with a Mutex. The caller holds the mutex
// around Sleep and checks its own condition afterwards (wake-ups may be
// spurious or time out without being reported).

#include <chrono>
#include <condition_variable>
#include <cstdint>

#include <Orvex/Mutex.h>
#include <Orvex/Uncopyable.h>
#include <Orvex/WaitTime.h>

namespace Orvex {

class ConditionVariable : private Uncopyable {
 public:
  ConditionVariable() {}

  void SetLock(Mutex* mutex) { m_mutex = mutex; }

  // Releases the mutex once, waits up to ms milliseconds for a wake-up and
  // takes the mutex again. Without a mutex it returns at once.
  void Sleep(uint32_t ms) {
    if (m_mutex == nullptr) return;
    Mutex::Lock& lock = *m_mutex->GetLockPtr();
    if (ms == kWaitInfinite)
      m_condition.wait(lock);
    else
      m_condition.wait_for(lock, std::chrono::milliseconds(ms));
  }
  void Wake() { m_condition.notify_one(); }
  void WakeAll() { m_condition.notify_all(); }

 private:
  std::condition_variable_any m_condition;
  Mutex* m_mutex = nullptr;
};

}  // namespace Orvex
