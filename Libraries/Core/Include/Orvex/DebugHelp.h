#pragma once
// Debug help for the advanced assert handler: the text it shows about the
// asserting thread, and minidump files.
//
// On this system a minidump is a text-headed file of our own: the process's
// status, memory map and threads, and with full memory the contents of its
// private writable regions (see docs/AssertHandlers.md). It is written as
// "OrvexMinidump.dmp" inside a private per-user folder under the temporary
// folder.

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex {

// The asserting thread, as the worker that collects the debug text sees it:
// its number and the return addresses captured while it waits.
struct AssertingThread {
  uint32_t threadId = 0;
  std::vector<void*> frames;
};

// Captures the calling thread's frames (the innermost `skip` are dropped).
AssertingThread CaptureAssertingThread(int skip);

// The debug text for the thread. `collected` tells whether the library part
// of the text (location, version and stack) was gathered.
std::string CollectDebugText(const AssertingThread& thread, bool* collected);

// "could not suspend ..." text when the asserting thread cannot be held, or
// empty when it is held (it waits for the worker on this system).
std::string SuspendAssertingThread(const AssertingThread& thread);

struct MiniDumpOutcome {
  bool written = false;
  // The dump's path when written, else the failure text.
  std::string text;
};
MiniDumpOutcome WriteMiniDump(bool fullMemory);

// The temporary folder: $TMPDIR when set and not empty, else "/tmp".
std::string TemporaryFolder();
// Creates (0700) or checks the private folder under the temporary folder:
// it must be a real directory owned by this user and closed to others.
// Answers false when it cannot be had.
bool PrivateDumpFolder(std::string* folder);

}  // namespace Orvex
