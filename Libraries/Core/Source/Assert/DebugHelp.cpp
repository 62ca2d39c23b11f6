// The advanced assert handler's debug text about the asserting thread.
//
// The thread that asserted waits for the collecting worker, so it is held
// still while its frames (captured just before it started waiting) are
// turned into text.
#include <Orvex/DebugHelp.h>

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <map>
#include <mutex>

#include <ui/Messages.h>

#include <Orvex/StringFormat.h>

#include "DebugHelpFailures.h"

namespace Orvex {

namespace {

const int kApiMajor = 1;
const int kApiMinor = 0;
const int kApiRevision = 0;
// The limit includes the frames that are skipped: with a skip of 1, at most 62 of the 64 are kept.
const int kMaxFrames = 64;

// Guards g_failures, which tests may change while a worker thread is collecting.
std::mutex g_failureLock;
// The steps told to fail, each with the error it reports. While the map is empty, no step is made
// to fail.
std::map<debughelp_test::Step, uint32_t> g_failures;

// The file of the module holding this code: the debug help lives here.
std::string DebugHelpLocation() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CollectDebugText), &info) == 0 || info.dli_fname == nullptr)
    return std::string();
  return info.dli_fname;
}

// backtrace_symbols returns a single allocated block, so one free releases all the names. When it
// returns null the lines show bare addresses instead, and free accepts the null.
std::string FramesText(const std::vector<void*>& frames) {
  if (frames.empty()) return "Sorry, ShowStack is not supported in 64 bit OS yet.";
  std::string text = "Call stack of the asserting thread:\n";
  char** symbols = backtrace_symbols(frames.data(), static_cast<int>(frames.size()));
  for (size_t i = 0; i < frames.size(); ++i) {
    if (symbols != nullptr)
      text += FormatString("#%zu %s\n", i, symbols[i]);
    else
      text += FormatString("#%zu %p\n", i, frames[i]);
  }
  free(symbols);
  return text;
}

}  // namespace

namespace debughelp_detail {

// Leaves *error alone when the step is not to fail, so callers set it beforehand. A null pointer
// is allowed for callers that do not need the error.
bool StepFails(debughelp_test::Step step, uint32_t* error) {
  std::lock_guard<std::mutex> guard(g_failureLock);
  auto found = g_failures.find(step);
  if (found == g_failures.end()) return false;
  if (error) *error = found->second;
  return true;
}

}  // namespace debughelp_detail

namespace debughelp_test {

// A second call for the same step replaces its error.
void FailStep(Step step, uint32_t error) {
  std::lock_guard<std::mutex> guard(g_failureLock);
  g_failures[step] = error;
}

void Reset() {
  std::lock_guard<std::mutex> guard(g_failureLock);
  g_failures.clear();
}

}  // namespace debughelp_test

using debughelp_detail::StepFails;
using debughelp_test::Step;

// Must run on the thread whose stack is wanted, because backtrace walks the stack of its caller.
AssertingThread CaptureAssertingThread(int skip) {
  AssertingThread thread;
  thread.threadId = GetCurrentThreadId();
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  // Frame 0 is this function, hence the + 1: a skip of 1 starts at frame 2, the caller of the
  // function that asked for the capture.
  for (int i = skip + 1; i < count; ++i) thread.frames.push_back(frames[i]);
  return thread;
}

// Stops no thread, since the asserting one is already waiting in join. The result is empty unless
// a failure was injected; that notice ends in a line end so that the debug text can follow it
// directly.
std::string SuspendAssertingThread(const AssertingThread&) {
  uint32_t error = 0;
  if (!StepFails(Step::kSuspendThread, &error)) return std::string();
  return FormatString("could not suspend the caller thread error=%u\ndebug info will be collected "
                      "with no suspension\n",
                      static_cast<unsigned>(error));
}

std::string CollectDebugText(const AssertingThread& thread, bool* collected) {
  // Cleared first, so that each early return below reports the text as not collected.
  if (collected) *collected = false;
  uint32_t error = 0;
  if (StepFails(Step::kLoadImageHelp, &error))
    return FormatString("LoadLibrary( \"imagehlp.dll\" ) failed: GetLastError() = %lu\n",
                        static_cast<unsigned long>(error));
  if (StepFails(Step::kLookUpFunctions, &error))
    return "GetProcAddress(): some required function not found.";

  std::string text = "DbgHelp.dll information\nDLL location:";
  text += DebugHelpLocation();
  text += FormatString("\nAPI version: %d.%d.%d\n\n", kApiMajor, kApiMinor, kApiRevision);
  // A failure here replaces just the frames. The heading above is still useful, so the text counts
  // as collected.
  if (StepFails(Step::kThreadContext, &error))
    text += FormatString("GetThreadContext() failed: GetLastError() = %lu\n",
                         static_cast<unsigned long>(error));
  else
    text += FramesText(thread.frames);
  if (collected) *collected = true;
  return text;
}

}  // namespace Orvex
