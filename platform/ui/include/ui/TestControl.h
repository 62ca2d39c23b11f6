#pragma once
// Test control of the desktop facilities: a manual clock, injected failures,
// drivers for dialogs, message boxes and file dialogs, and the recorders.
// Used only by tests.

#include <functional>
#include <string>
#include <vector>

#include <ui/CommonDialogs.h>
#include <ui/Handles.h>

namespace ui::test {

// Clears every hook, recorder, injected failure, queued message, timer,
// key state, the clipboard and the manual clock.
void Reset();

// With the manual clock the toolkit's time moves only through AdvanceClock.
void UseManualClock(bool manual);
void AdvanceClock(DWORD milliseconds);

// Rectangle of the desktop window (default 0, 0, 1920, 1080).
void SetDesktopRect(const RECT& rect);

// After `count` more successful sends through SendMessageTimeout the window
// stops answering: every later one times out. -1 answers again for ever.
void SetSendsBeforeTimeout(HWND hwnd, int count);

enum class Operation {
  kRegisterClass,
  kCreateWindow,
  kLoadControlLibrary,
  kOpenClipboard,
  kEmptyClipboard,
  kSetClipboardData,
  kFileDialog,
  kDialog,
};
// The next `count` calls of the operation fail as the real facility would.
void FailNext(Operation operation, int count = 1);
// The next creation of a window of that class fails.
void FailNextWindowOfClass(const std::string& className);

// Runs every dialog (on the thread that shows it) until the driver returns.
typedef std::function<void(HWND dialog)> DialogDriver;
void SetDialogDriver(DialogDriver driver);
// Presses a button of a running dialog (WM_COMMAND with BN_CLICKED);
// answers FALSE for a missing or disabled control.
BOOL PressButton(HWND dialog, int controlId);
// Clicks a check box: toggles its check, then presses it.
BOOL ClickCheckBox(HWND dialog, int controlId);

struct RecordedDialog {
  int resourceId;
  std::string caption;
  std::string text;  // DescribeDialog at the moment the driver was called
  INT_PTR result;
};
std::vector<RecordedDialog> Dialogs();

struct RecordedMessageBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  bool wide = false;  // shown with MessageBoxW
};
std::vector<RecordedMessageBox> MessageBoxes();
void SetMessageBoxHook(std::function<int(const RecordedMessageBox&)> hook);

struct RecordedFileDialog {
  bool save;
  FileDialogRequest request;
};
std::vector<RecordedFileDialog> FileDialogs();
// Answers a file dialog: set request.fileName and answer true for OK.
void SetFileDialogHook(std::function<bool(FileDialogRequest& request)> hook);

// Keyboard. PressKey posts WM_KEYDOWN and WM_KEYUP of the key to the window
// that has the focus (the pump translates it, so keys that type a character
// also give WM_CHAR); TypeText posts one WM_CHAR per character. Both answer
// FALSE when no window has the focus.
BOOL PressKey(int virtualKey);
BOOL TypeText(const std::string& text);
void SetKeyDown(int virtualKey, bool down);

// Sees every message a window procedure is given through SendMessage and
// SendMessageTimeout, the WM_SETTEXT of SetWindowText (lParam the new text
// as const char*) and the WM_DESTROY of DestroyWindow, on the thread that
// sends it, before the window gets it. No toolkit lock is held while it
// runs; windows of other threads send to it too, so it guards what it keeps.
typedef std::function<void(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)> SendObserver;
void SetSendObserver(SendObserver observer);

// Texts given to OutputDebugString, in order.
std::vector<std::wstring> DebugOutput();

// EM_SCROLLCARET calls an edit control received.
int CaretScrolls(HWND edit);

// Calls of UpdateWindow, InvalidateRect and DrawMenuBar on a window.
int UpdateCount(HWND hwnd);
int MenuBarDrawCount(HWND hwnd);

}  // namespace ui::test
