// The HUD over a view: its display list for the states a rendering goes
// through, its buttons and pass counter, the in-place edit of the maximum
// passes and the command that hides and shows it. The HUD reads a fake
// owner here; the raytraced pipeline's own answers are tested with it.

#include <memory>
#include <string>
#include <vector>

#include <ui/AfxWnd.h>
#include <ui/Keyboard.h>
#include <ui/TestControl.h>

#include "Base/TolvekDocument.h"
#include "Shell/TolvekCommands.h"
#include "Shell/TolvekHUD.h"
#include "Shell/TolvekPlugIn.h"
#include "ViewFixture.h"

namespace {

// Checks what CTolvekHUD draws into a view's pipeline and what clicks, typing and its command make
// it do. The state a case needs comes from three places: the fake owner's fields, the plug-in's
// pass count and the document's maximum passes. Drawing is compared as recorded call strings,
// clicks as the scripts the render-control command was given, and the edit through the focused
// window, the document and its undo records. The clock stays at this one number: cases set the
// renderer's start time back from it instead of moving it forward.
int64_t g_now = 1'800'000'000;
int64_t FakeNow() { return g_now; }

// Answers the HUD from plain public fields, so a test can change the state between two calls on
// the same HUD. The pass count is not among them: it is set on the plug-in itself.
class FakeOwner : public ITolvekHUDOwner {
 public:
  explicit FakeOwner(CUlvaneView& view) : m_view(view) {}
  bool IsRendering() override { return rendering; }
  bool IsHardwareAccelerated() override { return accelerated; }
  // Without a session the HUD gets null, which is what turns its status text into "Not Available".
  CTolvekPalvio* AcquireSession() override { return session ? TolvekPlugIn()->Session() : nullptr; }
  bool IsPaused() const override { return paused; }
  bool IsLocked() const override { return locked; }
  // Two separate answers: the return value says whether there is a renderer, the time says when it
  // began. True with a start of 0 is a renderer that has not begun, and the HUD then shows
  // 00:00:00.
  bool GetRendererStartTime(int64_t& start) override {
    start = startTime;
    return hasRenderer;
  }
  CUlvaneDisplayPipeline& HUDCanvas() override { return *m_view.DisplayPipeline(); }

  // The defaults describe a plain running render, so a test sets only what differs from that.
  bool rendering = true, accelerated = false, session = true, paused = false, locked = false, hasRenderer = true;
  int64_t startTime = 0;

 private:
  CUlvaneView& m_view;
};

// The call names the display tests compare; other calls recorded by the pipeline do not count.
const std::vector<std::string> kDrawing = {"FillSolidRect", "DrawSprite", "DrawString"};

// The expected lines of a 160 x 120 view: its bar, glyphs and texts.
std::string Bar(int x, const char* colour) { return "FillSolidRect " + std::to_string(x) + ",109 160x11 " + colour + " 120"; }
// The strip is 40 pixels wide for five glyphs, so each is 8 wide: the run button sits at x 0 and
// the lock button at x 8. The top, 109, is the view's height of 120 less the strip's 11.
std::string Glyph(int glyph, int x) { return "DrawSprite 40x11 glyph " + std::to_string(glyph) + "/5 at " + std::to_string(x) + ",109"; }
// Texts stand at y 118, two pixels above the bottom of the 120 pixel high view. Only the text, its
// colour and x vary.
std::string Text(const std::string& text, const char* colour, int x) {
  return "DrawString " + text + " " + colour + " at " + std::to_string(x) + ",118 rotation 0 height 9 font Arial";
}
const char* const kWhite = "FFFFFF";
const char* const kDark = "323232";
const char* const kOrange = "007FFF";
const char* const kAccent = "008CFF";

// Gives each test a drawn 160 x 120 view and a new HUD on it. The coordinates in the expected
// strings and the click points hold for this size only.
class HudTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    CTolvekHUD::SetClock(&FakeNow);
    // The baseline the other tests count on: the "/256" in the counters, the text the edit opens
    // with, and the value that means "unchanged" in the edit cases.
    CTolvekDocument().SetMaxNumPasses(256);
    view = NewView(160, 120);
    ASSERT_TRUE(view->DrawNow());
    owner = std::make_unique<FakeOwner>(*view);
    hud = std::make_unique<CTolvekHUD>(owner.get());
  }
  void TearDown() override {
    // The HUD goes first, while its owner and the view it draws on still exist. This also closes
    // an edit that a click test left open. After a test that already reset the HUD, it does
    // nothing.
    hud.reset();
    ViewTest::TearDown();
  }
  std::vector<std::string> Draw() {
    // Calls left from earlier draws are dropped, so the result holds this one draw only.
    view->DisplayPipeline()->ClearDrawCalls();
    hud->Draw();
    return Calls(*view->DisplayPipeline(), kDrawing);
  }

  CUlvaneView* view = nullptr;
  std::unique_ptr<FakeOwner> owner;
  std::unique_ptr<CTolvekHUD> hud;
};

