#pragma once
// Test control of the debug help: makes one step fail with an error code.
// Used only by tests.

#include <cstdint>

namespace Orvex::debughelp_test {

enum class Step {
  kLoadImageHelp,      // loading the stack-walking library
  kLookUpFunctions,    // one of its required functions is missing
  kSuspendThread,      // the asserting thread cannot be held
  kThreadContext,      // the thread's registers cannot be read
  kLoadDbgHelp,        // loading the minidump library
  kLookUpDumpWriter,   // the minidump writer is missing
  kTemporaryFolder,    // the temporary folder cannot be had
  kCreateDumpFile,     // the dump file cannot be created
  kWriteDump,          // writing the dump fails
};

// Every later run of the step fails with the error until Reset.
void FailStep(Step step, uint32_t error);
void Reset();

}  // namespace Orvex::debughelp_test
