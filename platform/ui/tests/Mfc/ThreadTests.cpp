/*
 * Checks the life of framework threads and the ownership rules of the critical section. A
 * recording thread logs its steps and hands the log over through a promise when it is deleted,
 * since the test cannot read an object that deletes itself. The parameterised test posts messages
 * to a suspended thread and compares the log with the expected order. The remaining tests cover a
 * thread that keeps its object and a lock contested by two threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <ui/AfxSync.h>
#include <ui/AfxThread.h>
#include <ui/TestControl.h>

namespace {

constexpr UINT kNote = WM_USER + 5;
constexpr UINT kQuitFromHandler = WM_USER + 1234;
// Upper bound for waiting on another thread, so a broken case fails instead of hanging.
constexpr auto kTimeOut = std::chrono::seconds(20);

// What a thread did, handed over when its object is deleted.
struct ThreadReport {
  std::vector<std::string> events;
  bool ranOnItsOwnThread = false;
};
// Has to be set before a RecordingThread is started, because its destructor fulfils the promise. A
// promise takes one value, so each run needs a new one.
std::unique_ptr<std::promise<ThreadReport>> g_report;

class RecordingThread : public CWinThread {
  DECLARE_DYNCREATE(RecordingThread)
 public:
  ~RecordingThread() override {
    // Added before the report is copied into the promise, so deletion shows up as the last event.
    report.events.push_back("deleted");
    g_report->set_value(report);
  }
  BOOL InitInstance() override {
    CWinThread::InitInstance();
    // Both the framework's current thread object and the system thread id must match, which shows
    // that this runs on the new thread and not on its creator.
    report.ranOnItsOwnThread = AfxGetThread() == this && GetCurrentThreadId() == m_nThreadID;
    report.events.push_back("init");
    return TRUE;
  }
  int ExitInstance() override {
    const int code = CWinThread::ExitInstance();
    report.events.push_back("exit " + std::to_string(code));
    return code;
  }
  void OnNote(WPARAM wParam, LPARAM) { report.events.push_back("note " + std::to_string(wParam)); }
  void OnQuitFromHandler(WPARAM wParam, LPARAM) { PostQuitMessage(static_cast<int>(wParam)); }
  ThreadReport report;

 protected:
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(RecordingThread, CWinThread)
BEGIN_MESSAGE_MAP(RecordingThread, CWinThread)
ON_THREAD_MESSAGE(kNote, OnNote)
ON_THREAD_MESSAGE(kQuitFromHandler, OnQuitFromHandler)
END_MESSAGE_MAP()

struct EndCase {
  const char* name;
  std::vector<std::pair<UINT, WPARAM>> postedBeforeResume;
  std::vector<std::string> events;
};

class ThreadEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ThreadEndTest, ASuspendedThreadKeepsWhatWasPostedBeforeItRanAndEndsOnItsQuitMessage) {
  g_report = std::make_unique<std::promise<ThreadReport>>();
  std::future<ThreadReport> done = g_report->get_future();
  // Started suspended so that all messages are queued before the thread handles the first one,
  // which makes the order of events predictable.
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(RecordingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  ASSERT_NE(thread->m_nThreadID, 0u);
  EXPECT_TRUE(thread->m_bAutoDelete);
  for (const auto& [message, wParam] : GetParam().postedBeforeResume)
    ASSERT_TRUE(thread->PostThreadMessage(message, wParam, 0));
  // Returns the suspend count before the call, here 1. The thread may delete itself from this
  // point on, so the test does not touch the pointer again.
  EXPECT_EQ(thread->ResumeThread(), 1u);
  ASSERT_EQ(done.wait_for(kTimeOut), std::future_status::ready);
  const ThreadReport report = done.get();
  EXPECT_TRUE(report.ranOnItsOwnThread);
  EXPECT_EQ(report.events, GetParam().events);
}

// A posted WM_QUIT keeps its place in the queue, so note 2 behind it is not handled.
// PostQuitMessage only takes effect once the posted messages are used up, so note 2 still arrives
// before exit 3.
INSTANTIATE_TEST_SUITE_P(
    Ends, ThreadEndTest,
    ::testing::Values(EndCase{"QuitPostedAtOnce", {{kNote, 1}, {WM_QUIT, 7}, {kNote, 2}}, {"init", "note 1", "exit 7", "deleted"}},
                      EndCase{"QuitPostedByAHandler", {{kNote, 1}, {kQuitFromHandler, 3}, {kNote, 2}},
                              {"init", "note 1", "note 2", "exit 3", "deleted"}}),
    [](const auto& info) { return std::string(info.param.name); });

class PlainThread : public CWinThread {
  DECLARE_DYNCREATE(PlainThread)
};
IMPLEMENT_DYNCREATE(PlainThread, CWinThread)

TEST(ThreadTest, AThreadThatKeepsItsObjectEndsWithoutInitialisingAndCanBeWaitedFor) {
  auto* thread = static_cast<CWinThread*>(RUNTIME_CLASS(PlainThread)->CreateObject());
  thread->m_bAutoDelete = FALSE;
  // No system thread exists yet, so resuming fails with -1 as an unsigned value.
  EXPECT_EQ(thread->ResumeThread(), 0xFFFFFFFFu);
  ASSERT_TRUE(thread->CreateThread());
  EXPECT_FALSE(thread->CreateThread());
  EXPECT_TRUE(thread->WaitForThreadEnd(20000));
  // With m_bAutoDelete off the object outlives its thread, so the test waits for the end and then
  // frees it.
  delete thread;

  // CWnd is a runtime class but not a thread class, so it is refused just like null.
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);
  EXPECT_EQ(AfxBeginThread(nullptr), nullptr);
}

TEST(CriticalSectionTest, IsReentrantAndOnlyItsOwnerReleasesIt) {
  CCriticalSection section;
  ASSERT_TRUE(section.Lock());
  // The second lock by the same thread succeeds at once but has to be matched by a second unlock.
  ASSERT_TRUE(section.Lock());
  std::promise<bool> foreignUnlock;
  std::promise<void> acquired;
  bool releasedByOwner = false;
  std::thread other([&] {
    // Tried while the main thread holds the section, so it must fail; the Lock that follows blocks
    // until both of the owner's locks are released.
    foreignUnlock.set_value(section.Unlock());
    section.Lock();
    acquired.set_value();
    section.Unlock();
  });
  auto foreign = foreignUnlock.get_future();
  ASSERT_EQ(foreign.wait_for(kTimeOut), std::future_status::ready);
  EXPECT_FALSE(foreign.get());
  auto got = acquired.get_future();
  EXPECT_TRUE(section.Unlock());
  // Still held once: the other thread cannot have it.
  EXPECT_TRUE(section.IsHeldByCaller());
  releasedByOwner = section.Unlock();
  EXPECT_TRUE(releasedByOwner);
  // The caller owns nothing any more, so this fails whether the other thread has the section by
  // now or it is free.
  EXPECT_FALSE(section.Unlock());
  ASSERT_EQ(got.wait_for(kTimeOut), std::future_status::ready);
  other.join();
  {
    // TRUE locks in the constructor, and leaving the block releases the section, as the check
    // after it confirms.
    CSingleLock lock(&section, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(section.IsHeldByCaller());
  }
  EXPECT_FALSE(section.IsHeldByCaller());
}

}  // namespace
