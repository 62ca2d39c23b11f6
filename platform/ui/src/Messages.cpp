// Per-thread message queues, sending, pumping and timers.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include <ui/Errors.h>
#include <ui/Keyboard.h>
#include <ui/Messages.h>
#include <ui/TestControl.h>
#include <ui/Timers.h>
#include <ui/Window.h>

#include "Internal.h"

namespace ui::detail {
namespace {

// One entry per window and id for window timers, since SetTimer updates a match in place.
// PeekMessage turns a due entry into a WM_TIMER message, and DispatchMessage then looks the entry
// up again by window and id, so a Timer pointer need not outlive the lock.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  // When null, DispatchMessage sends WM_TIMER to the window instead of calling back.
  TIMERPROC callback;
  // Time of the next firing in milliseconds on the NowMs clock. PeekMessage moves it on when it
  // removes the timer message.
  uint64_t due;
  // True while DispatchMessage runs the handler. PeekMessage skips such a timer.
  bool running;
};

struct ThreadQueue {
  // The "any" variant is needed because StateLock is a recursive mutex, which plain
  // std::condition_variable cannot wait on.
  std::condition_variable_any wake;
  std::deque<MSG> posted;
  std::vector<Timer> timers;
};

// The entries are shared pointers so that WaitMessage can keep its queue, and the condition
// variable it sleeps on, alive while ForgetThreadQueue erases the entry. Access needs StateLock.
std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  // Never destroyed: threads of the class library may end after static
  // destruction began.
  static auto* queues = new std::map<DWORD, std::shared_ptr<ThreadQueue>>();
  return *queues;
}

// Caller holds StateLock().
ThreadQueue& QueueOf(DWORD threadId) {
  // Indexing makes an empty entry for an unknown thread, which is filled at once. A message can
  // therefore be posted to a thread that has not touched its queue yet.
  std::shared_ptr<ThreadQueue>& queue = Queues()[threadId];
  if (!queue) queue = std::make_shared<ThreadQueue>();
  return *queue;
}

UINT_PTR g_nextTimerId = 1;

// A null filter accepts every window, and a range of 0 to 0 accepts every message; otherwise both
// ends of the range are included. With a window filter, messages posted without a window stay in
// the queue.
bool InFilter(const MSG& msg, HWND filter, UINT first, UINT last) {
  if (filter != nullptr && msg.hwnd != filter) return false;
  if (first == 0 && last == 0) return true;
  return msg.message >= first && msg.message <= last;
}

// Caller holds StateLock. The result points into the vector, so adding or erasing a timer can
// invalidate it; search again after the lock was released.
Timer* FindTimer(ThreadQueue& queue, HWND hwnd, UINT_PTR id) {
  for (Timer& timer : queue.timers)
    if (timer.hwnd == hwnd && timer.id == id) return &timer;
  return nullptr;
}

// The timer's queue: its window's thread, or the caller's for window-less ones.
ThreadQueue* TimerQueue(HWND hwnd) {
  if (hwnd == nullptr) return &QueueOf(GetCurrentThreadId());
  Window* window = FindWindow(hwnd);
  return window ? &QueueOf(window->thread) : nullptr;
}

}  // namespace

// A wake alone does not end a wait: WaitMessage checks its queue again and goes on sleeping if
// nothing is ready.
void WakeAllQueues() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  for (auto& entry : Queues()) entry.second->wake.notify_all();
}

// The queue objects themselves stay, so a thread asleep in WaitMessage keeps waiting on the same
// queue that later posts will notify.
void ResetQueues() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  for (auto& entry : Queues()) {
    entry.second->posted.clear();
    entry.second->timers.clear();
  }
}

void ForgetThreadQueue(DWORD id) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Queues().erase(id);
}

// Searches every queue rather than asking for the window's thread, so it does not depend on the
// window still being found. The order of the remaining messages is kept. A null handle would match
// thread messages and window-less timers.
void ForgetWindowMessages(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  for (auto& entry : Queues()) {
    auto& timers = entry.second->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [hwnd](const Timer& timer) { return timer.hwnd == hwnd; }),
                 timers.end());
    auto& posted = entry.second->posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [hwnd](const MSG& msg) { return msg.hwnd == hwnd; }),
                 posted.end());
  }
}

}  // namespace ui::detail

using namespace ui::detail;

