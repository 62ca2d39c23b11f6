// The progress window on its own UI thread: positions clamped to the bar,
// each value sent once, the Cancel button shown or hidden, the window
// topmost and shown; the end of the thread when its handle goes, also while
// the window is still being made; and what the pipeline puts into it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <ui/TestControl.h>
#include <ui/WindowOrder.h>

#include "../Support/ProgressWatch.h"
#include "Shell/TolvekPipelineState.h"
#include "Shell/TolvekPlugIn.h"
#include "Shell/TolvekProgress.h"
#include "Shell/TolvekThreadedProgress.h"

namespace {

using Windows = std::vector<ProgressWatch::Window>;

class ThreadedProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();  // forgets any send observer, so the watch comes after
    watch = std::make_unique<ProgressWatch>();
  }
  void TearDown() override {
    progress.reset();
    EXPECT_TRUE(watch->WaitUntilAllClosed()) << "a progress thread or window outlived its handle";
    watch.reset();
    ui::test::Reset();
  }
  // Waits until the one window's last position is `position`.
  bool LastPositionIs(int position) {
    return watch->WaitFor([&](const Windows& w) { return w.size() == 1 && !w[0].positions.empty() && w[0].positions.back() == position; });
  }
  bool LastTextIs(const std::string& text) {
    return watch->WaitFor([&](const Windows& w) { return w.size() == 1 && !w[0].texts.empty() && w[0].texts.back() == text; });
  }

  std::unique_ptr<ProgressWatch> watch;
  std::unique_ptr<CTolvekThreadedProgress> progress = std::make_unique<CTolvekThreadedProgress>(nullptr);
};

struct ClampCase {
  const char* name;
  double fraction;
  int position;
};
void PrintTo(const ClampCase& c, std::ostream* out) { *out << c.name; }

class ProgressClampTest : public ThreadedProgressTest, public ::testing::WithParamInterface<ClampCase> {};
INSTANTIATE_TEST_SUITE_P(Bar, ProgressClampTest,
                         ::testing::Values(ClampCase{"BelowZeroIsEmpty", -0.5, 0}, ClampCase{"AboveOneIsFull", 1.7, 1000},
                                           ClampCase{"AQuarter", 0.25, 250}, ClampCase{"RoundsToTheNearest", 0.3337, 334}),
                         [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST_P(ProgressClampTest, TheBarShowsTheFractionClampedToItsRange) {
  progress->SetPos(0.5);
  ASSERT_TRUE(LastPositionIs(500));
  progress->SetPos(GetParam().fraction);
  ASSERT_TRUE(LastPositionIs(GetParam().position));
  const Windows w = watch->Windows();
  EXPECT_EQ(w[0].positions.front(), 0);  // the window starts empty
  EXPECT_TRUE(std::all_of(w[0].positions.begin(), w[0].positions.end(), [](int p) { return p >= 0 && p <= 1000; }));
}

TEST_F(ThreadedProgressTest, AValueSetAgainIsNotSentAgain) {
  progress->SetText("Vaxil rendering 10%");
  ASSERT_TRUE(LastTextIs("Vaxil rendering 10%"));
  progress->SetText("Vaxil rendering 10%");
  progress->SetPos(0.5);
  ASSERT_TRUE(LastPositionIs(500));
  // Each refresh takes the position before the text, so once a later
  // position arrived the refresh that saw the repeated text is over.
  progress->SetPos(0.6);
  progress->SetPos(0.6);
  ASSERT_TRUE(LastPositionIs(600));
  progress->SetPos(0.7);
  ASSERT_TRUE(LastPositionIs(700));
  const Windows w = watch->Windows();
  EXPECT_EQ(std::count(w[0].texts.begin(), w[0].texts.end(), "Vaxil rendering 10%"), 1);
  EXPECT_EQ(std::count(w[0].positions.begin(), w[0].positions.end(), 600), 1);
}

TEST_F(ThreadedProgressTest, DestroyingTheHandleWhileTheWindowIsBeingMadeEndsTheThread) {
  for (int i = 0; i < 3; ++i) {
    auto handle = std::make_unique<CTolvekThreadedProgress>(nullptr);
    handle->SetPos(0.4);
    ASSERT_TRUE(handle->IsStarted());
    EXPECT_FALSE(handle->Start());  // one thread in a handle's life
  }
  // Each thread ends after its first pump, with its window.
  EXPECT_TRUE(watch->WaitFor([](const Windows& w) {
    return w.size() == 3 && std::all_of(w.begin(), w.end(), [](const ProgressWatch::Window& x) { return x.destroyed; });
  }));
}

struct CancelCase {
  const char* name;
  bool show;
};
void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

class ProgressCancelTest : public ThreadedProgressTest, public ::testing::WithParamInterface<CancelCase> {};
INSTANTIATE_TEST_SUITE_P(Window, ProgressCancelTest, ::testing::Values(CancelCase{"CancelShown", true}, CancelCase{"CancelHidden", false}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_P(ProgressCancelTest, TheWindowIsTopmostAndShownWithOrWithoutCancel) {
  progress->SetShowCancel(GetParam().show);
  ASSERT_TRUE(progress->Start());
  // The window and its first state are made on the progress thread.
  progress->SetPos(0.1);
  ASSERT_TRUE(LastPositionIs(100));
  const HWND dialog = watch->Windows()[0].dialog;
  EXPECT_EQ(GetWindowText(dialog), "Progress");
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(GetWindowLongPtr(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetParent(dialog), nullptr);
  EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)) != FALSE, GetParam().show);
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog, kTolvekProgressText)), "");  // the pending empty text
}