struct DisplayCase {
  const char* name;
  int passNumber;  // the plug-in's, counted from 0
  bool rendering, session, paused, locked, accelerated;
  int64_t runSeconds;  // -1: the renderer has no start time yet
  std::vector<std::string> expected;
};

// Each case compares the whole list, so an extra, missing or reordered call fails it too.
class HudDisplayTest : public HudTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(HudDisplayTest, DrawsTheBarTheButtonsAndTheTexts) {
  const DisplayCase& c = GetParam();
  TolvekPlugIn()->SetPassCount(c.passNumber);
  owner->rendering = c.rendering, owner->session = c.session, owner->paused = c.paused, owner->locked = c.locked;
  owner->accelerated = c.accelerated;
  // A negative run time becomes a start of 0, not a start in the future.
  owner->startTime = c.runSeconds < 0 ? 0 : g_now - c.runSeconds;
  EXPECT_EQ(Draw(), c.expected);
}

// The counter moves left 5 pixels per character: "256/256" at 126, "10/256" at 131, "5/256" at
// 136. "-3/256" has six characters but stands at 133, the two extra pixels its case is named for.
// Passes from 0 up are shown plus one (9 gives 10), negative ones as they are. The first case ran
// 7 seconds yet shows 00:00:00, because a completed render shows the time of the HUD's last draw
// before the end and this HUD had none. The accent colour needs a running render: the case without
// a session is accelerated and still white.
INSTANTIATE_TEST_SUITE_P(
    States, HudDisplayTest,
    ::testing::Values(
        DisplayCase{"CompletedAtTheLastPass", 255, true, true, false, false, false, 7,
                    {Bar(16, kDark), Glyph(0, 0), Glyph(4, 8), Text("VAXIL", kWhite, 20), Text("Completed", kWhite, 55),
                     Text("00:00:00", kWhite, 110), Text("256/256", kWhite, 126)}},
        DisplayCase{"PreviewPassTwoPixelsFurtherRight", -3, true, true, false, false, false, 65,
                    {Bar(16, kDark), Glyph(0, 0), Glyph(4, 8), Text("VAXIL", kWhite, 20), Text("Rendering...", kWhite, 55),
                     Text("00:01:05", kWhite, 110), Text("-3/256", kWhite, 133)}},
        DisplayCase{"TimeWrapsAfterADay", 9, true, true, false, false, false, 25 * 3600,
                    {Bar(16, kDark), Glyph(0, 0), Glyph(4, 8), Text("VAXIL", kWhite, 20), Text("Rendering...", kWhite, 55),
                     Text("01:00:00", kWhite, 110), Text("10/256", kWhite, 131)}},
        DisplayCase{"NoTimeBeforeTheFirstPass", 4, true, true, false, false, false, -1,
                    {Bar(16, kDark), Glyph(0, 0), Glyph(4, 8), Text("VAXIL", kWhite, 20), Text("Rendering...", kWhite, 55),
                     Text("00:00:00", kWhite, 110), Text("5/256", kWhite, 136)}},
        DisplayCase{"PausedLockedAccelerated", 99, true, true, true, true, true, 3 * 3600 + 2 * 60 + 1,
                    {Bar(16, kDark), Glyph(1, 0), Glyph(3, 8), Text("VAXIL", kAccent, 20), Text("Rendering...", kWhite, 55),
                     Text("03:02:01", kWhite, 110), Text("100/256", kWhite, 126)}},
        DisplayCase{"NotAvailableWithoutTheSession", 3, false, false, false, false, true, 5,
                    {Bar(0, kOrange), Text("VAXIL", kWhite, 20), Text("Not Available", kWhite, 55)}},
        DisplayCase{"StartingBeforeAFrameIsShown", -5, false, true, false, false, false, 5,
                    {Bar(0, kOrange), Text("VAXIL", kWhite, 20), Text("Starting...", kWhite, 55)}}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST_F(HudTest, TheMaximumIsTheDocumentsAtEveryDrawAndTheTimeStopsAtTheEnd) {
  TolvekPlugIn()->SetPassCount(10);
  owner->startTime = g_now - 30;
  ASSERT_EQ(Draw().back(), Text("11/256", kWhite, 131));
  CTolvekDocument().SetMaxNumPasses(64);  // as the options page does
  // Pass 63 counted from 0 is the 64th, so the lowered maximum is reached and the render counts as
  // completed.
  TolvekPlugIn()->SetPassCount(63);
  // A running clock would now read 00:00:40; the expected 00:00:30 shows that the time was kept
  // from the draw above.
  owner->startTime = g_now - 40;
  std::vector<std::string> calls = Draw();
  EXPECT_EQ(calls[4], Text("Completed", kWhite, 55));
  EXPECT_EQ(calls[5], Text("00:00:30", kWhite, 110));  // the time of the last draw before the end
  EXPECT_EQ(calls[6], Text("64/64", kWhite, 136));
}

TEST_F(HudTest, HiddenItDrawsNothing) {
  CTolvekHUD::SetVisible(false);
  EXPECT_TRUE(Draw().empty());
  // Visibility belongs to the class, not to this HUD, so it must be switched on again or it would
  // stay off for other HUDs in the program.
  CTolvekHUD::SetVisible(true);
  // Seven calls: the bar, two glyphs, the title, the status, the time and the counter.
  EXPECT_EQ(Draw().size(), 7u);
}

TEST_F(HudTest, TheIconStripHoldsFiveGlyphsInTheTextColourOverDarkGrey) {
  const CUlvaneUiDib& icons = hud->Icons();
  ASSERT_EQ(icons.Width(), 40);
  ASSERT_EQ(icons.Height(), 11);
  // Row 4 of each glyph: play 0x78, pause 0x66, stop 0x7E, locked 0x7E, unlocked 0x3F.
  const uint8_t row4[5] = {0x78, 0x66, 0x7E, 0x7E, 0x3F};
  for (int g = 0; g < 5; ++g)
    for (int x = 0; x < 8; ++x) {
      uint32_t colour = 0;
      ASSERT_TRUE(icons.GetPixel(8 * g + x, 4, colour));
      // The highest bit is the leftmost pixel: x 0 tests bit 7, x 7 tests bit 0. The mask drops
      // the top byte of the colour, as the alpha is checked on its own below.
      EXPECT_EQ(colour & 0xffffff, (row4[g] >> (7 - x)) & 1 ? 0xffffffu : 0x323232u) << g << "," << x;
      EXPECT_EQ(icons.GetAlpha(8 * g + x, 4), 120);
    }
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(hud->Title())), L"VAXIL");
}

