/*
 * Implements a recursive mutex with a timed Acquire, shared by objects opened under the same name.
 * The inner guard protects only the bookkeeping; ownership itself is the pair of owner and depth,
 * with depth 0 meaning free. Each successful Acquire needs one Release from the same thread.
 */
#include <Orvex/MutexWaitable.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Threading/NamedObjects.h"

namespace Orvex {

struct MutexWaitableState {
  std::mutex guard;
  std::condition_variable freed;
  std::thread::id owner;
  int depth = 0;
};

MutexWaitable::MutexWaitable(const char* name)
    : m_state(NamedObjects<MutexWaitableState>::Open(name, [] { return std::make_shared<MutexWaitableState>(); })) {}

MutexWaitable::~MutexWaitable() {}

bool MutexWaitable::Acquire(uint32_t ms) {
  if (!m_state) return false;
  MutexWaitableState& s = *m_state;
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> hold(s.guard);
  // The owner gets in again without waiting, whatever the timeout.
  if (s.depth > 0 && s.owner == self) {
    ++s.depth;
    return true;
  }
  auto free = [&] { return s.depth == 0; };
  if (ms == kWaitInfinite)
    s.freed.wait(hold, free);
  else if (!s.freed.wait_until(hold, WaitDeadline(ms), free))
    return false;
  s.owner = self;
  s.depth = 1;
  return true;
}

void MutexWaitable::Release() {
  if (!m_state) return;
  MutexWaitableState& s = *m_state;
  std::lock_guard<std::mutex> hold(s.guard);
  // A release by a thread that does not own the mutex is ignored.
  if (s.depth == 0 || s.owner != std::this_thread::get_id()) return;
  if (--s.depth == 0) {
    s.owner = std::thread::id();
    // Only one waiter can take the mutex, so waking one is enough.
    s.freed.notify_one();
  }
}

bool MutexWaitable::IsOwnedByCallingThread() const {
  if (!m_state) return false;
  std::lock_guard<std::mutex> hold(m_state->guard);
  return m_state->depth > 0 && m_state->owner == std::this_thread::get_id();
}

}  // namespace Orvex