struct UpdateCase {
  const char* name;
  int pass;
  int recorded;
  int position;  // -1: nothing is shown
  const char* text;
};
void PrintTo(const UpdateCase& c, std::ostream* out) { *out << c.name; }

class ProgressUpdateTest : public ThreadedProgressTest, public ::testing::WithParamInterface<UpdateCase> {};
INSTANTIATE_TEST_SUITE_P(Pipeline, ProgressUpdateTest,
                         ::testing::Values(UpdateCase{"AQuarterOfTheRecordedPass", 10, 40, 250, "Vaxil rendering 25%"},
                                           UpdateCase{"ANewRendererIsAtZero", -5, 8, 0, "Vaxil rendering 0%"},
                                           UpdateCase{"RecordedPassZeroIsReached", -5, 0, 1000, "Vaxil rendering 100%"},
                                           UpdateCase{"BeyondTheRecordedPassIsFull", 50, 40, 1000, "Vaxil rendering 125%"},
                                           UpdateCase{"TruncatedPercent", 2, 3, 667, "Vaxil rendering 66%"},
                                           UpdateCase{"NoCaptureRecordedShowsNothing", 10, -1, -1, ""}),
                         [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

TEST_P(ProgressUpdateTest, ShowsThePassAgainstTheRecordedOne) {
  const UpdateCase& c = GetParam();
  TolvekProgressUpdate(*progress, c.pass, c.recorded);
  if (c.position < 0) {
    EXPECT_FALSE(progress->IsStarted());
    return;
  }
  ASSERT_TRUE(LastTextIs(c.text));
  ASSERT_TRUE(LastPositionIs(c.position));
}

TEST_F(ThreadedProgressTest, UpdateReadsThePlugInsPassAndFinishFillsTheBarAndClearsTheText) {
  CTolvekPlugIn plugIn;
  plugIn.SetPassCount(40);
  ASSERT_TRUE(TolvekBeginCapture());
  plugIn.SetPassCount(10);
  TolvekProgressUpdate(*progress);
  ASSERT_TRUE(LastTextIs("Vaxil rendering 25%"));
  ASSERT_TRUE(LastPositionIs(250));
  TolvekProgressFinish(*progress);
  ASSERT_TRUE(LastPositionIs(1000));
  ASSERT_TRUE(LastTextIs(""));
  TolvekClearCapture();
}

}  // namespace