// ---- clicks -----------------------------------------------------------------

struct ClickCase {
  const char* name;
  POINT point;
  int button;
  bool rendering, paused, locked;
  // 1 when the HUD took the click, 0 when it leaves it to the host.
  int consumed;
  std::vector<std::string> scripts;  // what the render-control command was answered
  bool editOpens;
};

class HudClickTest : public HudTest, public ::testing::WithParamInterface<ClickCase> {
 protected:
  RecordingCommand control{L"VaxilRenderControl"};
};

// Scripts are compared even for clicks that are not taken, so one that reached the command anyway
// would fail. The run button asks for the opposite of the present state: running sends "_Render
// _No", paused sends "_Render _Yes".
TEST_P(HudClickTest, ButtonsRunTheControlScriptsAndTheCounterOpensTheEdit) {
  const ClickCase& c = GetParam();
  owner->rendering = c.rendering, owner->paused = c.paused, owner->locked = c.locked;
  EXPECT_EQ(hud->OnMouseDown(*view, c.button, 0, c.point), c.consumed);
  EXPECT_EQ(control.runs, c.scripts);
  CWnd* focus = CWnd::GetFocus();
  // The edit is recognised as the focused child of this view's window with the control id 0x1234.
  // The null check comes first because nothing may have the focus.
  EXPECT_EQ(focus != nullptr && focus->GetParent() == UlvaneViewWindow(*view) && focus->GetDlgCtrlID() == 0x1234, c.editOpens);
}

