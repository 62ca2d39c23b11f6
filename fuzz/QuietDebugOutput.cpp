// Linked into every harness that reaches the host utility library: its
// debugger output (a line per bad XML tag, for one) goes nowhere, so a
// campaign's logs hold libFuzzer's progress and the sanitizers' reports only.
// Standard error itself stays as it is.

#include "Utilities/QFTDebugOutput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QFTSetDebugOutputSink([](const wchar_t*) {});
  return 0;
}
