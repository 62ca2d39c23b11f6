/*
 * Implements a waitable event whose state sits in a shared EventState, so events opened with the
 * same name act as one. Set latches the signal, Reset clears it, and Pulse releases only threads
 * already waiting. Wait takes the guard, then passes on a signal or on a newer pulse and uses up
 * what it passed on.
 */
#include <Orvex/Event.h>

#include <condition_variable>
#include <mutex>

#include "Threading/NamedObjects.h"

namespace Orvex {

struct EventState {
  std::mutex guard;
  std::condition_variable changed;
  bool manualReset = false;
  bool signalled = false;
  int waiters = 0;
  // Each pulse starts a new generation; the threads that were waiting before it
  // may pass (an auto-reset pulse lets one of them through).
  uint64_t pulseGeneration = 0;
  int pulsePasses = 0;
};

Event::Event(bool manualReset, bool initialState, const char* name)
    : m_state(NamedObjects<EventState>::Open(name, [&] {
        // Runs only when no live event has the name; otherwise the manualReset and initialState
        // given here are ignored.
        auto state = std::make_shared<EventState>();
        state->manualReset = manualReset;
        state->signalled = initialState;
        return state;
      })) {}

Event::~Event() {}

void Event::Set() {
  if (!m_state) return;
  std::lock_guard<std::mutex> hold(m_state->guard);
  m_state->signalled = true;
  // All waiters wake, but on an auto-reset event the first to run clears the signal and the rest
  // sleep again.
  m_state->changed.notify_all();
}

void Event::Reset() {
  if (!m_state) return;
  std::lock_guard<std::mutex> hold(m_state->guard);
  m_state->signalled = false;
}

void Event::Pulse() {
  if (!m_state) return;
  std::lock_guard<std::mutex> hold(m_state->guard);
  m_state->signalled = false;
  if (m_state->waiters == 0) return;
  ++m_state->pulseGeneration;
  // With three waiters, a manual-reset pulse grants 3 passes and an auto-reset pulse 1.
  m_state->pulsePasses = m_state->manualReset ? m_state->waiters : 1;
  m_state->changed.notify_all();
}

bool Event::Wait(uint32_t ms) {
  if (!m_state) return false;
  EventState& s = *m_state;
  std::unique_lock<std::mutex> hold(s.guard);
  // Read under the guard, so a thread that arrives after a pulse sees no newer generation and
  // cannot take a pass.
  const uint64_t generation = s.pulseGeneration;
  auto ready = [&] { return s.signalled || (s.pulseGeneration != generation && s.pulsePasses > 0); };
  if (!ready()) {
    if (ms == 0) return false;
    ++s.waiters;
    if (ms == kWaitInfinite)
      s.changed.wait(hold, ready);
    else
      s.changed.wait_until(hold, WaitDeadline(ms), ready);
    --s.waiters;
    if (!ready()) return false;
  }
  if (s.signalled) {
    if (!s.manualReset) s.signalled = false;
  } else {
    --s.pulsePasses;
  }
  return true;
}

int Event::GetWaiterCount() const {
  if (!m_state) return 0;
  std::lock_guard<std::mutex> hold(m_state->guard);
  return m_state->waiters;
}

}  // namespace Orvex
