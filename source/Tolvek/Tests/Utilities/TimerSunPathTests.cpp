/*
 * Covers message-driven timers, the conversion of Julian days with the limits of the sun settings,
 * and path helpers. Timer tests wait for no real time: the fixture switches to a manual clock, and
 * Advance moves it and pumps messages, which is where OnTimer gets called. CountingTimer records
 * those calls and how deeply they nest. The path test works on a temporary folder that it creates
 * and removes itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <ui/Messages.h>
#include <ui/TestControl.h>

#include "Utilities/QFTPath.h"
#include "Utilities/QFTSun.h"
#include "Utilities/QFTTimer.h"

namespace {

std::wstring W(const CQFTString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

class QFTTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    ui::test::UseManualClock(true);
  }
  void TearDown() override { ui::test::Reset(); }
  // Pumps right after moving the clock, so a timer that fell due has been called by the time this
  // returns.
  static void Advance(DWORD ms) {
    ui::test::AdvanceClock(ms);
    PumpMessages();
  }
};

// depth is the number of OnTimer calls now on the stack and maxDepth its peak; a peak above 1
// means the callback was entered again.
struct CountingTimer : CQFTTimer {
  void OnTimer() override {
    ++calls;
    ++depth;
    if (depth > maxDepth) maxDepth = depth;
    if (pumpInside) {
      // 100 ms is well past the 10 ms period used, so the timer is due again while its own
      // callback is still running.
      ui::test::AdvanceClock(100);
      PumpMessages();
    }
    --depth;
  }
  int calls = 0;
  int depth = 0;
  int maxDepth = 0;
  bool pumpInside = false;
};

TEST_F(QFTTimerTest, EachTimerGetsItsOwnCallsAndStopsAlone) {
  CountingTimer fast;
  CountingTimer slow;
  EXPECT_EQ(slow.SerialNumber(), fast.SerialNumber() + 1);
  EXPECT_FALSE(fast.Stop());  // never started
  ASSERT_TRUE(fast.Start(10));
  ASSERT_TRUE(slow.Start(30));
  Advance(10);
  Advance(10);
  Advance(10);
  EXPECT_EQ(fast.calls, 3);
  EXPECT_EQ(slow.calls, 1);
  EXPECT_TRUE(fast.Stop());
  EXPECT_FALSE(fast.Stop());
  // The clock now stands at 60 ms, the second multiple of 30, so slow is called again while the
  // stopped fast is not.
  Advance(30);
  EXPECT_EQ(fast.calls, 3);
  EXPECT_EQ(slow.calls, 2);
  ASSERT_TRUE(slow.Start(5));  // a restart takes the new period
  Advance(5);
  EXPECT_EQ(slow.calls, 3);
}

TEST_F(QFTTimerTest, ACallbackThatPumpsIsNotReentered) {
  CountingTimer timer;
  timer.pumpInside = true;
  ASSERT_TRUE(timer.Start(10));
  Advance(10);
  EXPECT_EQ(timer.calls, 1);
  EXPECT_EQ(timer.maxDepth, 1);
}

TEST_F(QFTTimerTest, ADestroyedTimerIsNoLongerCalled) {
  auto* timer = new CountingTimer;
  CountingTimer other;
  ASSERT_TRUE(timer->Start(10));
  ASSERT_TRUE(other.Start(10));
  // Deleted while running and without Stop, so the destructor has to withdraw the timer; a later
  // call would reach freed memory. The call to other proves that messages were delivered.
  delete timer;
  Advance(10);
  EXPECT_EQ(other.calls, 1);
}

TEST(QFTSun, JulianDaysToDatesAndRanges) {
  // Julian days begin at noon: a fraction of .0 is 12 hours, .25 is 18 hours and .5 is midnight of
  // the next date. The last two cases step over a leap day.
  struct Case {
    double julianDay;
    uint32_t year, month, day;
    double hours;
  } cases[] = {
      {2451545.0, 2000, 1, 1, 12.0},
      {2378496.5, 1800, 1, 1, 0.0},
      {2460310.25, 2023, 12, 31, 18.0},
      {2451603.5, 2000, 2, 29, 0.0}, {2451604.5, 2000, 3, 1, 0.0},
  };
  for (const Case& c : cases) {
    CQFTSun sun;
    ASSERT_TRUE(sun.SetJulianDay(c.julianDay));
    uint32_t y = 0, m = 0, d = 0;
    double h = 0;
    sun.GetDateTime(y, m, d, h);
    EXPECT_EQ(y, c.year) << c.julianDay;
    EXPECT_EQ(m, c.month) << c.julianDay;
    EXPECT_EQ(d, c.day) << c.julianDay;
    // The hours are expected with 0.00000001 added. The tolerance is ten times smaller, so the
    // result must include that offset.
    EXPECT_NEAR(h, c.hours + 0.00000001, 1e-9);
  }
  struct Notified : CQFTSun {
    void OnSunChanged() override { ++changes; }
    int changes = 0;
  } sun;
  EXPECT_TRUE(sun.SetTimeZone(13));
  EXPECT_TRUE(sun.SetTimeZone(13));  // same value: no change
  EXPECT_FALSE(sun.SetTimeZone(13.5));
  EXPECT_FALSE(sun.SetTimeZone(-12.5));
  EXPECT_FALSE(sun.SetJulianDay(2524593.5));
  EXPECT_EQ(sun.TimeZone(), 13.0);
  // Just the first call counts as a change: setting the same value again and the three refused
  // values must not notify.
  EXPECT_EQ(sun.changes, 1);
}

TEST(QFTPath, FoldersAndExistence) {
  // The path is cut at its last separator, of either kind, but a trailing backslash does not count
  // as one: "C:\a\" gives "C:".
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
  } cases[] = {{L"C:\\a\\b.txt", L"C:\\a"}, {L"C:\\a\\", L"C:"}, {L"b.txt", L""}, {L"", L""}, {L"/tmp/x/y", L"/tmp/x"}};
  for (const Case& c : cases) EXPECT_EQ(W(QFTGetFolderFromPath(CQFTString(c.path))), c.folder) << c.path;
  CQFTString trailing(L"dir\\");
  QFTRemoveTrailingBackslash(trailing);
  EXPECT_EQ(W(trailing), L"dir");

  // A writable array is needed because mkdtemp fills in the X characters in place.
  char folder[] = "/tmp/qftpathXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/f.txt";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(QFTFileExists(CQFTString(file.c_str())));
  EXPECT_FALSE(QFTFileExists(CQFTString(folder)));
  EXPECT_FALSE(QFTFileExists(CQFTString((std::string(folder) + "/missing").c_str())));
  // The file goes first, since a folder can be removed only when empty.
  std::remove(file.c_str());
  std::remove(folder);
}

}  // namespace