// The message goes to the thread that owns the window, or to the caller's own queue when there is
// no window. For an unknown window nothing is queued and the last error is set.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DWORD thread = GetCurrentThreadId();
  if (hwnd != nullptr) {
    Window* window = FindWindow(hwnd);
    if (window == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    thread = window->thread;
  }
  ThreadQueue& queue = QueueOf(thread);
  queue.posted.push_back({hwnd, message, wParam, lParam});
  queue.wake.notify_all();
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  if (threadId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  ThreadQueue& queue = QueueOf(threadId);
  queue.posted.push_back({nullptr, message, wParam, lParam});
  queue.wake.notify_all();
  return TRUE;
}

// The quit message takes its turn behind what is already posted, with the exit code in wParam.
void PostQuitMessage(int exitCode) {
  PostThreadMessage(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

namespace {

// The procedure of a live window, or null (with the last error set). With
// `timedSend` a window that a test made stop answering gives null too.
WNDPROC ProcForSend(HWND hwnd, bool timedSend) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Window* window = FindWindow(hwnd);
  if (window == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The counter has three meanings: 0 is a window that no longer answers, a positive value is the
  // number of timed sends still let through, and a negative value sets no limit. Starting at 2,
  // two sends pass (2, 1, 0) and the third fails with ERROR_TIMEOUT. Plain sends neither check nor
  // change it.
  if (timedSend && window->sendsBeforeTimeout == 0) {
    SetLastError(ERROR_TIMEOUT);
    return nullptr;
  }
  if (timedSend && window->sendsBeforeTimeout > 0) --window->sendsBeforeTimeout;
  return window->proc;
}

}  // namespace

namespace {
// Allocated once and not destroyed, so it stays usable during static destruction. Access it under
// StateLock.
ui::test::SendObserver& Observer() {
  static auto& observer = *new ui::test::SendObserver();
  return observer;
}
}  // namespace

namespace ui::detail {
// The observer is copied under the lock and called after its release. It may thus send messages or
// replace itself, and a replacement from another thread cannot destroy the function while it runs.
void ObserveSend(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ui::test::SendObserver observer;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    observer = Observer();
  }
  if (observer) observer(hwnd, message, wParam, lParam);
}

void ResetSendObserver() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Observer() = nullptr;
}
}  // namespace ui::detail

namespace ui::test {
void SetSendObserver(SendObserver observer) {
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  Observer() = std::move(observer);
}
}  // namespace ui::test

// Calls the window procedure directly on the calling thread, without going through a queue and
// with no StateLock taken here during the call. A window that is not found gives 0 with the last
// error set, so 0 alone does not tell failure from an answer of 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = ProcForSend(hwnd, false);
  if (proc) ObserveSend(hwnd, message, wParam, lParam);
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// The flags and the time limit are ignored: a timeout comes from the window's send counter in
// ProcForSend, not from waiting. The return value says whether the send took place, and the
// procedure's answer goes to result, which stays untouched on failure.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT,
                           DWORD_PTR* result) {
  WNDPROC proc = ProcForSend(hwnd, true);
  if (proc == nullptr) return 0;
  ObserveSend(hwnd, message, wParam, lParam);
  LRESULT answer = proc(hwnd, message, wParam, lParam);
  if (result) *result = static_cast<DWORD_PTR>(answer);
  return 1;
}

namespace {
// Characters TranslateMessage queued on this thread (PumpMessages lets them
// run in the same pump).
thread_local size_t t_translated = 0;
}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return FALSE;
  const int character = CharacterOfKey(static_cast<int>(msg->wParam));
  if (character == 0) return FALSE;
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  ThreadQueue& queue = QueueOf(GetCurrentThreadId());
  // Put at the front so that the character follows its key before older messages. With a key-down
  // and then message A posted, the order becomes key-down, WM_CHAR, A. No wake is needed, as the
  // queue belongs to the calling thread.
  queue.posted.push_front({msg->hwnd, WM_CHAR, static_cast<WPARAM>(character), msg->lParam});
  ++t_translated;
  return TRUE;
}

// Posted messages come before timers, so a timer is reported once no posted message passes the
// filter. A null msg merely tests for a message. Without PM_REMOVE neither the queue nor any due
// time changes, which WaitMessage relies on.
BOOL PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT removeFlags) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  ThreadQueue& queue = QueueOf(GetCurrentThreadId());
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!InFilter(*it, filter, first, last)) continue;
    if (msg) *msg = *it;
    // Erasing invalidates the iterator, so the loop must be left right after it.
    if (removeFlags & PM_REMOVE) queue.posted.erase(it);
    return TRUE;
  }
  // The made-up message carries the filter's own window, so this test depends on the message range
  // alone. Windows are compared per timer below.
  if (!InFilter({filter, WM_TIMER, 0, 0}, filter, first, last)) return FALSE;
  uint64_t now = NowMs();
  for (Timer& timer : queue.timers) {
    if (timer.running || timer.due > now) continue;
    if (filter != nullptr && timer.hwnd != filter) continue;
    if (msg) *msg = {timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.callback)};
    // Counted from now, not from the old due time, so missed periods collapse into one message.
    // With a period of 100, due at 1000 and taken at 1350, the timer is next due at 1450.
    if (removeFlags & PM_REMOVE) timer.due = now + timer.period;
    return TRUE;
  }
  return FALSE;
}

