/*
 * Drives frame buffer displays through window messages in a headless toolkit and checks what comes
 * out: menu lines, listener events, messages passed up to the parent window, bitmap bytes and
 * layout numbers. The fixture supplies the parent window and context, and a test calls
 * MakeFrameBuffer before MakeDisplay, because the display attaches only to a frame buffer that
 * already exists. The fixture deletes the display after the test body has ended, so samplers,
 * listeners and mouse handlers local to a test are unhooked first, or the display is deleted
 * within the test. Tables of cases hold the expected numbers, and steps within one table build on
 * each other.
 */
#include <Orvex/Render/AdaptiveFrameSamplerNSucceed.h>
#include <Orvex/Render/FrameBufferDisplayFloating.h>
#include <Orvex/Render/IDisplayDataServer.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <Orvex/Color.h>
#include <Orvex/MutexLock.h>

#include "DisplayFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using Orvex::Render::Testing::DisplayTest;
using Orvex::Render::Testing::RecordingListener;
typedef IQVFrameBufferAttachment Attachment;

namespace {

// One row of the factory table. Both flags false means the type number yields neither kind of
// display.
struct FactoryCase {
  const char* name;
  int type;
  bool embedded;
  bool floating;
};

// Lets a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const FactoryCase& c, std::ostream* os) { *os << c.name; }

class DisplayFactoryTest : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(DisplayFactoryTest, MakesTheDisplayOfItsType) {
  const FactoryCase& c = GetParam();
  IFrameBufferDisplay* display = CreateFrameBufferDisplay(c.type);
  // A dynamic_cast of a null pointer gives null, so rows with an unknown type need no branch of
  // their own here.
  EXPECT_EQ(dynamic_cast<IFrameBufferDisplayEmbedded*>(display) != nullptr, c.embedded);
  EXPECT_EQ(dynamic_cast<IFrameBufferDisplayFloating*>(display) != nullptr, c.floating);
  // Types 2 and -1 may give no object at all, so gamma and deletion are reached only with a
  // display in hand.
  if (display != nullptr) {
    EXPECT_EQ(display->GetGamma(), 1.0f);
    display->DeleteThis();
  }
}

INSTANTIATE_TEST_SUITE_P(Types, DisplayFactoryTest,
                         ::testing::Values(FactoryCase{"Embedded", 0, true, false}, FactoryCase{"Floating", 1, false, true},
                                           FactoryCase{"Two", 2, false, false}, FactoryCase{"Negative", -1, false, false}),
                         [](const ::testing::TestParamInfo<FactoryCase>& info) { return info.param.name; });

// Either argument being null refuses the attachment, and a refused call leaves the same display
// able to attach afterwards.
TEST_F(DisplayTest, AttachNeedsFrameBufferAndConsole) {
  MakeFrameBuffer(4, 4);
  FrameBufferDisplayEmbedded display;
  EXPECT_FALSE(display.Attach(nullptr, &m_consoles));
  EXPECT_FALSE(display.Attach(m_frameBuffer, nullptr));
  EXPECT_TRUE(display.Attach(m_frameBuffer, &m_consoles));
}

// What the popup menu offers for a frame buffer with extra attachments, a
// sampler and added items.
struct MenuCase {
  const char* name;
  // When false the display is created unattached, and extraAttachments must then be 0, since the
  // test adds them through the frame buffer pointer.
  bool frameBuffer;
  // Attachments beyond the first, at most two, because the test has just two names to give them.
  int extraAttachments;
  bool sampler;
  int addedItems;
  // The whole menu in order as MenuLines writes it, so checked marks and separators count too. The
  // attachment list appears only from the second attachment on, as a single one leaves nothing to
  // choose.
  std::vector<std::string> lines;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class DisplayMenuTest : public DisplayTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(DisplayMenuTest, OffersWhatTheDisplayCanShow) {
  const MenuCase& c = GetParam();
  if (c.frameBuffer) MakeFrameBuffer(4, 4);
  const char* const names[] = {"o_normal", "o_depth"};
  for (int i = 0; i < c.extraAttachments; ++i) {
    ASSERT_TRUE(m_frameBuffer->AddAttachment(names[i], Attachment::kFormat_RGBA, Attachment::kDataType_Float, false,
                                             Attachment::kBlendMode_0, Color4f(0, 0, 0, 0)));
  }
  MakeDisplay(4, 4);
  AdaptiveFrameSamplerNSucceed sampler;
  if (c.sampler) {
    ASSERT_TRUE(sampler.Init(m_context, 4, 4));
    m_display->SetAdaptiveFrameSampler(&sampler);
  }
  int id = 0;
  for (int i = 0; i < c.addedItems; ++i) {
    ASSERT_TRUE(m_display->AddMenuItem(("Item " + std::to_string(i)).c_str(), id));
    // The id handed back is not the menu's command number: the first item gets id 3 but stands in
    // the menu as 307, so the two differ by 304.
    EXPECT_EQ(id, 3 + i);
  }
  EXPECT_EQ(RightClickMenu(), c.lines);
  // The sampler dies with this scope while the display lives until TearDown, so the display must
  // let go of it here.
  m_display->SetAdaptiveFrameSampler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, DisplayMenuTest,
    ::testing::Values(
        MenuCase{"NoFrameBuffer", false, 0, false, 0, {"1 &Close"}},
        MenuCase{"NoFrameBufferWithItems", false, 0, false, 2, {"1 &Close", "-", "307 Item 0", "308 Item 1"}},
        MenuCase{"OneAttachment", true, 0, false, 0, {"0 End &Session"}},
        MenuCase{"TwoAttachments", true, 1, false, 0, {"0 End &Session", "-", "105 Display \"o_color\" *", "106 Display \"o_normal\""}},
        MenuCase{"ThreeAttachments",
                 true,
                 2,
                 false,
                 0,
                 {"0 End &Session", "-", "105 Display \"o_color\" *", "106 Display \"o_normal\"", "107 Display \"o_depth\""}},
        MenuCase{"Sampler",
                 true,
                 0,
                 true,
                 1,
                 {"0 End &Session", "-", "3 Display Color *", "4 Display Compare Image", "5 Display Sample Density",
                  "6 Display Tagged Pixels", "-", "307 Item 0"}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return info.param.name; });

// Runs a series of commands against one display. Choosing an image changes the checked entries
// without an event, while ending the session and added items raise an event and leave the checks
// alone.
TEST_F(DisplayTest, CommandsShowImagesAndReachTheListeners) {
  MakeFrameBuffer(4, 4);
  ASSERT_TRUE(m_frameBuffer->AddAttachment("o_normal", Attachment::kFormat_RGBA, Attachment::kDataType_Float, false,
                                           Attachment::kBlendMode_0, Color4f(0, 0, 0, 0)));
  MakeDisplay(4, 4);
  AdaptiveFrameSamplerNSucceed sampler;
  ASSERT_TRUE(sampler.Init(m_context, 4, 4));
  m_display->SetAdaptiveFrameSampler(&sampler);
  RecordingListener listener;
  m_display->AddListener(&listener);
  // Added twice on purpose: each command below is still expected to report once, and a single
  // removal at the end suffices.
  m_display->AddListener(&listener);
  int first = 0, second = 0;
  ASSERT_TRUE(m_display->AddMenuItem("First", first));
  ASSERT_TRUE(m_display->AddMenuItem("Second", second));
  // Removing the first item must not renumber the second, which keeps command 308.
  m_display->RemoveMenuItem(first);

  struct Step {
    int command;
    std::vector<std::string> events;
    std::vector<std::string> checked;  // the checked entries of the menu afterwards
  };
  const std::string color = "3 Display Color *", density = "5 Display Sample Density *";
  const std::string main = "105 Display \"o_color\" *", normal = "106 Display \"o_normal\" *";
  // Each step starts from the state the previous one left. Command 5 leaves only the density entry
  // checked, with no attachment marked, and command 3 brings back both marks. Command 308 reports
  // event 4, which is 308 - 304, the id AddMenuItem gave.
  const Step steps[] = {
      {0, {"event 2"}, {color, main}},
      {5, {}, {density}},
      {3, {}, {color, main}},
      {106, {}, {color, normal}},
      {307, {}, {color, normal}},  // the removed item
      {308, {"event 4"}, {color, normal}},
  };
  for (const Step& step : steps) {
    listener.events.clear();
    SendMessage(m_display->GetWindow(), WM_COMMAND, static_cast<WPARAM>(step.command), 0);
    EXPECT_EQ(listener.events, step.events) << step.command;
    std::vector<std::string> checked;
    // The size test comes first because a separator line is just "-": its size minus 2 would wrap
    // around and make compare throw.
    for (const std::string& line : RightClickMenu())
      if (line.size() > 2 && line.compare(line.size() - 2, 2, " *") == 0) checked.push_back(line);
    EXPECT_EQ(checked, step.checked) << step.command;
  }
  SendMessage(m_display->GetWindow(), WM_COMMAND, 1, 0);
  // Close goes to the parent, whose procedure swallows it so the window survives until TearDown.
  // Being the sole entry, it also shows that the commands and right clicks above did not leak to
  // the parent.
  EXPECT_EQ(m_parentLog.messages, std::vector<UINT>{WM_CLOSE});
  m_display->SetAdaptiveFrameSampler(nullptr);
  m_display->RemoveListener(&listener);
}

// A listener that removes itself, or another one, when notified.
class RemovingListener : public RecordingListener {
 public:
  // A null victim means the listener removes itself.
  RemovingListener(IFrameBufferDisplay* display, IDisplayNotifyCallback* victim) : m_display(display), m_victim(victim) {}
  void OnDisplayEvent(int code) override {
    // Recorded before the removal, so the event that triggers it is still counted.
    RecordingListener::OnDisplayEvent(code);
    m_display->RemoveListener(m_victim != nullptr ? m_victim : this);
  }

 private:
  IFrameBufferDisplay* m_display;
  IDisplayNotifyCallback* m_victim;
};

// Changes the listener list from inside a notification: one listener drops itself, the next drops
// one whose turn has not come.
TEST_F(DisplayTest, ListenersMayRemoveThemselvesWhileNotified) {
  MakeFrameBuffer(2, 2);
  MakeDisplay(2, 2);
  RecordingListener last;
  RemovingListener self(m_display, nullptr), other(m_display, &last);
  for (IDisplayNotifyCallback* listener : {static_cast<IDisplayNotifyCallback*>(&self), static_cast<IDisplayNotifyCallback*>(&other),
                                           static_cast<IDisplayNotifyCallback*>(&last)})
    m_display->AddListener(listener);
  SendMessage(m_display->GetWindow(), WM_COMMAND, 0, 0);
  EXPECT_EQ(self.events, std::vector<std::string>{"event 2"});
  EXPECT_EQ(other.events, std::vector<std::string>{"event 2"});
  EXPECT_TRUE(last.events.empty()) << "removed before its turn";
  SendMessage(m_display->GetWindow(), WM_COMMAND, 0, 0);
  EXPECT_EQ(self.events.size(), 1u);
  // The second command makes this listener remove the last one again, so removing an absent
  // listener must be harmless.
  EXPECT_EQ(other.events.size(), 2u);

  // Deleted here and not in TearDown, because one listener is still registered and would be
  // notified after its own scope had ended. It also calls RemoveListener while the display is
  // being destroyed.
  m_display->DeleteThis();
  // Keeps TearDown from deleting the display a second time.
  m_display = nullptr;
  EXPECT_EQ(other.events, (std::vector<std::string>{"event 2", "event 2", "event 1", "event 0", "destroyed"}));
}

TEST_F(DisplayTest, BitmapHoldsTheServersBgrRowsBottomUp) {
  MakeFrameBuffer(3, 2);
  auto* pixels = reinterpret_cast<Color4fSSE*>(m_frameBuffer->GetAttachment(0)->GetClientBuffer());
  // Red rises as blue falls, so swapped channels show up in the byte comparison.
  for (int i = 0; i < 6; ++i) pixels[i] = Color4fSSE(0.1f * i, 0.5f, 1.0f - 0.1f * i, 1.0f);
  // Pure red in the first pixel gives the last check a colour that reveals both the channel order
  // and the row flip.
  pixels[0] = Color4fSSE(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(m_frameBuffer->GetDisplayDataServer()->NormalizeByAlpha());
  MakeDisplay(3, 2);
  m_display->Update();
  // Two rows of 12 bytes: 3 pixels of 3 bytes make 9, rounded up to a multiple of 4.
  std::vector<uint8_t> expected(12 * 2, 0);
  ASSERT_TRUE(m_frameBuffer->GetDisplayDataServer()->GetBytes(nullptr, 1.0f, expected.data(),
                                                                 IDisplayDataServer::kByteFormat_BGR, 4));
  // Held to the end of the test, since the bitmap and its bits are read down to the last line.
  Orvex::MutexLock lock(m_display->GetBitmapLock());
  const DibBitmap* bitmap = m_display->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_FALSE(bitmap->TopDown());
  EXPECT_EQ(bitmap->BitCount(), 24);
  EXPECT_EQ(bitmap->Stride(), 12) << "9 bytes padded to 4";
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(std::memcmp(bitmap->Bits() + row * 12, expected.data() + row * 12, 9), 0) << row;
  // Row 0 of the frame buffer is the bottom row of the picture.
  EXPECT_EQ(bitmap->GetPixel(0, 1), 0xFF0000u);
}

TEST_F(DisplayTest, ZoomStopsAtItsLimitsAndPointMappingsRoundTrip) {
  MakeFrameBuffer(8, 8);
  MakeDisplay(8, 8);
  int point[2] = {0, 0};
  // A negative step enlarges. Thirty calls overshoot on purpose; the way back from 16 to -8 needs
  // only 24.
  for (int i = 0; i < 30; ++i) m_display->Zoom(-1, point);
  EXPECT_EQ(m_display->GetZoom(), 16);
  for (int i = 0; i < 30; ++i) m_display->Zoom(1, point);
  EXPECT_EQ(m_display->GetZoom(), -8);

  // The image point, and where it lands in the window's client area
  // before the centring offset; the child's client origin is (105, 55).
  struct Mapping {
    int zoom;
    int image[2];
    int scaled[2];
  };
  // The scale is 2 to the power of the zoom: at 2, (3, 5) becomes (12, 20); at -2, (8, 4) becomes
  // (2, 1). The last point has multiples of 4, so the division loses nothing and the way back is
  // exact.
  const Mapping mappings[] = {{2, {3, 5}, {12, 20}}, {0, {3, 5}, {3, 5}}, {-2, {8, 4}, {2, 1}}};
  for (const Mapping& m : mappings) {
    while (m_display->GetZoom() < m.zoom) m_display->Zoom(-1, point);
    while (m_display->GetZoom() > m.zoom) m_display->Zoom(1, point);
    const POINT offset = m_display->GetImageOffset();
    int screen[2], image[2];
    m_display->ImageToScreen(screen, m.image);
    EXPECT_EQ(screen[0], 105 + offset.x + m.scaled[0]) << "zoom " << m.zoom;
    EXPECT_EQ(screen[1], 55 + offset.y + m.scaled[1]) << "zoom " << m.zoom;
    m_display->ScreenToImage(image, screen);
    EXPECT_EQ(image[0], m.image[0]) << "zoom " << m.zoom;
    EXPECT_EQ(image[1], m.image[1]) << "zoom " << m.zoom;
  }
}

// Handles left-button presses only.
class LeftButtonHandler : public IDisplayMouseHandler {
 public:
  bool HandleMouse(HWND, int event, const int point[2]) override {
    events.push_back(std::to_string(event) + "@" + std::to_string(point[0]) + "," + std::to_string(point[1]));
    // True means handled, which stops the message from going any further.
    return event == kLeftDown;
  }
  std::vector<std::string> events;
};

TEST_F(DisplayTest, MouseGoesToTheHandlerThenToThePopupOrTheParent) {
  MakeFrameBuffer(4, 4);
  MakeDisplay(4, 4);
  LeftButtonHandler handler;
  EXPECT_EQ(m_display->SetMouseHandler(&handler), nullptr);
  // Packs x into the low word and y into the high one. The negative x checks sign extension: read
  // as unsigned, -3 would come out as 65533.
  const LPARAM at = static_cast<LPARAM>(MAKEWPARAM(static_cast<WORD>(-3), 7));
  for (UINT message : {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_RBUTTONDOWN}) SendMessage(m_display->GetWindow(), message, 0, at);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"1@-3,7", "5@-3,7", "2@-3,7"}));
  // The left press was handled and the right one opened the popup, so only the move reached the
  // parent.
  EXPECT_EQ(m_parentLog.messages, std::vector<UINT>{WM_MOUSEMOVE});
  EXPECT_NE(m_display->GetPopupMenu(), nullptr);

