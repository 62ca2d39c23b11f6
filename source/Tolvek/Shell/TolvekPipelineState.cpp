/*
 * Keeps the command marks in independent atomics, so a reader needs no lock but gets no joint
 * snapshot of the capture mark and the recorded pass.
 */
#include "Shell/TolvekPipelineState.h"

#include <atomic>

#include "Shell/TolvekPlugIn.h"

namespace {
std::atomic<bool> g_saving{false};
std::atomic<bool> g_capturing{false};
std::atomic<int> g_recordedPass{-1};
}  // namespace

void TolvekSetSaving() { g_saving = true; }
void TolvekClearSaving() { g_saving = false; }
bool TolvekIsSaving() { return g_saving; }

bool TolvekBeginCapture() {
  g_capturing = true;
  const CTolvekPlugIn* plugIn = TolvekPlugIn();
  g_recordedPass = plugIn ? plugIn->GetPassCount() : -1;
  return true;
}

void TolvekClearCapture() { g_capturing = false; }
bool TolvekIsCapturing() { return g_capturing; }
int TolvekRecordedPass() { return g_recordedPass; }
