#pragma once
// The end-frame timer: every drawing call of a watched view restarts it
// with a period of 1 ms, so its first tick comes only once the host has
// stopped drawing and the UI thread's message loop runs again. The tick
// stops the timer and sends OnEndFrame through the plug-in's event machine:
// one OnEndFrame per burst of frames.

#include "Utilities/QFTTimer.h"

class CEndFrameTimer : public CQFTTimer {
 public:
  static constexpr UINT kPeriodMs = 1;
  // Stops itself, then sends OnEndFrame.
  void OnTimer() override;
  // Starts again with the 1 ms period.
  void Restart() { Start(kPeriodMs); }
};

// The process's one end-frame timer (made on first use; the module makes it
// at load).
CEndFrameTimer& TolvekEndFrameTimer();