// The bar covers y 109 to 119, but a click at 119 already falls below the buttons. x 8 is the
// first pixel of the lock button. A locked view still takes clicks on its lock button, or it could
// not be unlocked there, while its counter no longer opens the edit.
INSTANTIATE_TEST_SUITE_P(
    Points, HudClickTest,
    ::testing::Values(ClickCase{"RunButtonPauses", {3, 112}, 1, true, false, false, 1, {"_Render _No _Enter"}, false},
                      ClickCase{"RunButtonResumes", {0, 109}, 1, true, true, false, 1, {"_Render _Yes _Enter"}, false},
                      ClickCase{"LockButtonLocks", {14, 117}, 1, true, false, false, 1, {"_Locked _Yes _Enter"}, false},
                      ClickCase{"LockButtonUnlocksALockedView", {8, 112}, 1, true, false, true, 1, {"_Locked _No _Enter"}, false},
                      ClickCase{"CounterOpensTheEdit", {150, 112}, 1, true, false, false, 1, {}, true},
                      ClickCase{"LockedViewIgnoresTheCounter", {150, 112}, 1, true, false, true, 0, {}, false},
                      ClickCase{"ElsewhereGoesToTheHost", {80, 60}, 1, true, false, false, 0, {}, false},
                      ClickCase{"BelowTheButtonsGoesToTheHost", {3, 119}, 1, true, false, false, 0, {}, false},
                      ClickCase{"RightButtonGoesToTheHost", {3, 112}, 2, true, false, false, 0, {}, false},
                      ClickCase{"NotRenderingGoesToTheHost", {3, 112}, 1, false, false, false, 0, {}, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(HudTest, ClicksOnAnotherViewGoToTheHost) {
  RecordingCommand control{L"VaxilRenderControl"};
  CUlvaneView* other = NewView(160, 120);
  // The same point and button pause the render on the HUD's own view, so only the view makes the
  // difference.
  EXPECT_EQ(hud->OnMouseDown(*other, 1, 0, POINT{3, 112}), 0);
  EXPECT_TRUE(control.runs.empty());
}

// ---- the in-place edit -------------------------------------------------------

struct EditCase {
  const char* name;
  std::string typed;
  enum Ending { kEnter, kEscape, kFocusLoss } ending;
  // 256, the fixture's maximum, stands for "nothing was committed".
  int expectedMax;
};

class MaxPassEditTest : public HudTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MaxPassEditTest, CommitsOnEnterAndFocusLossAndIgnoresWhatIsOutOfRange) {
  const EditCase& c = GetParam();
  const int undoBefore = doc->UndoRecordCount();
  hud->BeginEditMaxPasses(*view);
  CWnd* edit = CWnd::GetFocus();
  ASSERT_NE(edit, nullptr);
  // Kept now because the edit object is deleted with its window; after the ending only the handle
  // may be used.
  const HWND hwnd = edit->m_hWnd;
  std::string text;
  edit->GetWindowText(text);
  EXPECT_EQ(text, "256");
  // Typing replaces the text shown: "64" gives 64, where appending would give 25664, which is out
  // of range.
  ASSERT_TRUE(ui::test::TypeText(c.typed));
  PumpMessages();
  if (c.ending == EditCase::kEnter) { ASSERT_TRUE(ui::test::PressKey(VK_RETURN)); }
  if (c.ending == EditCase::kEscape) { ASSERT_TRUE(ui::test::PressKey(VK_ESCAPE)); }
  if (c.ending == EditCase::kFocusLoss) UlvaneViewWindow(*view)->SetFocus();
  PumpMessages();

  EXPECT_FALSE(::IsWindow(hwnd));  // the edit is gone with its object
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  EXPECT_EQ(CTolvekDocument().GetMaxNumPasses(), c.expectedMax);
  const bool changed = c.expectedMax != 256;
  // A commit adds exactly one undo record; a discarded or ignored entry adds none.
  EXPECT_EQ(doc->UndoRecordCount(), undoBefore + (changed ? 1 : 0));
  if (changed) { EXPECT_EQ(doc->UndoDescription(), L"Vaxil document"); }
}

// The accepted range is 1 to 1024: both ends are committed, while 0 and 1025 leave the maximum as
// it was.
INSTANTIATE_TEST_SUITE_P(Endings, MaxPassEditTest,
                         ::testing::Values(EditCase{"EnterCommits", "64", EditCase::kEnter, 64},
                                           EditCase{"FocusLossCommits", "1024", EditCase::kFocusLoss, 1024},
                                           EditCase{"OneIsTheLeast", "1", EditCase::kEnter, 1},
                                           EditCase{"EscapeDiscards", "64", EditCase::kEscape, 256},
                                           EditCase{"ZeroIsIgnored", "0", EditCase::kEnter, 256},
                                           EditCase{"AboveTheMostIsIgnored", "1025", EditCase::kEnter, 256},
                                           EditCase{"LettersAreIgnored", "abc", EditCase::kEnter, 256}),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(HudTest, TheEditSitsOnTheCounterAndWidensToItsTextUpToTheViewsEdge) {
  hud->BeginEditMaxPasses(*view);
  CWnd* edit = CWnd::GetFocus();
  ASSERT_NE(edit, nullptr);
  RECT placed{};
  edit->GetWindowRect(&placed);
  // The edit opens in the view's bottom right corner, where the counter is drawn.
  EXPECT_EQ(placed.right, 160);
  EXPECT_EQ(placed.bottom, 120);
  EXPECT_GT(placed.right - placed.left, 0);
  // Moved away from the edge, it grows with its text, but only to the edge.
  edit->MoveWindow(100, 100, 10, 20);
  ASSERT_TRUE(ui::test::TypeText("12"));
  PumpMessages();
  RECT grown{};
  edit->GetWindowRect(&grown);
  // It was placed at 100 with a width of 10, so its right edge began at 110. Two digits must push
  // it beyond that without reaching the view's edge at 160.
  EXPECT_GT(grown.right, 110);
  EXPECT_LT(grown.right, 160);
  EXPECT_EQ(grown.left, 100);
  ASSERT_TRUE(ui::test::TypeText("3456789012345678901234567890"));
  PumpMessages();
  edit->GetWindowRect(&grown);
  // Thirty digits need more than the 60 pixels left, so the width stops at the edge while the left
  // side stays at 100.
  EXPECT_EQ(grown.right, 160);
  ASSERT_TRUE(ui::test::PressKey(VK_ESCAPE));
  PumpMessages();
}

TEST_F(HudTest, AnEditStillOpenWhenTheHUDGoesEndsWithoutAChange) {
  hud->BeginEditMaxPasses(*view);
  CWnd* edit = CWnd::GetFocus();
  ASSERT_NE(edit, nullptr);
  const HWND hwnd = edit->m_hWnd;
  // 64 would be a valid entry, so a commit on the way out would show in the maximum below.
  ASSERT_TRUE(ui::test::TypeText("64"));
  PumpMessages();
  // Destroying the HUD discards the entry, unlike losing the focus, which commits it.
  hud.reset();
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(CTolvekDocument().GetMaxNumPasses(), 256);
}

// ---- the command -------------------------------------------------------------

TEST_F(HudTest, TheCommandHidesAndShowsTheHUDOnEnterOnly) {
  CCommandVaxilOverlay command;
  EXPECT_EQ(std::wstring(command.EnglishCommandName()), L"VaxilHUD");
  // Only growth from this count matters, as setting up the view may have asked for redraws
  // already.
  const int redraws = view->RedrawRequests();
  EXPECT_TRUE(UlvaneApp().RunScript(L"_VaxilHUD _Visible _No _Enter"));
  EXPECT_FALSE(CTolvekHUD::IsVisible());
  EXPECT_GT(view->RedrawRequests(), redraws);  // the document's views draw again
  // The script gives the option but never ends the command, so it fails and the HUD stays hidden.
  EXPECT_FALSE(UlvaneApp().RunScript(L"_VaxilHUD _Visible _Yes"));  // no Enter: nothing changes
  EXPECT_FALSE(CTolvekHUD::IsVisible());
  EXPECT_TRUE(UlvaneApp().RunScript(L"_VaxilHUD _Visible _Enter"));  // the option flips
  EXPECT_TRUE(CTolvekHUD::IsVisible());
  // Enter alone keeps the present setting. The test thus ends with the HUD visible, as the
  // class-wide setting was before it.
  EXPECT_TRUE(UlvaneApp().RunScript(L"_VaxilHUD _Enter"));
  EXPECT_TRUE(CTolvekHUD::IsVisible());
}

}  // namespace
