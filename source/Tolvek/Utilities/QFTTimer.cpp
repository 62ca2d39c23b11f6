/*
 * Routes platform timer ticks to objects. Each constructor enters its object in a shared list, and
 * the one callback searches that list for the id that fired and calls OnTimer on the match; an id
 * that no object holds is ignored.
 */
#include "Utilities/QFTTimer.h"

#include <algorithm>
#include <vector>

#include <ui/Timers.h>

namespace {

std::vector<CQFTTimer*>& TimerList() {
  static std::vector<CQFTTimer*> timers;
  return timers;
}

int32_t g_nextSerial = 0;

bool IsListed(const CQFTTimer* timer) {
  const std::vector<CQFTTimer*>& timers = TimerList();
  return std::find(timers.begin(), timers.end(), timer) != timers.end();
}

}  // namespace

CQFTTimer::CQFTTimer() : m_timerId(0), m_busy(false), m_serial(g_nextSerial++) { TimerList().push_back(this); }

CQFTTimer::~CQFTTimer() {
  Stop();
  std::vector<CQFTTimer*>& timers = TimerList();
  const auto it = std::find(timers.begin(), timers.end(), this);
  if (it != timers.end()) timers.erase(it);
}

bool CQFTTimer::Start(UINT periodMs) {
  Stop();
  m_timerId = SetTimer(nullptr, 0, periodMs, &CQFTTimer::TimerProc);
  return m_timerId != 0;
}

bool CQFTTimer::Stop() {
  if (m_timerId == 0) return false;
  const BOOL killed = KillTimer(nullptr, m_timerId);
  m_timerId = 0;
  return killed != FALSE;
}

void CQFTTimer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  for (CQFTTimer* timer : TimerList()) {
    if (timer->m_timerId != id) continue;
    // A tick that arrives while OnTimer is still running, as in a nested message loop, is dropped.
    if (timer->m_busy) return;
    timer->m_busy = true;
    timer->OnTimer();
    // OnTimer may have destroyed its own timer.
    if (IsListed(timer)) timer->m_busy = false;
    // The loop has to end here, because OnTimer may have changed the list and invalidated its
    // iterators.
    return;
  }
}
