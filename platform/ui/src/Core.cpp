// Last errors, thread numbers, injected failures, the clock and Reset.
#include <atomic>
#include <chrono>
#include <map>

#include <ui/Errors.h>
#include <ui/Messages.h>

#include "Internal.h"

namespace {

// Provides the services the toolkit shares: last errors and numbers for threads, handle values,
// injected failures and a clock that tests can move by hand. Failures and clock state are guarded
// by StateLock(), while the counters are atomic and the per-thread values need no lock. Changes to
// the clock wake the message queues once the lock is released.
thread_local DWORD t_lastError = ERROR_SUCCESS;
thread_local DWORD t_threadId = 0;
// Numbering starts at 1 because 0 in t_threadId marks a thread that has no number yet.
std::atomic<DWORD> g_nextThreadId{1};
std::atomic<uintptr_t> g_nextHandle{0x1000};

std::map<ui::test::Operation, int>& Failures() {
  static auto& failures = *new std::map<ui::test::Operation, int>();
  return failures;
}

bool g_manualClock = false;
uint64_t g_manualNow = 0;

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

std::string SystemErrorText(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_INVALID_WINDOW_HANDLE: return "Invalid window handle.";
    case ERROR_CANNOT_FIND_WND_CLASS: return "Cannot find window class.";
    case ERROR_CLASS_ALREADY_EXISTS: return "Class already exists.";
    default: return "Error " + std::to_string(code) + ".";
  }
}

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

namespace ui::detail {

DWORD ReserveThreadId() { return g_nextThreadId.fetch_add(1); }
// Must run on the new thread itself, since t_threadId is thread-local. It has to come before that
// thread's first GetCurrentThreadId(), which would otherwise draw a different number from the
// reserved one.
void AdoptThreadId(DWORD id) { t_threadId = id; }

std::recursive_mutex& StateLock() {
  // Never destroyed: threads may still use it while the process ends.
  static auto* lock = new std::recursive_mutex();
  return *lock;
}

// fetch_add answers the value before the step, so the first handles are 0x1000, 0x1010 and 0x1020.
uintptr_t NextHandleValue() { return g_nextHandle.fetch_add(0x10); }

bool ConsumeFailure(test::Operation operation) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  auto found = Failures().find(operation);
  // After FailNext() with a count of 2, two calls answer true; the entry then stays at 0 and
  // matches no more.
  if (found == Failures().end() || found->second <= 0) return false;
  --found->second;
  return true;
}

void ResetFailures() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Failures().clear();
}

uint64_t NowMs() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  if (g_manualClock) return g_manualNow;
  using namespace std::chrono;
  // Real time counts from the first call that gets here, so that reading is about 0. ResetClock()
  // does not restart it.
  static const steady_clock::time_point start = steady_clock::now();
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void ResetClock() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  g_manualClock = false;
  g_manualNow = 0;
}

}  // namespace ui::detail

namespace ui::test {

void FailNext(Operation operation, int count) {
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  Failures()[operation] = count;
}

void UseManualClock(bool manual) {
  {
    std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
    if (manual && !g_manualClock) {
      g_manualClock = false;
      // The flag is still false here, so NowMs() answers real time and the manual clock continues
      // from it instead of jumping back. The nested call locks again, which the recursive mutex
      // allows.
      g_manualNow = detail::NowMs();
    }
    g_manualClock = manual;
  }
  detail::WakeAllQueues();
}

void AdvanceClock(DWORD milliseconds) {
  {
    std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
    g_manualNow += milliseconds;
  }
  detail::WakeAllQueues();
}

void Reset() {
  detail::ResetRecorders();
  detail::ResetClock();
  detail::ResetFailures();
  detail::ResetClipboard();
  detail::ResetQueues();
  detail::ResetKeyboard();
  detail::ResetDebugOutput();
  FailNextWindowOfClass(std::string());
}

}  // namespace ui::test
