/*
 * Checks conversion between client and screen points through three nested windows, and the status
 * bar's handling of parts and texts. The fixture builds a top-level window, a child and a
 * grandchild at known offsets, so the expected points are plain sums of their corners. The status
 * bar is created as another child of the same top window and is driven only through messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ui/StatusBar.h>
#include <ui/TestControl.h>
#include <ui/Window.h>

namespace {

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class PointAndStatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::test::Reset();
    WNDCLASS info{};
    info.lpfnWndProc = PlainProc;
    info.lpszClassName = "PointTestWindow";
    RegisterClass(&info);
    m_top = CreateWindowEx(0, "PointTestWindow", "", WS_OVERLAPPEDWINDOW, 100, 50, 300, 200, nullptr, nullptr, nullptr,
                           nullptr);
    m_child = CreateWindowEx(0, "PointTestWindow", "", WS_CHILD, 10, 20, 50, 50, m_top, nullptr, nullptr, nullptr);
    m_grandChild = CreateWindowEx(0, "PointTestWindow", "", WS_CHILD, 1, 2, 5, 5, m_child, nullptr, nullptr, nullptr);
  }
  // Destroying the top window also destroys its children, so they need no cleanup of their own.
  void TearDown() override { DestroyWindow(m_top); }

  HWND m_top = nullptr;
  HWND m_child = nullptr;
  HWND m_grandChild = nullptr;
};

TEST_F(PointAndStatusBarTest, ClientPointsMoveByTheCornersUpToTheTopLevelWindow) {
  struct Case {
    HWND window;
    POINT client;
    POINT screen;
  };
  // Screen points add the corners of all enclosing windows. The child gives 100 + 10 + 3 = 113 and
  // 50 + 20 + 4 = 74; the grandchild gives 100 + 10 + 1 - 3 = 108 and 50 + 20 + 2 + 0 = 72. The
  // frame adds no offset, and negative client points are allowed.
  const Case cases[] = {{m_top, {3, 4}, {103, 54}}, {m_child, {3, 4}, {113, 74}}, {m_grandChild, {-3, 0}, {108, 72}}};
  for (const Case& c : cases) {
    POINT point = c.client;
    ASSERT_TRUE(ClientToScreen(c.window, &point));
    EXPECT_EQ(point.x, c.screen.x);
    EXPECT_EQ(point.y, c.screen.y);
    // Converting back must restore the starting point exactly.
    ASSERT_TRUE(ScreenToClient(c.window, &point));
    EXPECT_EQ(point.x, c.client.x);
    EXPECT_EQ(point.y, c.client.y);
  }
  HWND dead = m_grandChild;
  DestroyWindow(dead);
  POINT point = {0, 0};
  EXPECT_FALSE(ClientToScreen(dead, &point));
  EXPECT_FALSE(ScreenToClient(m_top, nullptr));
}

TEST_F(PointAndStatusBarTest, StatusBarKeepsPartsAndTexts) {
  InitCommonControls();
  HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | SBARS_SIZEGRIP, 0, 180, 300, kStatusBarHeight, m_top,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(bar, nullptr);
  std::vector<int> edges(4, 0);
  // SB_GETPARTS returns the number of parts, and a new bar has one.
  EXPECT_EQ(SendMessage(bar, SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data())), 1);
  // Right edges of the parts; -1 extends the last one to the end of the bar.
  const int set[3] = {10, 20, -1};
  EXPECT_TRUE(SendMessage(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(set)));
  EXPECT_FALSE(SendMessage(bar, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(set)));
  EXPECT_EQ(SendMessage(bar, SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data())), 3);
  // The refused request for zero parts changed nothing. Only three edges are written, so the
  // fourth element keeps its 0.
  EXPECT_EQ(edges, (std::vector<int>{10, 20, -1, 0}));
  // The part index and the drawing style share one argument; the text goes to part 2, the last of
  // three.
  EXPECT_TRUE(SendMessage(bar, SB_SETTEXT, 2 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("done")));
  EXPECT_FALSE(SendMessage(bar, SB_SETTEXT, 3, reinterpret_cast<LPARAM>("past the parts")));
  // The answer is the bare text length, without the style that was set along with it.
  EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTH, 2, 0), 4);
  char text[8] = {};
  EXPECT_EQ(SendMessage(bar, SB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 4);
  EXPECT_EQ(std::string(text), "done");
  // Part 1 exists but was given no text, so its length is 0.
  EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTH, 1, 0), 0);
}

}  // namespace
