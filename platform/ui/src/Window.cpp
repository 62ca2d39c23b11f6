// Window classes and windows.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include <ui/Errors.h>
#include <ui/Menu.h>
#include <ui/Window.h>
#include <ui/WindowOrder.h>

#include "Internal.h"

namespace ui::detail {
namespace {

// Owns the strings that the pointers inside info refer to, so a registered class does not depend
// on the caller's buffers staying alive.
struct WindowClass {
  WNDCLASS info;
  std::string name;
  std::string menuName;
};

// Never destroyed, like the window table below. Callers hold StateLock() while they use the map or
// an entry in it.
std::map<std::string, WindowClass>& Classes() {
  static auto& classes = *new std::map<std::string, WindowClass>();
  return classes;
}

std::map<uintptr_t, std::unique_ptr<Window>>& Windows() {
  // Never destroyed: threads may still use it while the process ends.
  static auto* windows = new std::map<uintptr_t, std::unique_ptr<Window>>();
  return *windows;
}

RECT g_desktopRect = {0, 0, 1920, 1080};
// Class whose next creation is to fail; empty means that no failure is armed.
std::string g_failingClass;

bool ConsumeClassFailure(const char* className) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  if (g_failingClass.empty() || className == nullptr || g_failingClass != className) return false;
  // Disarmed as it fires, so one request fails exactly one creation and the next window of that
  // class is made normally.
  g_failingClass.clear();
  return true;
}
HWND g_focus = nullptr;
// Kept per thread, so a hook set on one thread does not see windows that another thread creates.
thread_local CreationHook t_creationHook = nullptr;

// Walks up the parent links, counting the window itself as a match. The depth limit ends the walk
// even if the links form a loop. The caller holds StateLock().
bool IsSelfOrDescendant(HWND window, HWND ancestor) {
  for (int depth = 0; window != nullptr && depth < 1000; ++depth) {
    if (window == ancestor) return true;
    Window* w = FindWindow(window);
    window = w ? w->parent : nullptr;
  }
  return false;
}

}  // namespace

void SetCreationHook(CreationHook hook) { t_creationHook = hook; }

// Takes no lock itself: callers hold StateLock() for the lookup and for as long as they use the
// returned pointer, because DestroyWindow frees the object.
Window* FindWindow(HWND hwnd) {
  auto found = Windows().find(HandleValue(hwnd));
  return found == Windows().end() ? nullptr : found->second.get();
}

// Makes the desktop record on first use and returns the same handle afterwards. The lock is
// recursive, so this can be called from code that already holds it, as DestroyWindow and
// SetDesktopRect do.
HWND DesktopHandle() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  static HWND desktop = nullptr;
  if (desktop == nullptr) {
    auto window = std::make_unique<Window>();
    desktop = MakeHandle<HWND>(NextHandleValue());
    window->handle = desktop;
    window->className = "#32769";
    window->proc = DefWindowProc;
    window->rect = g_desktopRect;
    window->visible = true;
    Windows()[HandleValue(desktop)] = std::move(window);
  }
  return desktop;
}

}  // namespace ui::detail

using namespace ui::detail;

