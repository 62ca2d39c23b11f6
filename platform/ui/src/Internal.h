#pragma once
// Shared state of the toolkit. Everything here is guarded by StateLock();
// window procedures, hooks and drivers are always called without it.
//
// Every piece of process-wide state is made on first use and never destroyed
// ("static auto& x = *new T()"): clients keep windows, fonts and libraries in
// process-wide objects of their own, and those may be destroyed at exit after
// anything the toolkit made later than them.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <ui/Dialog.h>
#include <ui/RichText.h>
#include <ui/TestControl.h>
#include <ui/Window.h>

namespace ui::detail {

std::recursive_mutex& StateLock();

// Handles of every kind come from one counter and are never reused.
uintptr_t NextHandleValue();

template <typename Handle>
Handle MakeHandle(uintptr_t value) {
  return reinterpret_cast<Handle>(value);
}
template <typename Handle>
uintptr_t HandleValue(Handle handle) {
  return reinterpret_cast<uintptr_t>(handle);
}

struct DialogState {
  std::shared_ptr<const DialogTemplate> dialogTemplate;
  DLGPROC proc = nullptr;
  HWND owner = nullptr;
  bool ended = false;
  bool modeless = false;
  INT_PTR result = 0;
};

struct Window {
  HWND handle = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  std::string text;
  RECT rect = {0, 0, 0, 0};
  HWND parent = nullptr;
  DWORD thread = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  int id = 0;
  bool visible = false;
  bool enabled = true;
  HMENU menu = nullptr;
  UINT checked = 0;
  HFONT font = nullptr;
  int updates = 0;
  int menuBarDraws = 0;
  int sendsBeforeTimeout = -1;
  std::unique_ptr<RichText> richText;
  COLORREF background = 0xFFFFFF;
  std::unique_ptr<DialogState> dialog;
  // Edit controls: the selection (byte offsets) and EM_SCROLLCARET calls.
  int selStart = 0;
  int selEnd = 0;
  int caretScrolls = 0;
  // Progress bars and trackbars.
  int rangeMin = 0;
  int rangeMax = 100;
  int position = 0;
  int lineSize = 1;
  int pageSize = 10;
};

// Null when the handle is dead. Caller holds StateLock().
Window* FindWindow(HWND hwnd);
HWND DesktopHandle();

// Consumes one injected failure of the operation, if any.
bool ConsumeFailure(test::Operation operation);

// The toolkit's clock in milliseconds.
uint64_t NowMs();
// Wakes every waiting pump (after the manual clock moved).
void WakeAllQueues();
// Forgets the timers and queued messages of a destroyed window.
void ForgetWindowMessages(HWND hwnd);

// Registers the classes of the built-in controls (idempotent).
void RegisterControlClasses();
LRESULT EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ProgressControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TrackbarControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Called on the creating thread for every window made while it is set,
// after the window exists and before WM_CREATE (the class library uses it
// to attach its objects). Per thread.
typedef void (*CreationHook)(HWND hwnd);
void SetCreationHook(CreationHook hook);

// Thread numbers handed out before the thread runs (CWinThread), so that
// messages posted to it at once are kept in its queue.
DWORD ReserveThreadId();
void AdoptThreadId(DWORD id);
void ForgetThreadQueue(DWORD id);

// Offers a message to the class library's PreTranslateMessage chain.
BOOL AfxPreTranslateMessage(MSG* msg);
}  // namespace ui::detail
class CWnd;
namespace ui::detail {
// The next window the calling thread makes is attached to `wnd` (and
// subclassed) before it gets WM_CREATE.
void AfxBeginCreating(CWnd* wnd);
void AfxEndCreating();
// Whether the calling thread is inside WM_NCDESTROY of the window.
bool AfxHandlingNcDestroy(HWND hwnd);

// The character a key types (0 for none), following the Shift state.
int CharacterOfKey(int virtualKey);

// UTF-8 and wide text.
std::string Utf8FromWide(const wchar_t* text);
std::wstring WideFromUtf8(const std::string& text);
void RegisterRichEditClass();
LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void ResetRecorders();
// Tells the test's send observer (TestControl.h) of a message, if any.
void ObserveSend(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ResetSendObserver();
void ResetClock();
void ResetFailures();
void ResetClipboard();
void ResetQueues();
void ResetKeyboard();
void ResetDebugOutput();

}  // namespace ui::detail
