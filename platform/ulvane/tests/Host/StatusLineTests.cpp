// Status lines posted from any thread and printed by the UI loop.

#include "HostFixture.h"

#include <sstream>
#include <thread>

namespace {
std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> out;
  std::wistringstream in(text);
  for (std::wstring line; std::getline(in, line);) out.push_back(line);
  return out;
}

class StatusLineTest : public HostTest {
 protected:
  // Lines posted after a reset are dropped until a new document opens, so each test needs one
  // before its first post.
  void SetUp() override {
    HostTest::SetUp();
    UlvaneApp().NewDocument();  // a session begins
  }
};
}  // namespace

TEST_F(StatusLineTest, LinesFromFourThreadsArriveOnceEachInTheirThreadsOrder) {
  constexpr int kThreads = 4, kLines = 500;
  std::vector<std::wstring> heard;
  // The listener appends with no lock, and the loop below reads the size on this thread. The test
  // therefore relies on the listener being called from the thread that pumps.
  UlvaneApp().SetStatusLineListener([&](const std::wstring& line) { heard.push_back(line); });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) UlvaneApp().PostStatusLine((std::to_wstring(t) + L" " + std::to_wstring(i)).c_str());
    });
  // The UI loop prints while the threads still post.
  while (heard.size() < size_t(kThreads) * kLines) UlvaneApp().PumpFor(1);
  // The loop ends only once 4 * 500 = 2000 lines were heard. One more pump after the join would
  // bring out a surplus line, which the size check then catches.
  for (std::thread& t : threads) t.join();
  UlvaneApp().PumpOnce();
  const std::vector<std::wstring> printed = Lines(UlvaneApp().CommandLineText());
  ASSERT_EQ(printed.size(), size_t(kThreads) * kLines);
  EXPECT_EQ(printed, heard);
  // Lines of different threads may mix freely, but next[t] holds the number due from thread t, so
  // a lost, repeated or swapped line fails.
  int next[kThreads] = {};
  for (const std::wstring& line : printed) {
    std::wistringstream words(line);
    int t = -1, i = -1;
    ASSERT_TRUE(words >> t >> i) << KV_Narrow(line);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
}

TEST_F(StatusLineTest, LinesPastTheLimitAreCountedAndEveryLineIsOneLine) {
  // Three posts over the limit and the null one make the 4 in the notice, which itself prints as
  // one extra line.
  for (size_t i = 0; i < CUlvaneApp::kMaxWaitingStatusLines + 3; ++i) UlvaneApp().PostStatusLine(L"busy");
  UlvaneApp().PostStatusLine(nullptr);
  UlvaneApp().DeliverStatusLines();
  std::vector<std::wstring> printed = Lines(UlvaneApp().CommandLineText());
  ASSERT_EQ(printed.size(), CUlvaneApp::kMaxWaitingStatusLines + 1);
  EXPECT_EQ(printed.back(), L"4 more status line(s) were dropped: too many were waiting");
  UlvaneApp().ClearCommandLine();
  // The newline becomes a space, and %s must come out as typed, so the text is not used as a
  // format.
  UlvaneApp().PostStatusLine(L"two\nlines %s");
  UlvaneApp().DeliverStatusLines();
  EXPECT_EQ(UlvaneApp().CommandLineText(), L"two lines %s\n");
}

TEST_F(StatusLineTest, AfterAResetLinesAreDroppedUntilANewSession) {
  UlvaneApp().PostStatusLine(L"waiting when reset");
  UlvaneApp().Reset();
  std::thread late([] { UlvaneApp().PostStatusLine(L"posted after the reset"); });
  late.join();
  UlvaneApp().PumpOnce();
  EXPECT_EQ(UlvaneApp().CommandLineText(), L"");
  UlvaneApp().NewDocument();
  UlvaneApp().PostStatusLine(L"a new session");
  UlvaneApp().PumpOnce();
  EXPECT_EQ(UlvaneApp().CommandLineText(), L"a new session\n");
}