ATOM RegisterClass(const WNDCLASS* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      windowClass->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The simulated failure is consumed only after the arguments have passed, so a call with bad
  // parameters does not use it up.
  if (ConsumeFailure(ui::test::Operation::kRegisterClass)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  std::string name = windowClass->lpszClassName;
  // A second registration under the same name is refused and leaves the first entry untouched.
  if (Classes().count(name) != 0) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  WindowClass& entry = Classes()[name];
  entry.info = *windowClass;
  entry.name = name;
  entry.menuName = windowClass->lpszMenuName ? windowClass->lpszMenuName : "";
  // Re-aims the copied pointers at the entry's own strings. This has to follow the assignments to
  // name and menuName, and it stays valid because std::map does not move its nodes.
  entry.info.lpszClassName = entry.name.c_str();
  entry.info.lpszMenuName = entry.menuName.c_str();
  return static_cast<ATOM>(0xC000 + Classes().size());
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // Windows that already exist keep working after their class is gone, since CreateWindowEx copied
  // the window procedure into each of them.
  if (className == nullptr || Classes().erase(className) == 0) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* out) {
  // Runs before the lookup so that the classes it registers can be found even when no window has
  // been created yet.
  RegisterControlClasses();
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  auto found = className ? Classes().find(className) : Classes().end();
  if (found == Classes().end()) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  // The name pointers in the copy still refer to strings in the class table, so they are good only
  // until the class is unregistered.
  if (out) *out = found->second.info;
  return TRUE;
}

// Builds the record and enters it in the table under the lock, then releases the lock before
// running the creation hook and WM_CREATE, so both can call back into this API. Returns null with
// the last error set when the class or parent is unknown, a failure was armed, or the WM_CREATE
// handler returns -1.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* createParam) {
  RegisterControlClasses();
  if (ConsumeFailure(ui::test::Operation::kCreateWindow) || ConsumeClassFailure(className)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HWND hwnd = nullptr;
  WNDPROC proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    auto found = className ? Classes().find(className) : Classes().end();
    if (found == Classes().end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (parent != nullptr && FindWindow(parent) == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    auto window = std::make_unique<Window>();
    hwnd = MakeHandle<HWND>(NextHandleValue());
    window->handle = hwnd;
    window->className = found->first;
    window->proc = proc = found->second.info.lpfnWndProc;
    window->instance = instance;
    window->text = title ? title : "";
    // Defaults are filled in before the rectangle is computed, and WM_CREATE sees the replaced
    // values too. With all four left to default, the window covers {0, 0, 640, 480}.
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    if (width == CW_USEDEFAULT) width = 640;
    if (height == CW_USEDEFAULT) height = 480;
    window->rect = {x, y, x + width, y + height};
    window->parent = parent;
    window->thread = GetCurrentThreadId();
    window->style = style;
    window->exStyle = exStyle;
    window->visible = (style & WS_VISIBLE) != 0;
    window->enabled = (style & WS_DISABLED) == 0;
    // One parameter serves two purposes: for a child window it is the control id that GetDlgItem
    // looks for, for other windows it is the menu.
    if (style & WS_CHILD)
      window->id = static_cast<int>(HandleValue(menuOrId));
    else
      window->menu = menuOrId;
    // Only rich edit windows get this object; elsewhere it stays null, and the text functions test
    // for that to choose between rich and plain text.
    if (window->className == kRichEditClass) window->richText = std::make_unique<RichText>();
    // Entered before WM_CREATE is sent, so the handler can already use its own handle, for example
    // as the parent of child controls.
    Windows()[HandleValue(hwnd)] = std::move(window);
  }
  if (t_creationHook != nullptr) {
    t_creationHook(hwnd);
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    // The hook may have replaced the window procedure or destroyed the window, so the record is
    // looked up again and the current procedure receives WM_CREATE.
    Window* window = FindWindow(hwnd);
    if (window == nullptr) return nullptr;
    proc = window->proc;
  }
  CREATESTRUCT create = {createParam, instance, menuOrId, parent,    height, width,
                         y,           x,        style,    title, className, exStyle};
  if (proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    // Destroyed first and the error set afterwards, so that nothing the teardown does to the last
    // error hides the reason for the failure.
    DestroyWindow(hwnd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return hwnd;
}

// Teardown order: focus is taken away, the window gets WM_DESTROY, its children are destroyed, it
// gets WM_NCDESTROY, and only then does it leave the table. The handle therefore still resolves
// inside both messages. Handlers run without the lock held by this function.
BOOL DestroyWindow(HWND hwnd) {
  // A window (or child) that has the focus loses it first.
  HWND focusLost = nullptr;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    if (g_focus != nullptr && FindWindow(hwnd) != nullptr && IsSelfOrDescendant(g_focus, hwnd)) {
      focusLost = g_focus;
      // Cleared before WM_KILLFOCUS is sent, so a handler that calls GetFocus no longer sees the
      // window that is going away.
      g_focus = nullptr;
    }
  }
  if (focusLost != nullptr) {
    SendMessage(focusLost, WM_KILLFOCUS, 0, 0);
    // The handler may have destroyed the window already.
    if (!IsWindow(hwnd)) return TRUE;
  }
  WNDPROC proc;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    Window* window = FindWindow(hwnd);
    if (window == nullptr || hwnd == DesktopHandle()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    proc = window->proc;
    // Handles are collected first because destroying a child erases it from this map, which would
    // break a loop still running over it. The test is on the parent link alone, so owned windows
    // without WS_CHILD go as well.
    for (auto& entry : Windows())
      if (entry.second->parent == hwnd) children.push_back(entry.second->handle);
  }
  // The procedure is called directly below rather than through SendMessage, so the message is
  // reported to the observer here.
  ObserveSend(hwnd, WM_DESTROY, 0, 0);
  proc(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : children) DestroyWindow(child);
  proc(hwnd, WM_NCDESTROY, 0, 0);
  ForgetWindowMessages(hwnd);
  std::unique_ptr<Window> removed;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    auto found = Windows().find(HandleValue(hwnd));
    if (found != Windows().end()) {
      // Moved out of the table so that the object outlives the locked block: its menu is still
      // needed below, and it is freed after the lock is released.
      removed = std::move(found->second);
      Windows().erase(found);
    }
    // A handler may have given the focus back to this window during teardown; this keeps g_focus
    // from naming a handle that no longer exists.
    if (g_focus == hwnd) g_focus = nullptr;
  }
  // A window without WS_CHILD owns its menu, so the menu goes with it. For a child the creation
  // parameter was an id and there is no menu to destroy.
  if (removed && removed->menu != nullptr && !(removed->style & WS_CHILD)) DestroyMenu(removed->menu);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  return FindWindow(hwnd) != nullptr;
}

// Fallback for messages a window procedure does not handle. WM_CLOSE destroys the window, so a
// procedure that wants to keep it open must not pass that message on. Unlisted messages return 0,
// which also lets WM_CREATE succeed.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT:
      return SetWindowText(hwnd, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLength(hwnd);
    case WM_ERASEBKGND:
      // Nonzero tells the sender that the background has been dealt with.
      return 1;
    case WM_SETFONT: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      if (Window* window = FindWindow(hwnd)) window->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::recursive_mutex> guard(StateLock());
      Window* window = FindWindow(hwnd);
      return window ? reinterpret_cast<LRESULT>(window->font) : 0;
    }
    default:
      return 0;
  }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

HWND GetDesktopWindow() { return DesktopHandle(); }

// Declares guard and window in the scope where it is used, so it fits once per scope and the lock
// lasts until that scope ends. Functions that send messages put it in an inner block to release
// the lock first. Leave failValue empty in a void function.
#define ORVEX_UI_WINDOW_OR(hwnd, failValue)              \
  std::lock_guard<std::recursive_mutex> guard(StateLock()); \
  Window* window = FindWindow(hwnd);                        \
  if (window == nullptr) {                                  \
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);              \
    return failValue;                                       \
  }

