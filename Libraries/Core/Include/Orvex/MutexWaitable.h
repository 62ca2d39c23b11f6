#pragma once
// A re-entrant mutex whose acquisition can time out. Only the owning thread
// releases it. Mutexes created with the same name share one state inside the
// process.

#include <cstdint>
#include <memory>

#include <Orvex/Uncopyable.h>
#include <Orvex/WaitTime.h>

namespace Orvex {

struct MutexWaitableState;

class MutexWaitable : private Uncopyable {
 public:
  explicit MutexWaitable(const char* name = nullptr);
  ~MutexWaitable();

  // True when the calling thread owns the mutex within ms milliseconds
  // (kWaitInfinite waits for ever).
  bool Acquire(uint32_t ms);
  // Gives up one level of ownership; does nothing for a thread that does not
  // own the mutex.
  void Release();
  // Whether the calling thread owns the mutex right now.
  bool IsOwnedByCallingThread() const;

  bool IsValid() const { return m_state != nullptr; }

 private:
  std::shared_ptr<MutexWaitableState> m_state;
};

}  // namespace Orvex
