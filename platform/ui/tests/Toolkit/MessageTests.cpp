/*
 * Checks the toolkit's message queue, window model, timers and send observer against a window
 * whose procedure records what it receives. The fixture creates that window and then empties
 * g_received, so each test starts without the creation message. Sends reach the procedure
 * directly, while posts and timers wait until the owning thread calls PumpMessages, which returns
 * how many messages it handled. Timer tests run on a manual clock and count calls in globals that
 * their fixture resets.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <ui/Errors.h>
#include <ui/TestControl.h>
#include <ui/Timers.h>
#include <ui/Window.h>
#include <ui/WindowOrder.h>

namespace {

// Every window of these tests records the messages its procedure gets.
struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  DWORD thread;
};
std::vector<Received> g_received;

// Records creation, timer and WM_USER-or-higher messages only, so default traffic such as
// WM_SETTEXT does not disturb the counts. WM_USER + 7 answers 42, which lets a test tell a real
// reply from the default one.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER || message == WM_CREATE || message == WM_TIMER)
    g_received.push_back({hwnd, message, wParam, GetCurrentThreadId()});
  return message == WM_USER + 7 ? 42 : DefWindowProc(hwnd, message, wParam, lParam);
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    g_received.clear();
    WNDCLASS info = {};
    info.lpfnWndProc = RecordingProc;
    info.lpszClassName = "TestRecorder";
    RegisterClass(&info);
    window = CreateWindowEx(0, "TestRecorder", "title", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Drops the WM_CREATE that the window just recorded.
    g_received.clear();
  }
  HWND window = nullptr;
};

TEST_F(MessageTest, PostsFromAnotherThreadArriveOnlyWhenTheOwnerPumpsInOrder) {
  std::thread worker([this] {
    for (WPARAM i = 0; i < 5; ++i) EXPECT_TRUE(PostMessage(window, WM_USER + 1, i, 0));
  });
  // Joining first guarantees that all five posts are queued before the empty check, so that check
  // proves posting alone does not call the procedure.
  worker.join();
  EXPECT_TRUE(g_received.empty());
  EXPECT_EQ(PumpMessages(), 5);
  ASSERT_EQ(g_received.size(), 5u);
  for (WPARAM i = 0; i < 5; ++i) {
    EXPECT_EQ(g_received[i].wParam, i);
    // The pumping thread runs the procedure, not the worker that posted.
    EXPECT_EQ(g_received[i].thread, GetCurrentThreadId());
  }
  EXPECT_EQ(PumpMessages(), 0);
}

TEST_F(MessageTest, SendCallsTheProcedureAtOnceAndCanBeMadeToTimeOut) {
  EXPECT_EQ(SendMessage(window, WM_USER + 7, 0, 0), 42);
  ASSERT_EQ(g_received.size(), 1u);

  DWORD_PTR answer = 0;
  // Allows one more send to this window before sends time out, so the first call below answers 42
  // and the second fails.
  ui::test::SetSendsBeforeTimeout(window, 1);
  EXPECT_NE(SendMessageTimeout(window, WM_USER + 7, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0);
  EXPECT_EQ(answer, 42u);
  EXPECT_EQ(SendMessageTimeout(window, WM_USER + 7, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // One record from the plain send and one from the timed send that succeeded; the send that timed
  // out never reached the procedure.
  EXPECT_EQ(g_received.size(), 2u);

  DestroyWindow(window);
  EXPECT_EQ(SendMessageTimeout(window, WM_USER + 7, 0, 0, 0, 2000, &answer), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
}

TEST_F(MessageTest, MessagesPostedToADestroyedWindowAreDropped) {
  PostMessage(window, WM_USER + 1, 0, 0);
  DestroyWindow(window);
  // The post was accepted while the window lived, yet it is neither dispatched nor counted
  // afterwards.
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_TRUE(g_received.empty());
}

TEST_F(MessageTest, RegisteredMessageNumbersAreStablePerName) {
  UINT first = RegisterWindowMessage("OrvexTestMessage");
  EXPECT_GE(first, kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessage("OrvexTestMessage"), first);
  EXPECT_NE(RegisterWindowMessage("OrvexOtherMessage"), first);
  // An empty name is refused with 0, which lies outside the registered range.
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST_F(MessageTest, WindowsKeepTheirModel) {
  WNDCLASS info = {};
  info.lpfnWndProc = RecordingProc;
  info.lpszClassName = "TestRecorder";
  // SetUp has already registered this class name, so a second registration must fail.
  EXPECT_EQ(RegisterClass(&info), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  // For a WS_CHILD window the menu argument carries the control id, here 77, which GetDlgItem
  // looks up below.
  HWND child = CreateWindowEx(0, "TestRecorder", "child", WS_CHILD, 0, 0, 10, 10, window,
                              reinterpret_cast<HMENU>(77), nullptr, nullptr);
  EXPECT_EQ(GetParent(child), window);
  EXPECT_EQ(GetDlgItem(window, 77), child);
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  SetWindowLongPtr(window, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 1234);
  RECT rect;
  // SWP_NOSIZE makes the zero width and height irrelevant. The window keeps its 300 by 200, so the
  // right edge becomes 50 + 300 = 350 and the bottom 60 + 200 = 260.
  ASSERT_TRUE(SetWindowPos(window, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, 50);
  EXPECT_EQ(rect.top, 60);
  EXPECT_EQ(rect.right, 350);
  EXPECT_EQ(rect.bottom, 260);
  SetWindowText(window, "new title");
  EXPECT_EQ(GetWindowText(window), "new title");
  // SetFocus returns the window that had the focus before, and here there was none.
  EXPECT_EQ(SetFocus(child), nullptr);
  EXPECT_EQ(GetFocus(), child);
  // Destroying the parent takes the child with it, and the focus the child held is cleared.
  DestroyWindow(window);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MessageTest, InjectedFailuresReachTheCaller) {
  // The injected failure is used up by one call, so the identical creation that follows succeeds.
  ui::test::FailNext(ui::test::Operation::kCreateWindow);
  EXPECT_EQ(CreateWindowEx(0, "TestRecorder", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(CreateWindowEx(0, "TestRecorder", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  ui::test::FailNext(ui::test::Operation::kRegisterClass);
  WNDCLASS info = {};
  info.lpfnWndProc = RecordingProc;
  info.lpszClassName = "FreshClass";
  EXPECT_EQ(RegisterClass(&info), 0);
  // The injected error must differ from the duplicate-class one, and the failed attempt must leave
  // no class behind, or the retry below would fail.
  EXPECT_NE(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  EXPECT_NE(RegisterClass(&info), 0);
}

// Timers ------------------------------------------------------------------

int g_timerCalls = 0;
int g_timerDepth = 0;
// Highest nesting reached; 2 would mean that a timer callback ran inside another.
int g_maxTimerDepth = 0;
void CountingTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timerCalls; }
// Moves the clock well past the timer's period and pumps from inside the callback, which would
// re-enter it if the toolkit allowed that. The depth counter goes up before the pump and down
// after it, so a nested call would show in the maximum.
void PumpingTimer(HWND, UINT, UINT_PTR, DWORD) {
  ++g_timerCalls;
  ++g_timerDepth;
  g_maxTimerDepth = std::max(g_maxTimerDepth, g_timerDepth);
  ui::test::AdvanceClock(100);
  PumpMessages();
  --g_timerDepth;
}

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    ui::test::UseManualClock(true);
    g_timerCalls = g_timerDepth = g_maxTimerDepth = 0;
  }
};

TEST_F(TimerTest, FiresFromThePumpAtItsPeriod) {
  // With no window the toolkit picks the id, so the returned value is the one KillTimer needs.
  UINT_PTR id = SetTimer(nullptr, 0, 50, CountingTimer);
  ASSERT_NE(id, 0u);
  struct Step { DWORD advance; int calls; };
  // Pairs of clock advance and total calls so far. With a period of 50, times 0 and 49 give none,
  // 50 gives the first, 60 adds none and 100 gives the second. The jump to 600 spans ten periods
  // but adds only one call, because missed periods are not made up.
  const Step steps[] = {{0, 0}, {49, 0}, {1, 1}, {10, 1}, {40, 2}, {500, 3}};
  for (const Step& step : steps) {
    ui::test::AdvanceClock(step.advance);
    PumpMessages();
    EXPECT_EQ(g_timerCalls, step.calls) << "after +" << step.advance;
  }
  EXPECT_TRUE(KillTimer(nullptr, id));
  ui::test::AdvanceClock(1000);
  PumpMessages();
  EXPECT_EQ(g_timerCalls, 3);
  // The timer is already gone, so killing it again reports failure.
  EXPECT_FALSE(KillTimer(nullptr, id));
}

TEST_F(TimerTest, IsNotFiredAgainWhileItsCallbackPumps) {
  SetTimer(nullptr, 0, 10, PumpingTimer);
  // Makes the timer due exactly once; the callback itself then advances the clock by another 100.
  ui::test::AdvanceClock(10);
  PumpMessages();
  EXPECT_EQ(g_timerCalls, 1);
  EXPECT_EQ(g_maxTimerDepth, 1);
}

TEST_F(TimerTest, BelongsToTheThreadThatSetIt) {
  std::atomic<int> workerPumped{0};
  std::thread worker([&] {
    SetTimer(nullptr, 0, 10, CountingTimer);
    ui::test::AdvanceClock(20);
    workerPumped = PumpMessages();
  });
  worker.join();
  // The worker advanced 20 with a period of 10, yet its pump handled one message. The main thread
  // then finds nothing, although that timer was not killed.
  EXPECT_EQ(workerPumped, 1);
  EXPECT_EQ(PumpMessages(), 0);
}

}  // namespace

namespace {

TEST_F(MessageTest, TheSendObserverSeesSendsTextsAndDestructionBeforeTheWindowDoes) {
  struct Seen {
    UINT message;
    WPARAM wParam;
    std::string text;
    // Size of g_received when the observer ran; 0 for the first send proves that the observer
    // comes before the procedure.
    size_t receivedBefore;
  };
  std::vector<Seen> seen;
  ui::test::SetSendObserver([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != window) return;
    // lParam is read as a string only for WM_SETTEXT; for other messages it need not be a pointer
    // to text.
    seen.push_back({message, wParam, message == WM_SETTEXT ? reinterpret_cast<const char*>(lParam) : "", g_received.size()});
  });
  EXPECT_EQ(SendMessage(window, WM_USER + 7, 3, 0), 42);
  EXPECT_TRUE(SetWindowText(window, "new title"));
  EXPECT_TRUE(PostMessage(window, WM_USER + 2, 9, 0));
  EXPECT_EQ(PumpMessages(), 1);  // dispatched through SendMessage
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(SetWindowText(window, "gone"));
  // One entry each for the send, the text change, the dispatched post and the destruction. Setting
  // text on the dead window adds none.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].message, UINT(WM_USER + 7));
  EXPECT_EQ(seen[0].wParam, WPARAM(3));
  EXPECT_EQ(seen[0].receivedBefore, 0u);
  EXPECT_EQ(seen[1].message, UINT(WM_SETTEXT));
  EXPECT_EQ(seen[1].text, "new title");
  EXPECT_EQ(seen[2].message, UINT(WM_USER + 2));
  EXPECT_EQ(seen[3].message, UINT(WM_DESTROY));

  ui::test::Reset();  // forgets the observer
  const size_t before = seen.size();
  HWND other = CreateWindowEx(0, "TestRecorder", "t", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The observer compares against this member, so pointing it at the new window removes the filter
  // as a reason for silence. Only the reset can explain why nothing is added.
  window = other;
  SendMessage(other, WM_USER + 1, 0, 0);
  EXPECT_EQ(seen.size(), before);
}

TEST_F(MessageTest, SetWindowPosKeepsAWindowOnTopAndShowsOrHidesIt) {
  ShowWindow(window, SW_HIDE);
  // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE, as the checks for
  // left 10 and width 300 confirm.
  ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW));
  EXPECT_TRUE(GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(IsWindowVisible(window));
  RECT rect;
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.right - rect.left, 300);
  ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW));
  EXPECT_TRUE(GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOPMOST);  // kept
  EXPECT_FALSE(IsWindowVisible(window));
  // Only this explicit request clears the topmost style; the call with a null insert-after handle
  // left it set.
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE));
  EXPECT_FALSE(GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

}  // namespace