HWND GetParent(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, nullptr);
  return window->parent;
}

std::string GetClassName(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, std::string());
  return window->className;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  // Written before the handle is checked, so the process id is filled in even when the call then
  // fails and returns 0.
  if (processId) *processId = 1;
  ORVEX_UI_WINDOW_OR(hwnd, 0);
  return window->thread;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The observer runs without the lock held here and might destroy the window, which is why the
  // handle is checked again below. It gets an empty string in place of null.
  ObserveSend(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  RichText* rich = nullptr;
  {
    ORVEX_UI_WINDOW_OR(hwnd, FALSE);
    window->text = text ? text : "";
    rich = window->richText.get();
  }
  if (rich) {
    // Clearing first means the replacement inserts the whole new text, and the selection then goes
    // back to the start.
    rich->Clear();
    rich->ReplaceSelection(text ? text : "");
    rich->SetSelection(0, 0);
  }
  return TRUE;
}

std::string GetWindowText(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, std::string());
  // A rich edit is read from its rich text object, so edits made there show up; window->text would
  // still hold what SetWindowText last stored.
  return window->richText ? window->richText->PlainText() : window->text;
}

// Counts bytes without a terminator. An unknown window gives 0, the same as an empty text.
int GetWindowTextLength(HWND hwnd) { return static_cast<int>(GetWindowText(hwnd).size()); }

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (hwnd == GetDesktopWindow()) {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    if (rect) *rect = g_desktopRect;
    return TRUE;
  }
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  if (rect) *rect = window->rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  RECT outer;
  if (!GetWindowRect(hwnd, &outer)) return FALSE;
  // Windows have no frame here, so the client area is as large as the window: {10, 20, 110, 70}
  // becomes {0, 0, 100, 50}.
  if (rect) *rect = {0, 0, outer.right - outer.left, outer.bottom - outer.top};
  return TRUE;
}

