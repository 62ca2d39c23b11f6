#pragma once
// What every raytraced view's pipeline reads of the host's running command:
// whether a save runs, whether a print or view capture runs, and the pass
// shown when the capture began. Set by the plug-in object's command hooks
// on the UI thread; readable from any thread.

void TolvekSetSaving();
void TolvekClearSaving();
bool TolvekIsSaving();
// Capturing on; the recorded pass becomes the plug-in's current pass number
// (read under its pass-count lock; -1 without a plug-in object). True.
bool TolvekBeginCapture();
void TolvekClearCapture();
bool TolvekIsCapturing();
// -1 until the first capture; never reset.
int TolvekRecordedPass();
