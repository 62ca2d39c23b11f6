/*
 * Covers the toolkit's models that stand behind its controls: menus, rich text, dialogs, message
 * boxes, file dialogs, the clipboard, bitmaps and text metrics. Hooks and drivers supply the
 * answers a user would give, and recorders keep what was shown so that a test can inspect it
 * afterwards. The fixture resets the toolkit before each test, since hooks, injected failures and
 * recordings live in shared state. Several tests first check the answer without a hook and then
 * install one, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <ui/Ui.h>
#include <ui/TestControl.h>

namespace {

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::test::Reset(); }
};

TEST_F(ModelTest, RadioChecksMoveAndPlainChecksToggle) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU levels = CreatePopupMenu();
  for (UINT id = 100; id <= 103; ++id) AppendMenu(levels, MF_STRING, id, "level");
  AppendMenu(file, MF_STRING, 10, "Save");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(levels), "Levels");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");

  EXPECT_EQ(GetSubMenu(file, 2), levels);
  // Position 1 is the separator, which has no command id to return.
  EXPECT_EQ(GetMenuItemID(file, 1), kMenuItemNotFound);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);

  EXPECT_TRUE(CheckMenuRadioItem(levels, 100, 103, 101, MF_BYCOMMAND));
  EXPECT_TRUE(CheckMenuRadioItem(bar, 100, 103, 103, MF_BYCOMMAND));  // found through sub-menus
  for (UINT id = 100; id <= 103; ++id) {
    // Checking 103 must have cleared 101, so exactly one item of the range is checked.
    EXPECT_EQ((GetMenuState(levels, id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == 103) << id;
    // The radio mark applies to the whole range, checked or not.
    EXPECT_TRUE(IsMenuItemRadio(levels, id, MF_BYCOMMAND));
  }
  // The item to check, 104, lies outside the range 100 to 103, so the call is refused.
  EXPECT_FALSE(CheckMenuRadioItem(levels, 100, 103, 104, MF_BYCOMMAND));

  // The return value is the previous state, not the new one, so checking an unchecked item yields
  // MF_UNCHECKED.
  EXPECT_EQ(CheckMenuItem(bar, 10, MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 10, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 999, MF_CHECKED), kMenuItemNotFound);
  // Destroying the bar also destroys the popups nested below it, two levels down for levels.
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(levels));
}

TEST_F(ModelTest, RichTextInsertionKeepsOrFollowsTheSelection) {
  RichText text;
  text.SetInsertionFormat({RGB(200, 0, 0), true});
  text.ReplaceSelection("first\n");
  text.SetInsertionFormat({RGB(0, 0, 0), false});
  text.ReplaceSelection("second\n");
  EXPECT_EQ(text.PlainText(), "first\nsecond\n");
  // Each insertion took the format set just before it, which gives one run per format.
  ASSERT_EQ(text.Runs().size(), 2u);
  EXPECT_TRUE(text.FormatAt(0).bold);
  // "first\n" fills positions 0 to 5, so position 6 is the 's' of "second".
  EXPECT_EQ(text.FormatAt(6), (CharacterFormat{RGB(0, 0, 0), false}));

  // Insert at the end while a selection sits in the middle, then restore it.
  text.SetSelection(2, 4);
  int32_t start, end;
  text.GetSelection(&start, &end);
  // The pair -1, -1 puts the caret at the end of the text, so the insertion appends and leaves the
  // selected characters alone.
  text.SetSelection(-1, -1);
  text.ReplaceSelection("third\n");
  text.SetSelection(start, end);
  // Positions 2 to 4 of "first" are still "rs", because text added at the end does not shift
  // earlier positions.
  EXPECT_EQ(text.SelectedText(), "rs");

  // Replacing a selection puts the caret after the new text.
  text.SetSelection(0, 5);
  text.ReplaceSelection("1st");
  text.GetSelection(&start, &end);
  // Five characters were replaced by three, so the caret lands at 3, just before the newline that
  // was kept.
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(text.PlainText(), "1st\nsecond\nthird\n");
  // Lines count from 0, and three newlines come before the end of the text.
  EXPECT_EQ(text.LineOf(text.Length()), 3);
}

TEST_F(ModelTest, RichEditControlOperatesItsModelThroughMessages) {
  // Loaded before the rich edit window is created and released at the end of the test.
  HMODULE library = LoadControlLibrary("riched32.dll");
  ASSERT_NE(library, nullptr);
  HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, kRichEditClass, "", WS_CHILD | ES_READONLY, 0, 0, 100,
                             32, GetDesktopWindow(), nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  CHARFORMAT format = {sizeof(CHARFORMAT), CFM_COLOR | CFM_BOLD, CFE_BOLD, 0, RGB(1, 2, 3)};
  // Nothing is selected yet, so the format applies to the text inserted next, as the check at
  // position 0 confirms.
  SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  for (const char* line : {"a\n", "b\n", "c\n", "d\n"})
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line));
  // Four insertions of two characters each. They succeed although the control is read-only,
  // whereas WM_CLEAR below does not.
  EXPECT_EQ(SendMessage(edit, EM_GETTEXTLENGTHEX, 0, 0), 8);
  EXPECT_EQ(GetRichText(edit)->FormatAt(0), (CharacterFormat{RGB(1, 2, 3), true}));
  SendMessage(edit, EM_SCROLLCARET, 0, 0);
  POINT scroll;
  SendMessage(edit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  EXPECT_EQ(scroll.y, 3 * kRichEditLineHeight);  // two lines visible, caret on line 4

  // Clearing respects read-only.
  SendMessage(edit, EM_SETSEL, 0, -1);
  SendMessage(edit, WM_CLEAR, 0, 0);
  // The whole text was selected, so an unchanged length shows that the clear was refused and not
  // merely empty.
  EXPECT_EQ(GetRichText(edit)->Length(), 8);
  SendMessage(edit, EM_SETREADONLY, FALSE, 0);
  SendMessage(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(GetRichText(edit)->Length(), 0);

  EXPECT_EQ(LoadControlLibrary("nothere.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  ui::test::FailNext(ui::test::Operation::kLoadControlLibrary);
  EXPECT_EQ(LoadControlLibrary("RICHED32.DLL"), nullptr);
  // The library was loaded successfully once, so one release succeeds and the next has nothing
  // left to free.
  EXPECT_TRUE(FreeControlLibrary(library));
  EXPECT_FALSE(FreeControlLibrary(library));
}

// A dialog procedure that answers the pressed button's id.
INT_PTR AnswerButtonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is the last argument of DialogBoxIndirectParam, here the body text for edit control 10.
  if (message == WM_INITDIALOG) {
    SetDlgItemText(dialog, 10, reinterpret_cast<const char*>(lParam));
    return TRUE;
  }
  // Control 10 is the edit, whose notices also arrive as WM_COMMAND and must not close the dialog.
  if (message == WM_COMMAND && LOWORD(wParam) != 10) {
    // Cancel is mapped to 99 so that a test can tell this procedure's answer from a bare IDCANCEL.
    EndDialog(dialog, LOWORD(wParam) == IDCANCEL ? 99 : LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// No control here has the id IDCANCEL, so a cancel answer can come only from closing the dialog.
// "Later" is disabled so that a press on it can be shown to fail.
const DialogTemplate kQuestion = {
    500, "Question", DS_MODALFRAME, 0, "Shell", 8, 0, 0, 100, 60,
    {{10, ControlKind::kEdit, "", 5, 5, 90, 20, ES_READONLY},
     {IDOK, ControlKind::kDefaultButton, "OK", 5, 40, 40, 14, 0},
     {30, ControlKind::kButton, "Later", 50, 40, 40, 14, WS_DISABLED}}};

TEST_F(ModelTest, DialogsAnswerThePressedButtonOrCancelWithoutADriver) {
  const char* body = "body text";
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kQuestion, nullptr, AnswerButtonProc,
                                   reinterpret_cast<LPARAM>(body)),
            99);  // no driver: closed at once, WM_CLOSE -> IDCANCEL

  std::string seen;
  // The driver runs while the dialog is open and after WM_INITDIALOG, which is why it can already
  // read the body text.
  ui::test::SetDialogDriver([&](HWND dialog) {
    seen = GetDlgItemText(dialog, 10);
    EXPECT_FALSE(ui::test::PressButton(dialog, 30));  // disabled
    EXPECT_TRUE(ui::test::PressButton(dialog, IDOK));
  });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kQuestion, nullptr, AnswerButtonProc,
                                   reinterpret_cast<LPARAM>(body)),
            IDOK);
  EXPECT_EQ(seen, body);

  ui::test::SetDialogDriver([](HWND) {});  // a driver that gives up also cancels
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kQuestion, nullptr, AnswerButtonProc,
                                   reinterpret_cast<LPARAM>(body)),
            99);
  auto dialogs = ui::test::Dialogs();
  // Every dialog is recorded, including the two that were cancelled; index 1 is the one where OK
  // was pressed.
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[1].resourceId, 500);
  EXPECT_EQ(dialogs[1].caption, "Question");
  // The caption stands in brackets, followed by one line per control in template order, the
  // disabled button included.
  EXPECT_EQ(dialogs[1].text, "[Question]\nbody text\nOK\nLater\n");
  EXPECT_EQ(dialogs[1].result, IDOK);
}

TEST_F(ModelTest, RecordersCaptureMessageBoxesFileDialogsAndClipboard) {
  EXPECT_EQ(MessageBox(nullptr, "text %s", "caption", MB_OK), IDOK);
  // Without a hook a yes/no box answers No, so code under test takes the refusing branch by
  // default.
  EXPECT_EQ(MessageBox(nullptr, "really?", "caption", MB_YESNO), IDNO);
  ui::test::SetMessageBoxHook([](const ui::test::RecordedMessageBox&) { return IDYES; });
  EXPECT_EQ(MessageBox(nullptr, "really?", "caption", MB_YESNO), IDYES);
  auto boxes = ui::test::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  // The text is kept as passed; a percent sign is not treated as a format.
  EXPECT_EQ(boxes[0].text, "text %s");
  EXPECT_EQ(boxes[0].caption, "caption");

  FileDialogRequest request;
  request.title = "Save";
  // "/tmp/x.txt" has 10 characters and fits, while the 27-character path used further down does
  // not.
  request.maxFileName = 16;
  // Without a hook the dialog counts as cancelled: it returns false and leaves the extended error
  // at 0, unlike the failure for a long name.
  EXPECT_FALSE(GetSaveFileName(&request));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  ui::test::SetFileDialogHook([](FileDialogRequest& r) {
    r.fileName = "/tmp/x.txt";
    return true;
  });
  EXPECT_TRUE(GetSaveFileName(&request));
  EXPECT_EQ(request.fileName, "/tmp/x.txt");
  // Returning true is not enough, because the length limit is checked after the hook has run.
  ui::test::SetFileDialogHook([](FileDialogRequest& r) {
    r.fileName = "/a/path/longer/than/sixteen";
    return true;
  });
  EXPECT_FALSE(GetOpenFileName(&request));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  auto files = ui::test::FileDialogs();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(files[0].save);
  EXPECT_FALSE(files[2].save);
  EXPECT_EQ(files[0].request.title, "Save");

  // The zero in the middle shows that the clipboard keeps data by size and does not stop at a
  // terminator.
  const char bytes[] = {'a', 0, 'b'};
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(SetClipboardData(CF_HDROP, bytes, sizeof bytes));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardBytes(CF_HDROP), std::string(bytes, sizeof bytes));
  EXPECT_FALSE(SetClipboardData(CF_TEXT, "x", 2));  // not open
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

  // opens tells whether the clipboard is open after the failing sequence. If OpenClipboard itself
  // fails, the && chain stops there and CloseClipboard must fail too. In the other two cases it
  // was opened, so closing succeeds and leaves it closed for the next case.
  struct Case { ui::test::Operation operation; bool opens; };
  for (Case c : {Case{ui::test::Operation::kOpenClipboard, false}, Case{ui::test::Operation::kEmptyClipboard, true},
                 Case{ui::test::Operation::kSetClipboardData, true}}) {
    ui::test::FailNext(c.operation);
    bool ok = OpenClipboard(nullptr) && EmptyClipboard() && SetClipboardData(CF_TEXT, "y", 2);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CloseClipboard() != FALSE, c.opens);
  }
}

TEST_F(ModelTest, BitmapsFollowTheStrideAndOrientationRules) {
  struct Case { int32_t width, height; uint16_t bits; int stride; bool valid, topDown; };
  // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits need 9 bytes and take 12, and 5
  // need 15 and take 16. A negative height means top-down. A zero width and a depth of 16 bits are
  // rejected.
  const Case cases[] = {
      {3, 2, 32, 12, true, false}, {3, -2, 32, 12, true, true}, {3, 2, 24, 12, true, false},
      {5, 1, 24, 16, true, false}, {0, 2, 32, 0, false, false}, {2, 2, 16, 0, false, false},
  };
  for (const Case& c : cases) {
    DibBitmap bitmap({c.width, c.height, c.bits});
    EXPECT_EQ(bitmap.IsValid(), c.valid) << c.width << "x" << c.height << "@" << c.bits;
    if (!c.valid) continue;
    EXPECT_EQ(bitmap.Stride(), c.stride);
    EXPECT_EQ(bitmap.TopDown(), c.topDown);
    // The height may be negative, so its absolute value gives the number of rows.
    EXPECT_EQ(bitmap.SizeBytes(), static_cast<size_t>(c.stride * std::abs(c.height)));
  }
  // The top-left pixel sits at the start of memory only when top-down.
  DibBitmap bottomUp({2, 2, 32});
  DibBitmap topDown({2, -2, 32});
  bottomUp.SetPixel(0, 0, 0x11223344);
  topDown.SetPixel(0, 0, 0x11223344);
  // Two pixels of 4 bytes make a row of 8. The top row of a bottom-up bitmap is stored second and
  // starts at byte 8; the low byte 0x44 comes first.
  EXPECT_EQ(bottomUp.Bits()[8], 0x44);
  EXPECT_EQ(topDown.Bits()[0], 0x44);
  EXPECT_EQ(bottomUp.GetPixel(0, 0), 0x11223344u);
}

TEST_F(ModelTest, TextIsMeasuredWithFixedMetrics) {
  HFONT font = CreateFont(14, FW_NORMAL, FIXED_PITCH | FF_MODERN, "");
  SIZE size = MeasureText(font, "abcd");
  // Each character is half the font height wide, so 14 gives 7.
  EXPECT_EQ(size.cx, 4 * 7);
  EXPECT_EQ(size.cy, 14);
  size = MeasureText(nullptr, "abc");
  EXPECT_EQ(size.cx, 3 * CharacterWidth(kDefaultFontHeight));
  // Half of 9 is 4.5, so an odd height rounds up.
  EXPECT_EQ(CharacterWidth(9), 5);
}

}  // namespace
