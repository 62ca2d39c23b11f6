#pragma once
// Message numbers, per-thread message queues, sending and pumping.
//
// Every thread that owns windows has a queue. Posting (from any thread)
// appends to the queue of the thread that owns the target window; the
// messages reach the window procedure only when that thread pumps. Sending
// calls the window procedure at once on the calling thread.

#include <ui/Handles.h>

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_SIZING = 0x0214;

// Requests of WM_HSCROLL / WM_VSCROLL (low word of wParam; the high word is
// the position for the thumb requests).
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_USER = 0x0400;
// Numbers handed out by RegisterWindowMessage.
constexpr UINT kFirstRegisteredMessage = 0xC000;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Flags of PeekMessage.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
// Flags of SendMessageTimeout.
constexpr UINT SMTO_NORMAL = 0;
constexpr UINT SMTO_BLOCK = 1;
constexpr UINT SMTO_ABORTIFHUNG = 2;

// A small process-unique number of the calling thread (never 0).
DWORD GetCurrentThreadId();

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the procedure at once; answers 0 (last error ERROR_TIMEOUT) without
// calling it when the window does not answer in time (see TestControl.h), or
// 0 with ERROR_INVALID_WINDOW_HANDLE for a dead window.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, DWORD_PTR* result);

// Posts WM_CHAR for a WM_KEYDOWN of a key that types a character (Enter,
// Escape, Backspace, Tab, Space, digits and letters, lower case unless
// Shift is down); the character is the next message the thread takes.
// Answers whether it posted one.
BOOL TranslateMessage(const MSG* msg);

// Takes the next queued message of the calling thread (posted messages first,
// then due timers). Answers FALSE when there is none.
BOOL PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT removeFlags);
LRESULT DispatchMessage(const MSG* msg);
// Dispatches what is queued and due on the calling thread; answers how many
// messages and timer calls ran. Each message is first offered to the
// PreTranslateMessage chain of the class-library windows it is meant for
// (AfxWnd.h), then translated (TranslateMessage) and dispatched. Safe to
// call from inside a window procedure or a timer callback.
int PumpMessages();
// Waits until the calling thread has a message or a due timer, at most
// timeoutMs. Answers TRUE when something is ready.
BOOL WaitMessage(UINT timeoutMs);
// Pumps for the given time (in steps of at most 5 ms of waiting).
void PumpMessagesFor(UINT milliseconds);

// The same name always gives the same number (from 0xC000 on); 0 for an
// empty name.
UINT RegisterWindowMessage(const char* name);
// The wide form: the same name gives the same number as the narrow one.
UINT RegisterWindowMessageW(const wchar_t* name);
