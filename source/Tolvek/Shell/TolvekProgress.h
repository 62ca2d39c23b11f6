#pragma once
// What the raytraced pipeline shows in its progress window while a print or
// view capture waits for the rendering: how far the plug-in's pass number
// is towards the pass recorded when the command began.

#include "Utilities/QFTString.h"

class CThreadedProgress;

// The fraction pass / recorded pass (1 for a recorded pass of 0, never below
// 0, not limited above: the window clamps it).
double TolvekProgressFraction(int pass, int recordedPass);
// "Vaxil rendering 25%": the fraction times 100, truncated.
CQFTString TolvekProgressText(double fraction);

// Nothing while no capture has recorded a pass (-1); else the fraction of
// the current pass number (read under the plug-in's pass-count lock) and
// its text.
void TolvekProgressUpdate(CThreadedProgress& progress);
// The same for a given pass and recorded pass.
void TolvekProgressUpdate(CThreadedProgress& progress, int pass, int recordedPass);
// A full bar and no text.
void TolvekProgressFinish(CThreadedProgress& progress);
