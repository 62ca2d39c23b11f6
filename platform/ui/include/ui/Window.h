#pragma once
// Window classes and windows: class, title, rectangle, parent, owner thread,
// user data, focus, text, style, visibility and enabled state.

#include <string>

#include <ui/Handles.h>
#include <ui/Messages.h>

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

// Edit control styles (also understood by the rich-text control).
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_SUNKEN = 0x00004000;

// Stock cursors, icons and brushes are plain numbers in this toolkit.
constexpr int IDC_ARROW = 32512;
constexpr int GRAY_BRUSH = 2;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  HINSTANCE hInstance;
  int iconResource;      // resource number of the class icon, 0 for none
  int cursor;            // IDC_ARROW, ...
  int backgroundBrush;   // GRAY_BRUSH, ...
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  DWORD style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

// Answers 0 and sets ERROR_CLASS_ALREADY_EXISTS when the name is taken.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* out);

// Creates the window on the calling thread (which then owns it) and sends
// WM_CREATE with a CREATESTRUCT; a WM_CREATE answer of -1 destroys it again.
// For child windows `menuOrId` is the control id.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* createParam);
// Sends WM_DESTROY, destroys the children, sends WM_NCDESTROY and forgets
// the handle (handles are never reused).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A window standing for the whole screen (see TestControl.h for its size).
HWND GetDesktopWindow();
HWND GetParent(HWND hwnd);
std::string GetClassName(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

BOOL SetWindowText(HWND hwnd, const char* text);
std::string GetWindowText(HWND hwnd);
int GetWindowTextLength(HWND hwnd);

BOOL GetWindowRect(HWND hwnd, RECT* rect);
// The client area is the window rectangle moved to (0, 0).
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);

constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOW = 5;
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
// Counts the calls (see TestControl.h); nothing is drawn.
BOOL UpdateWindow(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// Focus is per process here: SetFocus sends WM_KILLFOCUS to the old and
// WM_SETFOCUS to the new window and answers the old one.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

constexpr int GWLP_USERDATA = -21;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_ID = -12;
constexpr int GWLP_WNDPROC = -4;
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);

// Children by control id, and the text and check state of controls.
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL SetDlgItemText(HWND parent, int id, const char* text);
std::string GetDlgItemText(HWND parent, int id);
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
BOOL CheckDlgButton(HWND parent, int id, UINT check);
UINT IsDlgButtonChecked(HWND parent, int id);

// Client and screen coordinates: a window's rectangle is kept relative to
// its parent's client area, so a point moves by the rectangles' corners up
// to the top-level window.
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
