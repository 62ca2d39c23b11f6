/*
 * Ends the ticking before sending OnEndFrame, and creates the shared timer on first call.
 */
#include "Scene/TolvekEndFrameTimer.h"

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekEventMachine.h"

void CEndFrameTimer::OnTimer() {
  Stop();
  if (ITolvekPlugIn* plugIn = TolvekPlugInInterface()) plugIn->EventMachine()->OnEndFrame();
}

CEndFrameTimer& TolvekEndFrameTimer() {
  static CEndFrameTimer timer;
  return timer;
}
