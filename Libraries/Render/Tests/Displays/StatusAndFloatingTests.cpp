/*
 * Checks the render status bar and the floating display window, first through pure text and layout
 * functions and then on real windows. Pass values go in as numbers and come out as the texts of
 * the bar's parts. On a live bar, values set from another thread appear only after the window's
 * own thread has pumped its messages. The floating display must be attached, then created with a
 * parent, and its last position carries over to the next one opened.
 */
#include <Orvex/Render/FrameBufferDisplayFloating.h>
#include <Orvex/Render/RenderStatusBar.h>

#include <chrono>
#include <future>

#include <ui/StatusBar.h>

#include "DisplayFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::DisplayTest;

namespace {

struct PassCase {
  // Becomes the suffix of the generated test's name, so it must be unique and hold no spaces or
  // punctuation.
  const char* name;
  int pass;
  std::string text;
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class StatusPassTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(StatusPassTest, ShowsThePass) { EXPECT_EQ(RenderStatusBar::PassText(GetParam().pass), GetParam().text); }

// Full passes count from zero and are shown from one, so 4 gives "5"; negative ones are shown as
// fractions, -2 giving "1/4". The largest int needs a wider type for the added one, since
// 2147483648 does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(Passes, StatusPassTest,
                         ::testing::Values(PassCase{"First", 0, "1"}, PassCase{"Fifth", 4, "5"},
                                           PassCase{"HalfResolution", -1, "1/2"}, PassCase{"QuarterResolution", -2, "1/4"},
                                           PassCase{"Largest", 2147483647, "2147483648"}),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.name; });

TEST(RenderStatusBar, TextsAndPartEdges) {
  const auto texts = RenderStatusBar::PartTexts(4, 100, 12.34f, 12000.0f, true);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()),
            (std::vector<std::string>{"\t\tPass:", "5", "100", "\t\tTime:", "12.3ms", "12.00s", "", "\t\tHW"}));
  EXPECT_EQ(RenderStatusBar::PartTexts(-2, 8, 0.0f, 0.0f, false)[7], "\t\tCPU");
  // The first six edges are fixed, while the last two keep 80 and 30 from the right: 420 and 470
  // at width 500.
  const auto edges = RenderStatusBar::PartEdges(500);
  EXPECT_EQ(std::vector<int>(edges.begin(), edges.end()), (std::vector<int>{30, 60, 90, 140, 200, 250, 420, 470}));
}

// The text of one part of a status-bar control.
std::string PartText(HWND bar, int part) {
  // The extra character makes room for the terminating null, which the reported length leaves out;
  // the resize below drops it again.
  std::string text(static_cast<size_t>(SendMessage(bar, SB_GETTEXTLENGTH, static_cast<WPARAM>(part), 0)) + 1, '\0');
  text.resize(static_cast<size_t>(SendMessage(bar, SB_GETTEXT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

std::vector<int> PartEdges(HWND bar) {
  std::vector<int> edges(16, 0);
  edges.resize(static_cast<size_t>(SendMessage(bar, SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()))));
  return edges;
}

TEST_F(DisplayTest, StatusBarRefreshesOnItsWindowsThread) {
  IRenderStatusWindow* status = CreateRenderStatusBar();
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(status->Init(m_parent));
  HWND bar = static_cast<RenderStatusBar*>(status)->GetWindow();
  EXPECT_EQ(GetParent(bar), m_parent);
  EXPECT_EQ(status->GetWidth(), 400);
  EXPECT_EQ(status->GetHeight(), kStatusBarHeight);
  EXPECT_EQ(PartEdges(bar), (std::vector<int>{30, 60, 90, 140, 200, 250, 320, 370}));
  EXPECT_EQ(PartText(bar, 0), "\t\tPass:");
  EXPECT_EQ(PartText(bar, 1), "") << "filled on refresh";

  // Another thread sets the values; the refresh waits for this thread's pump.
  auto setter = std::async(std::launch::async, [status] {
    status->SetPassInfo(-2, 50, 12.34f, 12000.0f);
    status->SetIsHardwareAccelerated(true);
  });
  // The setter has to finish while this thread is not pumping, so it may not wait for the window
  // to handle a message.
  ASSERT_EQ(setter.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(PartText(bar, 1), "");
  PumpMessages();
  const std::vector<std::string> expected = {"\t\tPass:", "1/4", "50", "\t\tTime:", "12.3ms", "12.00s", "", "\t\tHW"};
  for (int part = 0; part < RenderStatusBar::kPartCount; ++part) EXPECT_EQ(PartText(bar, part), expected[part]) << part;

  status->ParentWindowResized(600, 300);
  EXPECT_EQ(PartEdges(bar).back(), 570);
  EXPECT_EQ(status->GetWidth(), 600);
  EXPECT_FALSE(status->Show());
  EXPECT_FALSE(status->Hide());
  // False does not mean failure here: the window is gone after the call.
  EXPECT_FALSE(status->Destroy());
  EXPECT_FALSE(IsWindow(bar));
  status->DeleteThis();
}

TEST_F(DisplayTest, FloatingDisplayWindowStatusBarAndRememberedPosition) {
  MakeFrameBuffer(64, 32);
  auto* floating = static_cast<FrameBufferDisplayFloating*>(CreateFrameBufferDisplay(kFrameBufferDisplay_Floating));
  ASSERT_NE(floating, nullptr);
  ASSERT_TRUE(floating->Attach(m_frameBuffer, &m_consoles));
  EXPECT_FALSE(floating->Create(64, 32, nullptr)) << "a floating display needs a parent";
  ASSERT_TRUE(floating->Create(64, 32, m_parent));
  EXPECT_FALSE(floating->Create(64, 32, m_parent)) << "only one window";
  HWND window = floating->GetWindowHandle();
  EXPECT_EQ(GetClassName(window), FrameBufferDisplayFloating::kWindowClass);
  EXPECT_EQ(GetWindowText(window), "Palvio");
  floating->SetTitle(std::string(200, 'x').c_str());
  EXPECT_EQ(GetWindowText(window), std::string(127, 'x'));
  RECT rect;
  ASSERT_TRUE(GetWindowRect(window, &rect));
  // With no remembered position, the window opens a quarter of the parent's size in from its
  // corner: 100 + 100 = 200 across and 50 + 75 = 125 down.
  EXPECT_EQ(rect.left, 100 + 400 / 4);
  EXPECT_EQ(rect.top, 50 + 300 / 4);
  EXPECT_EQ(rect.right - rect.left, 64 + 10);
  EXPECT_EQ(rect.bottom - rect.top, 32 + 10 + kStatusBarHeight);
  ASSERT_NE(floating->GetStatusWindow(), nullptr);
  EXPECT_EQ(floating->GetEmbeddedDisplay()->GetStatusWindow(), floating->GetStatusWindow());

  floating->DisableClose();
  SendMessage(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  // Moves the window off its opening position, so that the later check can tell a remembered place
  // from the default one.
  MoveWindow(window, 30, 40, 200, 150, TRUE);
  floating->EnableClose();
  SendMessage(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(floating->IsCreated());
  floating->DeleteThis();

  // The next floating display opens where the last one closed.
  auto* next = static_cast<FrameBufferDisplayFloating*>(CreateFrameBufferDisplay(kFrameBufferDisplay_Floating));
  ASSERT_TRUE(next->Attach(m_frameBuffer, &m_consoles));
  ASSERT_TRUE(next->Create(16, 16, m_parent));
  ASSERT_TRUE(GetWindowRect(next->GetWindowHandle(), &rect));
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.top, 40);
  next->DeleteThis();
}

}  // namespace