// Posted messages go on to SendMessage, and those without a window are dropped. Timer messages are
// checked against the live timer first, and the handler then runs outside the lock taken here.
LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message != WM_TIMER) {
    if (msg->hwnd == nullptr) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  }
  // A timer: mark it running so that a nested pump does not fire it again.
  TIMERPROC callback = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    ThreadQueue* queue = TimerQueue(msg->hwnd);
    Timer* timer = queue ? FindTimer(*queue, msg->hwnd, msg->wParam) : nullptr;
    // A timer killed after it was taken from the queue does not fire.
    if (timer == nullptr || timer->running) return 0;
    timer->running = true;
    // Copied while locked, because the handler may kill the timer and remove the entry.
    callback = timer->callback;
  }
  DWORD now = static_cast<DWORD>(NowMs());
  if (callback != nullptr)
    callback(msg->hwnd, WM_TIMER, msg->wParam, now);
  else if (msg->hwnd != nullptr)
    SendMessage(msg->hwnd, WM_TIMER, msg->wParam, 0);
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // Looked up afresh: the handler may have killed the timer, destroyed the window, or added timers
  // and so moved the vector's storage.
  ThreadQueue* queue = TimerQueue(msg->hwnd);
  if (Timer* timer = queue ? FindTimer(*queue, msg->hwnd, msg->wParam) : nullptr) timer->running = false;
  return 0;
}

// Returns the number of messages taken, including those that AfxPreTranslateMessage consumed. With
// two posted messages and one timer the limit is 3; a key-down that yields a character raises it
// to 4.
int PumpMessages() {
  size_t limit;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    ThreadQueue& queue = QueueOf(GetCurrentThreadId());
    // What is queued now plus one round of timers: messages posted while
    // pumping wait for the next pump, so a handler that re-posts cannot spin.
    limit = queue.posted.size() + queue.timers.size();
  }
  int count = 0;
  MSG msg;
  // The counter is not reset, so the growth since this point is what extends the limit.
  const size_t translatedBefore = t_translated;
  // A typed character is the next message: it runs in this pump too.
  while (static_cast<size_t>(count) < limit + (t_translated - translatedBefore) &&
         PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ++count;
    if (msg.message != WM_TIMER && AfxPreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return count;
}

// Call it without holding StateLock: the wait releases one level of the recursive mutex, and a
// further level would keep other threads from posting. A timeout of 0 checks once and returns. The
// message found is left in the queue.
BOOL WaitMessage(UINT timeoutMs) {
  std::unique_lock<std::recursive_mutex> guard(StateLock());
  std::shared_ptr<ThreadQueue> queue = Queues()[GetCurrentThreadId()];
  if (!queue) queue = Queues()[GetCurrentThreadId()] = std::make_shared<ThreadQueue>();
  auto ready = [] { return PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE) != FALSE; };
  if (ready()) return TRUE;
  // Timers are checked again at least every 5 ms.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    auto step = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    queue->wake.wait_until(guard, step);
    if (ready()) return TRUE;
  }
  return FALSE;
}

// Pumps at least once, even for 0 milliseconds. Waits are cut to 5 ms or the time left; below one
// millisecond that rounds to 0 and the loop runs on without sleeping.
void PumpMessagesFor(UINT milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    PumpMessages();
    auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    WaitMessage(static_cast<UINT>(std::min<long long>(left, 5)));
  }
}

UINT RegisterWindowMessage(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  static auto& registered = *new std::map<std::string, UINT>();
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  auto found = registered.find(name);
  if (found != registered.end()) return found->second;
  // Entries are not removed, so the map's size gives the next free number: the third new name gets
  // kFirstRegisteredMessage + 2. A name seen before returns its earlier number.
  UINT number = kFirstRegisteredMessage + static_cast<UINT>(registered.size());
  registered[name] = number;
  return number;
}

UINT RegisterWindowMessageW(const wchar_t* name) {
  if (name == nullptr) return RegisterWindowMessage(nullptr);
  return RegisterWindowMessage(Utf8FromWide(name).c_str());
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC callback) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  ThreadQueue* queue = TimerQueue(hwnd);
  if (queue == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The caller's id is ignored without a window, so such a call makes a new timer. The id returned
  // is the one KillTimer needs.
  if (hwnd == nullptr) id = g_nextTimerId++;
  // A period of 0 would make the timer due again in the very millisecond it was taken.
  if (periodMs == 0) periodMs = 1;
  uint64_t due = NowMs() + periodMs;
  // Setting an existing timer restarts its countdown but leaves the running flag alone, so a
  // handler that resets its own timer is still not entered again by a nested pump.
  if (Timer* timer = FindTimer(*queue, hwnd, id)) {
    timer->period = periodMs;
    timer->callback = callback;
    timer->due = due;
  } else {
    queue->timers.push_back({hwnd, id, periodMs, callback, due, false});
  }
  queue->wake.notify_all();
  return id;
}

// Looks through all queues, so it works from any thread and without finding the window. If the
// timer's handler is running, it finishes, and DispatchMessage then finds no entry to update.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  for (auto& entry : Queues()) {
    auto& timers = entry.second->timers;
    auto found = std::find_if(timers.begin(), timers.end(), [&](const Timer& timer) {
      return timer.hwnd == hwnd && timer.id == id;
    });
    if (found != timers.end()) {
      timers.erase(found);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The cut to 32 bits makes the value wrap after 2^32 ms, about 49.7 days. Measure intervals by
// unsigned subtraction.
DWORD GetTickCount() { return static_cast<DWORD>(NowMs()); }