// Updates position, size, visibility and the topmost style in one locked step, then sends WM_SIZE
// after the lock is released, and only if the size changed. Apart from the two topmost values,
// insertAfter has no effect.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  WNDPROC proc;
  RECT rect;
  bool resized;
  {
    ORVEX_UI_WINDOW_OR(hwnd, FALSE);
    if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
    if (flags & SWP_SHOWWINDOW) window->visible = true;
    if (flags & SWP_HIDEWINDOW) window->visible = false;
    RECT old = window->rect;
    // The old values replace the arguments, so the code below can build the rectangle the same way
    // for each flag combination. With SWP_NOMOVE and size 50 by 40, {10, 20, 110, 70} becomes {10,
    // 20, 60, 60}.
    if (flags & SWP_NOMOVE) {
      x = old.left;
      y = old.top;
    }
    if (flags & SWP_NOSIZE) {
      width = old.right - old.left;
      height = old.bottom - old.top;
    }
    window->rect = rect = {x, y, x + width, y + height};
    resized = (old.right - old.left) != width || (old.bottom - old.top) != height;
    proc = window->proc;
  }
  if (resized)
    proc(hwnd, WM_SIZE, 0, static_cast<LPARAM>(MAKEWPARAM(rect.right - rect.left, rect.bottom - rect.top)));
  return TRUE;
}

// The repaint argument is ignored, and the window is resized through SetWindowPos, so WM_SIZE
// follows the same rule.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  if (placement) {
    *placement = {};
    placement->length = sizeof(WINDOWPLACEMENT);
    // Only shown and hidden are told apart, and the rectangle is the current one.
    placement->showCmd = window->visible ? SW_SHOWNORMAL : SW_HIDE;
    placement->rcNormalPosition = window->rect;
  }
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  if (placement == nullptr) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  if (!SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER))
    return FALSE;
  // ShowWindow returns the previous visibility, not success, so its result is dropped and TRUE is
  // returned.
  return ShowWindow(hwnd, static_cast<int>(placement->showCmd)), TRUE;
}

BOOL ShowWindow(HWND hwnd, int command) {
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  BOOL wasVisible = window->visible;
  // Every command other than SW_HIDE makes the window visible. The return value is the state
  // before the call, so FALSE can also mean that the window was hidden.
  window->visible = command != static_cast<int>(SW_HIDE);
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  return window->visible;
}

BOOL UpdateWindow(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  ++window->updates;
  return TRUE;
}

// Nothing is painted: the rectangle is ignored and the call adds to the same counter as
// UpdateWindow, which UpdateCount reads.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return UpdateWindow(hwnd); }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  // The result says whether the window was disabled before the call, so enabling an enabled window
  // returns FALSE.
  BOOL wasDisabled = !window->enabled;
  window->enabled = enable != FALSE;
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  return window->enabled;
}

// Swaps the focus under the lock and sends the messages afterwards, so handlers already see the
// new owner through GetFocus. The old window is told first, and each message carries the other
// window's handle. Setting the same focus again sends nothing. Null is returned both for an
// unknown handle and when nothing had the focus.
HWND SetFocus(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    if (hwnd != nullptr && FindWindow(hwnd) == nullptr) return nullptr;
    old = g_focus;
    g_focus = hwnd;
  }
  if (old == hwnd) return old;
  if (old != nullptr) SendMessage(old, WM_KILLFOCUS, HandleValue(hwnd), 0);
  if (hwnd != nullptr) SendMessage(hwnd, WM_SETFOCUS, HandleValue(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  return g_focus;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  ORVEX_UI_WINDOW_OR(hwnd, 0);
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_USERDATA:
      old = window->userData;
      window->userData = value;
      break;
    case GWL_STYLE:
      old = window->style;
      window->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      old = window->exStyle;
      window->exStyle = static_cast<DWORD>(value);
      break;
    case GWLP_ID:
      old = window->id;
      window->id = static_cast<int>(value);
      break;
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(window->proc);
      // A zero value is ignored, so the window keeps a callable procedure; the old one is returned
      // either way.
      if (value != 0) window->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  // Zero can be a genuine previous value, so the last error is cleared on success to let callers
  // tell it from a failure.
  SetLastError(ERROR_SUCCESS);
  return old;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  ORVEX_UI_WINDOW_OR(hwnd, 0);
  switch (index) {
    case GWLP_USERDATA: return window->userData;
    case GWL_STYLE: return window->style;
    case GWL_EXSTYLE: return window->exStyle;
    case GWLP_ID: return window->id;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

// Searches direct children only. If several share an id, the one with the lowest handle value
// wins, because the map is ordered by handle.
HWND GetDlgItem(HWND parent, int id) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  for (auto& entry : Windows()) {
    const Window& window = *entry.second;
    if (window.parent == parent && (window.style & WS_CHILD) && window.id == id) return window.handle;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, 0);
  return window->id;
}

BOOL SetDlgItemText(HWND parent, int id, const char* text) {
  HWND item = GetDlgItem(parent, id);
  return item ? SetWindowText(item, text) : FALSE;
}

std::string GetDlgItemText(HWND parent, int id) {
  HWND item = GetDlgItem(parent, id);
  return item ? GetWindowText(item) : std::string();
}

BOOL CheckDlgButton(HWND parent, int id, UINT check) {
  HWND item = GetDlgItem(parent, id);
  // A missing item arrives as a null handle and leaves through the macro's failure path, so no
  // separate check is needed.
  ORVEX_UI_WINDOW_OR(item, FALSE);
  window->checked = check;
  return TRUE;
}

UINT IsDlgButtonChecked(HWND parent, int id) {
  HWND item = GetDlgItem(parent, id);
  ORVEX_UI_WINDOW_OR(item, BST_UNCHECKED);
  return window->checked;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  // The previous menu is not destroyed here, so the caller stays responsible for it; the new one
  // is destroyed together with a window that is not a child.
  window->menu = menu;
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, nullptr);
  return (window->style & WS_CHILD) ? nullptr : window->menu;
}

BOOL DrawMenuBar(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, FALSE);
  ++window->menuBarDraws;
  return TRUE;
}

