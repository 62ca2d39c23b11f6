/*
 * Passes a timer tick on to the event machine as the end of a frame, through one shared timer.
 */
#include "Shell/TolvekEndFrameTimer.h"

#include "Shell/TolvekEventMachine.h"
#include "Shell/TolvekPlugIn.h"

void CEndFrameTimer::OnTimer() {
  // Stopped first, so a receiver may start it again during OnEndFrame.
  Stop();
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->EventMachine()->OnEndFrame();
}

CEndFrameTimer& TolvekEndFrameTimer() {
  static CEndFrameTimer timer;
  return timer;
}
