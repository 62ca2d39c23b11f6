#pragma once
// A waitable event with manual or automatic reset. Events created with the same
// name share one state inside the process; the first creation fixes the reset
// mode and the initial state.

#include <cstdint>
#include <memory>

#include <Orvex/Uncopyable.h>
#include <Orvex/WaitTime.h>

namespace Orvex {

struct EventState;

class Event : private Uncopyable {
 public:
  Event(bool manualReset, bool initialState, const char* name = nullptr);
  ~Event();

  // Signals: a manual-reset event stays signalled until Reset; an
  // auto-reset event lets exactly one wait through, then resets itself.
  void Set();
  void Reset();
  // Releases the threads waiting right now (one of them for an auto-reset
  // event) and leaves the event reset.
  void Pulse();
  // True when the event became signalled within ms milliseconds
  // (kWaitInfinite waits for ever).
  bool Wait(uint32_t ms);

  bool IsValid() const { return m_state != nullptr; }
  // Threads blocked in Wait right now.
  int GetWaiterCount() const;

 private:
  std::shared_ptr<EventState> m_state;
};

}  // namespace Orvex