RichText* GetRichText(HWND control) {
  ORVEX_UI_WINDOW_OR(control, nullptr);
  // The window keeps ownership. The lock ends with this call, so the pointer must not be used once
  // the window has been destroyed.
  return window->richText.get();
}

COLORREF GetRichTextBackground(HWND control) {
  ORVEX_UI_WINDOW_OR(control, 0);
  return window->background;
}

HFONT GetWindowFont(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, nullptr);
  return window->font;
}

BOOL IsReadOnly(HWND control) {
  ORVEX_UI_WINDOW_OR(control, FALSE);
  return (window->style & ES_READONLY) != 0;
}

namespace ui::test {

void FailNextWindowOfClass(const std::string& className) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // Replaces any earlier request that has not fired yet; an empty name cancels it.
  g_failingClass = className;
}

void SetDesktopRect(const RECT& rect) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  g_desktopRect = rect;
  // The rectangle is kept twice, in the global that GetWindowRect reads for the desktop and in the
  // desktop's own record, so both are updated.
  if (Window* desktop = FindWindow(DesktopHandle())) desktop->rect = rect;
}

void SetSendsBeforeTimeout(HWND hwnd, int count) {
  ORVEX_UI_WINDOW_OR(hwnd, );
  window->sendsBeforeTimeout = count;
}

int UpdateCount(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, 0);
  return window->updates;
}

int CaretScrolls(HWND edit) {
  ORVEX_UI_WINDOW_OR(edit, 0);
  return window->caretScrolls;
}

int MenuBarDrawCount(HWND hwnd) {
  ORVEX_UI_WINDOW_OR(hwnd, 0);
  return window->menuBarDraws;
}

}  // namespace ui::test

namespace {

// The screen position of the window's client origin.
BOOL ClientOrigin(HWND hwnd, POINT* origin) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  POINT at = {0, 0};
  // Child rectangles are relative to the parent, so offsets add up until a window without
  // WS_CHILD, whose rectangle is in screen coordinates. A child at 10, 20 in a window at 100, 50
  // gives 110, 70.
  for (Window* window = FindWindow(hwnd); window != nullptr; window = FindWindow(window->parent)) {
    at.x += window->rect.left;
    at.y += window->rect.top;
    if (window->parent == nullptr || (window->style & WS_CHILD) == 0) {
      *origin = at;
      return TRUE;
    }
  }
  // Reached when the start window or one of its ancestors is not in the table. Only an unknown
  // start window fails; otherwise the sum so far is used.
  if (FindWindow(hwnd) == nullptr) return FALSE;
  *origin = at;
  return TRUE;
}

}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  POINT origin;
  if (point == nullptr || !ClientOrigin(hwnd, &origin)) return FALSE;
  // With an origin of 110, 70 the client point 5, 5 becomes 115, 75. On failure the point is left
  // unchanged.
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  POINT origin;
  if (point == nullptr || !ClientOrigin(hwnd, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}
