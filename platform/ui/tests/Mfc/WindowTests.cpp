/*
 * Exercises the window wrapper classes through an edit control that deletes itself, and checks how
 * window handles map to wrapper objects. The edit and its host append their steps to the shared
 * g_log, and the tests compare that list with an expected order, so it is cleared before each edit
 * is made. Keys pass through PreTranslateMessage before they reach the edit's handlers, and the
 * tests pump messages before they look at the result. Once the edit's window is gone its object is
 * gone too, so later checks rely on a saved handle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <ui/AfxWnd.h>
#include <ui/Keyboard.h>
#include <ui/System.h>
#include <ui/TestControl.h>

namespace {

std::vector<std::string> g_log;

// An in-place edit: it takes its parent's font, selects its text and keeps
// the host's accelerators from seeing its keys; Escape discards, Enter and
// focus loss commit, and it deletes itself when its window goes.
class InPlaceEdit : public CEdit {
 public:
  explicit InPlaceEdit(std::string initial) : m_initial(std::move(initial)) {}
  ~InPlaceEdit() override { g_log.push_back("deleted"); }

  BOOL PreTranslateMessage(MSG* msg) override {
    // Enter, Escape, Delete, Backspace and any key pressed with Control are dispatched right here
    // and reported as handled, so the caller does not dispatch them a second time.
    // TranslateMessage has to run as well, because it produces the WM_CHAR that OnChar acts on.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_DELETE || msg->wParam == VK_BACK ||
         GetKeyState(VK_CONTROL) != 0)) {
      g_log.push_back("pretranslate " + std::to_string(msg->wParam));
      ::TranslateMessage(msg);
      ::DispatchMessage(msg);
      return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
  }

 protected:
  int OnCreate(CREATESTRUCT* create) {
    if (CEdit::OnCreate(create) == -1) return -1;
    // Needs a parent that already has its font, which is why the fixture sets the host's font
    // before any edit is created.
    SetFont(GetParent()->GetFont());
    SetWindowText(m_initial.c_str());
    SetFocus();
    // Selecting everything lets the first typed character replace the initial text: "256" followed
    // by typing 64 leaves "64", not "25664".
    SetSel(0, -1);
    g_log.push_back("create");
    return 0;
  }
  void OnChar(UINT character, UINT repeat, UINT flags) {
    g_log.push_back("char " + std::to_string(character));
    if (character == VK_ESCAPE) {
      // Must be set before the focus moves. SetFocus runs OnKillFocus, DestroyWindow and
      // OnNcDestroy before it returns, and OnNcDestroy reads this flag. The object is deleted by
      // then, so nothing after the call may touch a member.
      m_cancelled = true;
      GetParent()->SetFocus();
    } else if (character == VK_RETURN) {
      GetParent()->SetFocus();
    } else {
      CEdit::OnChar(character, repeat, flags);
    }
  }
  void OnKillFocus(CWnd* newFocus) {
    // The base class notifies the parent, so the host's line comes before "killfocus" in the log.
    CEdit::OnKillFocus(newFocus);
    g_log.push_back("killfocus");
    DestroyWindow();
  }
  void OnNcDestroy() {
    std::string text;
    GetWindowText(text);
    // Text equal to the initial value counts as no change and logs the same plain "ncdestroy" as a
    // cancel.
    g_log.push_back(m_cancelled || text == m_initial ? "ncdestroy" : "ncdestroy commit " + text);
    CEdit::OnNcDestroy();
    // Must stay the last statement, and requires that the object was made with new.
    delete this;
  }
  DECLARE_MESSAGE_MAP()

 private:
  std::string m_initial;
  bool m_cancelled = false;
};

BEGIN_MESSAGE_MAP(InPlaceEdit, CEdit)
ON_WM_CREATE()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

// A parent that answers WM_HELP and notes its edit notices.
class Host : public CWnd {
 public:
  BOOL OnHelpInfo(void*) { return TRUE; }
  void OnEditLostFocus() { g_log.push_back("parent: edit lost focus"); }

 protected:
  DECLARE_MESSAGE_MAP()
};

// The id 4660 must match the one the tests pass to Create, or the host would not log the lost
// focus.
BEGIN_MESSAGE_MAP(Host, CWnd)
ON_WM_HELPINFO()
ON_EN_KILLFOCUS(4660, OnEditLostFocus)
END_MESSAGE_MAP()

struct EndingCase {
  const char* name;
  void (*end)(CWnd& host, HWND edit);
  // Log lines expected after the shared start of "create", "char 54" and "char 52".
  std::vector<std::string> tail;
};

class InPlaceEditTest : public ::testing::TestWithParam<EndingCase> {
 protected:
  void SetUp() override {
    ui::test::Reset();
    g_log.clear();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "view", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, 0));
    host.SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  void TearDown() override { ui::test::Reset(); }
  Host host;
};

TEST_P(InPlaceEditTest, TypingAndTheEndingKeyReachTheHandlersInOrderAndTheEditDeletesItself) {
  auto* edit = new InPlaceEdit("256");
  const RECT rect = {300, 280, 340, 300};
  ASSERT_TRUE(edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, &host, 4660));
  // Kept because edit dangles once the ending has run; the handle can still be tested.
  const HWND hwnd = edit->m_hWnd;
  EXPECT_EQ(CWnd::FromHandle(hwnd), edit);
  EXPECT_EQ(::GetFocus(), hwnd);
  EXPECT_EQ(edit->GetFont(), host.GetFont());
  int start = -1, end = -1;
  edit->GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(ui::test::CaretScrolls(hwnd), 1);

  ASSERT_TRUE(ui::test::TypeText("64"));
  PumpMessages();
  EXPECT_EQ(::GetWindowText(hwnd), "64");
  GetParam().end(host, hwnd);
  PumpMessages();

  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  // 54 and 52 are the character codes of '6' and '4'. Plain digits are not intercepted, so they
  // leave no "pretranslate" line.
  std::vector<std::string> expected = {"create", "char 54", "char 52"};
  expected.insert(expected.end(), GetParam().tail.begin(), GetParam().tail.end());
  EXPECT_EQ(g_log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, InPlaceEditTest,
    ::testing::Values(
        EndingCase{"Enter", [](CWnd&, HWND) { ui::test::PressKey(VK_RETURN); },
                   {"pretranslate 13", "char 13", "parent: edit lost focus", "killfocus", "ncdestroy commit 64", "deleted"}},
        EndingCase{"Escape", [](CWnd&, HWND) { ui::test::PressKey(VK_ESCAPE); },
                   {"pretranslate 27", "char 27", "parent: edit lost focus", "killfocus", "ncdestroy", "deleted"}},
        EndingCase{"FocusLoss", [](CWnd& host, HWND) { host.SetFocus(); },
                   {"parent: edit lost focus", "killfocus", "ncdestroy commit 64", "deleted"}},
        EndingCase{"DestroyedWhileFocused", [](CWnd&, HWND edit) { ::DestroyWindow(edit); },
                   {"parent: edit lost focus", "killfocus", "ncdestroy commit 64", "deleted"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowTest, BackspaceEditsAndOtherKeysPassWithoutTheHostSeeingThem) {
  ui::test::Reset();
  g_log.clear();
  Host host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "view", 0, 0, 0, 100, 100, nullptr, 0));
  auto* edit = new InPlaceEdit("12");
  ASSERT_TRUE(edit->Create(WS_CHILD, RECT{0, 0, 40, 20}, &host, 4660));
  ::SendMessage(edit->m_hWnd, EM_SETSEL, 2, 2);
  // The caret was collapsed to position 2 just above, undoing the select-all from OnCreate.
  // Backspace therefore removes only the '2', and the unshifted A key then gives "1a".
  ui::test::PressKey(VK_BACK);
  ui::test::PressKey('A');
  PumpMessages();
  EXPECT_EQ(::GetWindowText(edit->m_hWnd), "1a");
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "pretranslate 8"), 1);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "pretranslate 65"), 0);
  EXPECT_EQ(host.SendMessage(WM_HELP), TRUE);
  host.DestroyWindow();  // destroys the focused edit with it
  EXPECT_EQ(g_log.back(), "deleted");
  ui::test::Reset();
}

TEST(WindowTest, FromHandleGivesTheAttachedObjectOrOneTemporaryObjectPerWindow) {
  ui::test::Reset();
  HWND plain = CreateWindowEx(0, "STATIC", "plain", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd* first = CWnd::FromHandle(plain);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_hWnd, plain);
  EXPECT_EQ(CWnd::FromHandle(plain), first);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  {
    CStatic attached;
    ASSERT_TRUE(attached.Attach(plain));
    // A window that already has a permanent object refuses a second one.
    EXPECT_FALSE(CStatic().Attach(plain));
    EXPECT_EQ(CWnd::FromHandle(plain), &attached);
    // Detaching first is what lets the window outlive the wrapper.
    EXPECT_EQ(attached.Detach(), plain);
  }
  EXPECT_TRUE(::IsWindow(plain));
  {
    CStatic owner;
    ASSERT_TRUE(owner.SubclassWindow(plain));
  }
  // An object that goes while its window lives takes the window with it.
  EXPECT_FALSE(::IsWindow(plain));
  EXPECT_EQ(CWnd::FromHandle(plain), nullptr);
}

}  // namespace
