/*
 * Turns the plug-in's pass number into a bar position and a text. The short update reads the
 * recorded pass once, so that the check for -1 and the division use the same value, and hands it
 * with the current pass to the longer one.
 */
#include "Shell/TolvekProgress.h"

#include "Shell/TolvekPipelineState.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekThreadedProgress.h"

double TolvekProgressFraction(int pass, int recordedPass) {
  if (recordedPass == 0) return 1.0;
  // Pass 5 of 20 gives 0.25, shown as 25%.
  const double fraction = static_cast<double>(pass) / static_cast<double>(recordedPass);
  return fraction < 0.0 ? 0.0 : fraction;
}

CQFTString TolvekProgressText(double fraction) {
  return QFTFormat(L"Vaxil rendering %d%%", static_cast<int>(fraction * 100.0));
}

void TolvekProgressUpdate(CThreadedProgress& progress, int pass, int recordedPass) {
  if (recordedPass == -1) return;
  const double fraction = TolvekProgressFraction(pass, recordedPass);
  progress.SetPos(fraction);
  progress.SetText(TolvekProgressText(fraction));
}

void TolvekProgressUpdate(CThreadedProgress& progress) {
  const int recorded = TolvekRecordedPass();
  if (recorded == -1) return;
  const CTolvekPlugIn* plugIn = TolvekPlugIn();
  // Without a plug-in the pass is -1, which the fraction raises to 0.
  TolvekProgressUpdate(progress, plugIn ? plugIn->GetPassCount() : -1, recorded);
}

void TolvekProgressFinish(CThreadedProgress& progress) {
  progress.SetPos(1.0);
  progress.SetText(CQFTString());
}