  m_display->DisablePopupMenu();
  // Returns the handler being replaced. With neither handler nor popup left, the right press below
  // falls through to the parent.
  EXPECT_EQ(m_display->SetMouseHandler(nullptr), &handler);
  SendMessage(m_display->GetWindow(), WM_RBUTTONDOWN, 0, at);
  EXPECT_EQ(m_parentLog.messages, (std::vector<UINT>{WM_MOUSEMOVE, WM_RBUTTONDOWN}));
}

TEST_F(DisplayTest, ScrollBarsMoveThePicture) {
  MakeFrameBuffer(64, 32);
  MakeDisplay(64, 32);
  // The numbers below assume a 400 x 300 view, not the 64 x 32 given at creation.
  m_display->ParentResized();
  int point[2] = {105, 55};
  for (int i = 0; i < 3; ++i) m_display->Zoom(-1, point);
  ASSERT_EQ(m_display->GetZoom(), 3);  // 512 x 256 in a 400 x 300 view
  const HWND window = m_display->GetWindow();
  const auto style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
  EXPECT_NE(style & WS_HSCROLL, 0u);
  EXPECT_EQ(style & WS_VSCROLL, 0u);
  // 512 - 400 leaves 112 to scroll across. The height of 256 fits into 300, so there is no
  // vertical range, and the spare 44 is split into 22 above and below.
  EXPECT_EQ(m_display->GetScrollRange().x, 112);
  EXPECT_EQ(m_display->GetScrollRange().y, 0);
  EXPECT_EQ(m_display->GetImageOffset().y, 22) << "the lower picture is centred";

  struct Scroll {
    UINT message;
    UINT request;
    int position;
    int scrollX;
    int sourceLeft;
  };
  // Positions carry over from row to row, so the first request puts the picture at a known 0. A
  // line is 16 window pixels, or 2 image pixels at scale 8. A thumb at 41 gives 41 / 8 = 5 rounded
  // down, and 500 is held to the range of 112, which gives 14.
  const Scroll scrolls[] = {
      {WM_HSCROLL, SB_TOP, 0, 0, 0},          {WM_HSCROLL, SB_LINEDOWN, 0, 16, 2},
      {WM_HSCROLL, SB_LINEUP, 0, 0, 0},       {WM_HSCROLL, SB_LINEUP, 0, 0, 0},
      {WM_HSCROLL, SB_THUMBTRACK, 41, 41, 5}, {WM_HSCROLL, SB_THUMBPOSITION, 500, 112, 14},
      {WM_HSCROLL, SB_PAGEUP, 0, 0, 0},       {WM_VSCROLL, SB_LINEDOWN, 0, 0, 0},
  };
  for (const Scroll& s : scrolls) {
    // The request travels in the low word and the thumb position in the high one.
    SendMessage(window, s.message, MAKEWPARAM(static_cast<WORD>(s.request), static_cast<WORD>(s.position)), 0);
    EXPECT_EQ(m_display->GetScrollPosition().x, s.scrollX) << s.request << " " << s.position;
    EXPECT_EQ(m_display->GetScrollPosition().y, 0);
    const FrameBufferDisplayEmbedded::PaintLayout layout = m_display->GetPaintLayout();
    EXPECT_EQ(layout.image.left, 0);
    EXPECT_EQ(layout.image.top, 22);
    EXPECT_EQ(layout.image.right, 400);
    EXPECT_EQ(layout.image.bottom, 278);
    EXPECT_EQ(layout.source.left, s.sourceLeft);
    // The view shows 400 / 8 = 50 image columns, so the farthest scroll ends exactly at 14 + 50 =
    // 64.
    EXPECT_EQ(layout.source.right, std::min(64, s.sourceLeft + 50)) << "clamped to the picture";
    EXPECT_EQ(layout.source.bottom, 32);
  }
}

}  // namespace
