#pragma once
// A periodic timer that needs no window. Every timer is listed in one
// process-wide list and all share one timer procedure, which calls OnTimer of
// the timer whose platform timer fired. Timers are delivered by the message
// pump of the thread that started them; construct, start and destroy them on
// that (the UI) thread only.

#include <cstdint>

#include <ui/Handles.h>

class CQFTTimer {
 public:
  CQFTTimer();
  virtual ~CQFTTimer();
  CQFTTimer(const CQFTTimer&) = delete;
  CQFTTimer& operator=(const CQFTTimer&) = delete;

  // (Re)starts the timer with the period; false when no timer could be had.
  bool Start(UINT periodMs);
  // False when the timer was not running.
  bool Stop();
  virtual void OnTimer() = 0;

  bool IsRunning() const { return m_timerId != 0; }
  int32_t SerialNumber() const { return m_serial; }

 private:
  static void TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

  UINT_PTR m_timerId;
  bool m_busy;
  int32_t m_serial;
};
