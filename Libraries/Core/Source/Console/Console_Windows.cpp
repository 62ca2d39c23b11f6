/*
 * Shows console messages in a window: a read-only rich edit control under a menu bar. A factory
 * registered at static initialisation lets the manager create the console, which it then drives
 * through UIInterface. Prints on the thread that opened the window are shown at once; other
 * threads queue records and post a drain message, so the window's own thread updates the control.
 * Window messages find the object through a pointer stored in the window after creation and
 * cleared on destruction. The last placement is shared process-wide and reused by the next open.
 */
#include <Orvex/Console_Windows.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include <ui/CommonDialogs.h>
#include <ui/Errors.h>
#include <ui/Library.h>
#include <ui/Menu.h>
#include <ui/RichText.h>
#include <ui/Text.h>
#include <ui/Window.h>

#include <Orvex/ConsoleWindowsTestControl.h>
#include <Orvex/CoreLibrary.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IUIConsoleInterface.h>
#include <Orvex/MgrConsole.h>

namespace Orvex {

class Console_Windows::UIInterface : public IUIConsoleInterface {
 public:
  explicit UIInterface(Console_Windows* console) : m_console(console) {}
  bool Open(HWND parent, int placement) override { return m_console->Open(parent, placement); }
  bool SetPlacement(int placement) override { return m_console->SetPlacement(placement); }
  bool SetTitle(const std::string& title) override { return m_console->SetTitle(title); }
  bool Close() override { return m_console->Close(); }

 private:
  Console_Windows* m_console;
};

namespace {

IConsole* CreateWindowConsole(IMgrConsole* manager) { return new (std::nothrow) Console_Windows(manager); }

// Runs during static initialisation, perhaps before other files' initialisers. That works because
// the factory table is zero-initialised and the call just stores a pointer.
[[maybe_unused]] const bool g_windowFactoryRegistered =
    MgrConsole::RegisterBuiltinFactory(MgrConsole::kWindows, &CreateWindowConsole);

const UINT kSendTimeoutMs = 2000;
const int kRichEditId = 1;

// Process-wide: the outcome of the one class registration and the placement
// saved by the last close, shared by every console window.
struct ProcessState {
  std::mutex lock;
  bool classTried = false;
  bool classRegistered = false;
  bool placementSaved = false;
  WINDOWPLACEMENT placement = {};
};

// Never destroyed: a console owned by a process-wide manager closes its
// window at exit and saves the placement here.
ProcessState& Shared() {
  static auto& state = *new ProcessState();
  return state;
}

void SavePlacement(HWND window) {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement)) return;
  std::lock_guard<std::mutex> guard(Shared().lock);
  Shared().placement = placement;
  Shared().placementSaved = true;
}

std::string TitleText(const std::string& title) { return title.substr(0, Console_Windows::kTitleLength); }

// The mask covers colour and weight for every level, so text inherits neither from what precedes
// it: a verbose line after an error is plain black again.
CHARFORMAT FormatForLevel(int level) {
  CHARFORMAT format = {sizeof(CHARFORMAT), CFM_COLOR | CFM_BOLD, 0, 0, RGB(0, 0, 0)};
  switch (level) {
    case IConsole::kError: format.crTextColor = RGB(200, 0, 0); format.dwEffects = CFE_BOLD; break;
    case IConsole::kWarning: format.crTextColor = RGB(200, 0, 255); format.dwEffects = CFE_BOLD; break;
    case IConsole::kInfo: format.dwEffects = CFE_BOLD; break;
    case IConsole::kDebug: format.crTextColor = RGB(120, 120, 120); break;
    default: break;
  }
  return format;
}

// Gives up after 2000 ms, or sooner if the receiving thread hangs. The return value says only
// whether the message was processed; the control's own reply, which may be zero, goes to result.
bool SendTimed(HWND control, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result = nullptr) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeout(control, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                            result ? result : &ignored) != 0;
}

// Appends each streamed piece to the file named by the cookie.
DWORD AppendPiece(DWORD_PTR cookie, uint8_t* buffer, int32_t count, int32_t* written) {
  // The cookie is the address of request.fileName in SaveAs, still valid because SendMessage does
  // not return until streaming ends.
  const auto* path = reinterpret_cast<const std::string*>(cookie);
  FILE* file = fopen(path->c_str(), "a");
  if (file == nullptr) return 1;  // stops the save: the rest would be lost anyway
  size_t done = fwrite(buffer, 1, static_cast<size_t>(count), file);
  // fclose flushes buffered bytes, so a full disk may show up only here.
  bool closed = fclose(file) == 0;
  *written = static_cast<int32_t>(done);
  return (done == static_cast<size_t>(count) && closed) ? 0 : 1;
}

}  // namespace

namespace console_windows_test {

void ResetProcessState() {
  std::lock_guard<std::mutex> guard(Shared().lock);
  Shared().classTried = false;
  Shared().classRegistered = false;
  Shared().placementSaved = false;
}

}  // namespace console_windows_test

Console_Windows::Console_Windows(IMgrConsole* manager) : m_manager(manager) {
  m_interface = new (std::nothrow) UIInterface(this);
  if (m_interface == nullptr) ORVEX_ASSERT_FAIL("Failed to create Console_Windows::UIInterface");
  // Loading the library registers the control's window class, so it must precede CreateRichEdit,
  // and the library must stay loaded until the window is gone.
  m_richEditLibrary = LoadControlLibrary("RICHED32.DLL");
  if (m_richEditLibrary == nullptr)
    MessageBox(nullptr, "Unable to load the Rich Edit control 'riched32.dll' ", "Orvex Console",
               MB_OK | MB_ICONWARNING);
}

Console_Windows::~Console_Windows() {
  {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.clear();
  }
  DestroyConsoleWindow();
  if (m_richEditLibrary != nullptr) FreeControlLibrary(m_richEditLibrary);
  delete m_interface;
}

InterfaceBase* Console_Windows::GetInterface(int type) {
  return type == InterfaceBase::kUIConsoleInterface ? m_interface : nullptr;
}

// Mode 0 centres the window on the parent; 1 to 4 put it left, right, below and above. In mode 0 a
// parent with left 100, 200 wider than kWidth, gives x = 100 + 200 / 2 = 200; if it is narrower
// than kWidth, x stays at 100.
POINT Console_Windows::PlacementPosition(HWND parent, int mode) {
  if (parent == nullptr) {
    parent = GetDesktopWindow();
    mode = 0;
  }
  RECT r = {0, 0, 0, 0};
  GetWindowRect(parent, &r);
  POINT at = {r.left, r.top};
  switch (mode) {
    case 0:
      at.x = std::max(r.left, r.left + (r.right - r.left - kWidth) / 2);
      at.y = std::max(r.top, r.top + (r.bottom - r.top - kHeight) / 2);
      break;
    case 1: at.x = r.left - kWidth; break;
    case 2: at.x = r.right; break;
    case 3: at.y = r.bottom; break;
    case 4: at.y = r.top - kHeight; break;
    default: break;
  }
  at.x = std::max(at.x, 0);
  at.y = std::max(at.y, 0);
  return at;
}

// Tries once and remembers the outcome, failure included. Holding the lock throughout keeps a
// second console from seeing classTried set before the result is known.
bool Console_Windows::RegisterWindowClass() {
  std::lock_guard<std::mutex> guard(Shared().lock);
  if (!Shared().classTried) {
    Shared().classTried = true;
    WNDCLASS info = {};
    info.style = CS_HREDRAW | CS_VREDRAW;
    info.lpfnWndProc = &Console_Windows::WindowProc;
    info.hInstance = GetCoreModuleHandle();
    info.iconResource = kIconResource;
    info.cursor = IDC_ARROW;
    info.backgroundBrush = GRAY_BRUSH;
    info.lpszClassName = kWindowClass;
    Shared().classRegistered = RegisterClass(&info) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  return Shared().classRegistered;
}

// Creates the window on the calling thread, which must then run its message loop. If a window
// already exists it is not moved; only the stored parent and placement change, and a later
// SetPlacement uses that parent.
bool Console_Windows::Open(HWND parent, int placement) {
  m_parent = parent;
  m_placement = placement;
  if (m_window.load() != nullptr) return true;
  HINSTANCE module = GetCoreModuleHandle();
  if (module == nullptr) return false;
  if (!RegisterWindowClass()) {
    MessageBox(parent, "Error registering console window class", m_title.c_str(), MB_OK | MB_ICONERROR);
    return false;
  }
  POINT at = PlacementPosition(parent, placement);
  HWND window = CreateWindowEx(0, kWindowClass, TitleText(m_title).c_str(), WS_POPUP | WS_OVERLAPPEDWINDOW,
                               at.x, at.y, kWidth, kHeight, parent, nullptr, module, this);
  if (window == nullptr) {
    MessageBox(parent, "Error creating console window", m_title.c_str(), MB_OK | MB_ICONERROR);
    return false;
  }
  // Both links must exist before CreateRichEdit: it uses m_window as parent, and if it fails,
  // WM_DESTROY needs them to reach OnDestroyed and clear m_window.
  m_window = window;
  SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (!CreateRichEdit()) {
    MessageBox(parent, "Error creating rich edit control", m_title.c_str(), MB_OK | MB_ICONERROR);
    DestroyWindow(window);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(Shared().lock);
    // A placement saved by an earlier close overrides the position computed from the arguments.
    if (Shared().placementSaved) SetWindowPlacement(window, &Shared().placement);
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  // Set only once the control exists, since it lets Show touch it. m_windowThread stays set after
  // a close, which is how Print tells a closed window from one never opened.
  m_open = true;
  m_windowThread = GetCurrentThreadId();
  return true;
}

bool Console_Windows::CreateRichEdit() {
  RECT client;
  GetClientRect(m_window, &client);
  m_richEdit = CreateWindowEx(WS_EX_CLIENTEDGE, kRichEditClass, "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                  ES_NOHIDESEL | ES_SUNKEN,
                              0, 0, client.right, client.bottom, m_window,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(kRichEditId)), GetCoreModuleHandle(),
                              nullptr);
  if (m_richEdit == nullptr) return false;
  // The window can be destroyed along with its owner, bypassing DestroyConsoleWindow, so a font
  // from the previous window may still exist and is reused.
  if (m_font == nullptr) m_font = CreateFont(14, FW_NORMAL, FIXED_PITCH | FF_MODERN, "");
  SendMessage(m_richEdit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  SendMessage(m_richEdit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(RGB(200, 200, 200)));
  return true;
}

bool Console_Windows::SetPlacement(int placement) {
  HWND window = m_window.load();
  if (window == nullptr) return false;
  m_placement = m_parent == nullptr ? 0 : placement;
  POINT at = PlacementPosition(m_parent, m_placement);
  SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return true;
}

// The title is stored even when false is returned for lack of a window; the next Open uses it.
// Only the caption is cut to kTitleLength, not m_title.
bool Console_Windows::SetTitle(const std::string& title) {
  m_title = title;
  HWND window = m_window.load();
  if (window == nullptr) return false;
  SetWindowText(window, TitleText(title).c_str());
  return true;
}

bool Console_Windows::Close() {
  if (m_window.load() == nullptr) return false;
  DestroyConsoleWindow();
  return true;
}

// DestroyWindow sends WM_DESTROY before it returns, so OnDestroyed has already reset the handles
// when the font is deleted. The font goes last because the control was using it.
void Console_Windows::DestroyConsoleWindow() {
  HWND window = m_window.load();
  if (window != nullptr) {
    SavePlacement(window);
    DestroyWindow(window);
  }
  if (m_font != nullptr) {
    DeleteFont(m_font);
    m_font = nullptr;
  }
}

// The pointer is cleared first, while m_window still holds the handle. Later messages such as
// WM_NCDESTROY then go to DefWindowProc instead of this object.
void Console_Windows::OnDestroyed() {
  SetWindowLongPtr(m_window.load(), GWLP_USERDATA, 0);
  m_window = nullptr;
  m_richEdit = nullptr;
  m_open = false;
}

// On the window's thread, records queued by other threads are drained first so they appear before
// this one. Other threads post instead of sending: MgrConsole holds its lock during Print, and a
// blocking send could wait on a window thread that is itself waiting for that lock.
void Console_Windows::Print(int type, int level, const char* text) {
  DWORD windowThread = m_windowThread.load();
  if (windowThread == 0) return;  // never opened yet
  Record record{text ? text : "", type, level};
  if (GetCurrentThreadId() == windowThread) {
    // While the window is closed, prints from other threads keep waiting.
    if (m_open) DrainQueue();
    Show(record);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_queue.push_back(std::move(record));
  }
  // While the window is closed the record waits for the next drain.
  PostMessage(m_window.load(), kDrainMessage, 0, 0);
}

// One pass takes everything queued, so surplus drain messages find an empty queue. The lock is
// released before Show, letting other threads queue while the control is updated.
void Console_Windows::DrainQueue() {
  for (;;) {
    Record record;
    {
      std::lock_guard<std::mutex> guard(m_queueLock);
      if (m_queue.empty()) return;
      record = std::move(m_queue.front());
      m_queue.pop_front();
    }
    Show(record);
  }
}

void Console_Windows::Show(const Record& record) {
  if (!m_open || m_richEdit == nullptr) return;
  // At unload the process-wide manager may be gone already.
  IMgrConsole* manager = GetMgrConsole();
  // Verbosity is applied when a record is shown, not when it was queued. A filtered block marker
  // returns before m_depth changes.
  if (manager != nullptr && record.level > manager->GetVerbosity()) return;

  std::string text;
  // The indent uses the depth before the change: at m_depth 2 a block begin gets 8 spaces, its
  // contents 12, and its end also 12 before the depth returns to 2.
  if (record.type == kMessage || record.type == kBlockBegin || record.type == kBlockEnd)
    text = std::string(4 * static_cast<size_t>(m_depth), ' ') + record.text;
  if (record.type == kBlockBegin) {
    text += '\n';
    ++m_depth;
  } else if (record.type == kBlockEnd) {
    text += '\n';
    if (m_depth > 0) --m_depth;
  }

  CHARFORMAT format = FormatForLevel(record.level);
  DWORD_PTR length = 0;
  POINT scroll = {0, 0};
  CHARRANGE saved = {0, 0};
  CHARRANGE end = {0, 0};
  // The chain stops at the first failed send, so a stuck control costs one timeout, not six.
  // Scroll position and selection are read first because inserting at the end changes them.
  bool inserted = SendTimed(m_richEdit, EM_GETTEXTLENGTHEX, 0, 0, &length) &&
                  SendTimed(m_richEdit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll)) &&
                  SendTimed(m_richEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved)) &&
                  (end = {static_cast<int32_t>(length), static_cast<int32_t>(length)},
                   SendTimed(m_richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end))) &&
                  SendTimed(m_richEdit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)) &&
                  SendTimed(m_richEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  if (!inserted) return;
  // A selection starting at the old end means the reader was at the bottom. With 500 characters,
  // cpMin 500 follows the new text, while cpMin 120 gets its selection and scroll position back.
  if (saved.cpMin == static_cast<int32_t>(length)) {
    SendTimed(m_richEdit, EM_SCROLLCARET, 0, 0);  // the view follows new text
  } else {
    SendTimed(m_richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    SendTimed(m_richEdit, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  }
}

// Finds the popup by position: File is 0, and Verbosity is 2 after Save As and a separator, so
// reordering BuildMenuBar breaks this. Verbosity 3 checks the fourth item, Info.
void Console_Windows::UpdateVerbosityCheck() {
  HWND window = m_window.load();
  HMENU verbosity = GetSubMenu(GetSubMenu(GetMenu(window), 0), 2);
  CheckMenuRadioItem(verbosity, kCmdVerbositySilent, kCmdVerbosityDebug,
                     kCmdVerbositySilent + static_cast<UINT>(m_manager->GetVerbosity()), MF_BYCOMMAND);
  DrawMenuBar(window);
}

void Console_Windows::SaveAs() {
  FileDialogRequest request;
  request.owner = m_window.load();
  request.title = "Save Console Data As....";
  request.filters = {{"Text File (.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
  request.maxFileName = 256;
  request.defaultExtension = "txt";
  request.flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetSaveFileName(&request)) return;
  // Empties the file, because AppendPiece only appends, and leaves early if the path cannot be
  // written.
  FILE* file = fopen(request.fileName.c_str(), "w");
  if (file == nullptr) return;
  fclose(file);
  EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&request.fileName), 0, &AppendPiece};
  SendMessage(m_richEdit, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
}

void Console_Windows::ClearText() {
  // WM_CLEAR does not delete from a read-only control, so the flag is lifted for the deletion and
  // then restored.
  SendMessage(m_richEdit, EM_SETREADONLY, FALSE, 0);
  SendMessage(m_richEdit, EM_SETSEL, 0, -1);
  SendMessage(m_richEdit, WM_CLEAR, 0, 0);
  SendMessage(m_richEdit, EM_SETREADONLY, TRUE, 0);
}

static HMENU BuildMenuBar() {
  HMENU verbosity = CreatePopupMenu();
  const char* levels[] = {"&Silent", "&Error", "&Warning", "&Info", "&Verbose", "&Debug"};
  // Ids follow level order, because HandleMessage and UpdateVerbosityCheck convert between id and
  // level by offset.
  for (UINT i = 0; i < 6; ++i) AppendMenu(verbosity, MF_STRING, Console_Windows::kCmdVerbositySilent + i, levels[i]);
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, Console_Windows::kCmdSaveAs, "Save As...");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(verbosity), "&Verbosity");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, Console_Windows::kCmdCloseConsole, "&Close Console");
  HMENU edit = CreatePopupMenu();
  AppendMenu(edit, MF_STRING, Console_Windows::kCmdClear, "C&lear");
  AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenu(edit, MF_STRING, Console_Windows::kCmdCopy, "&Copy");
  AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenu(edit, MF_STRING, Console_Windows::kCmdSelectAll, "Select &All");
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  return bar;
}

LRESULT Console_Windows::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = m_window.load();
  switch (message) {
    case WM_SIZE:
      if (m_richEdit != nullptr) MoveWindow(m_richEdit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      // Close saves the placement first; DefWindowProc would destroy the window without doing so.
      Close();
      return 0;
    case WM_DESTROY:
      OnDestroyed();
      return 0;
    case WM_INITMENUPOPUP:
      UpdateVerbosityCheck();
      return 0;
    case kDrainMessage:
      DrainQueue();
      return 0;
    case WM_COMMAND: {
      int command = LOWORD(wParam);
      if (command >= kCmdVerbositySilent && command <= kCmdVerbosityDebug) {
        m_manager->SetVerbosity(command - kCmdVerbositySilent);
        UpdateVerbosityCheck();
        return 0;
      }
      switch (command) {
        // Posted, so this handler returns before the window is destroyed.
        case kCmdCloseConsole: PostMessage(window, WM_CLOSE, 0, 0); break;
        case kCmdSaveAs: SaveAs(); break;
        case kCmdCopy: SendMessage(m_richEdit, WM_COPY, 0, 0); break;
        case kCmdClear: ClearText(); break;
        case kCmdSelectAll:
          SetFocus(m_richEdit);
          SendMessage(m_richEdit, EM_SETSEL, 0, -1);
          break;
        default: break;
      }
      return 0;
    }
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

// Messages sent while CreateWindowEx is running arrive before Open has stored the object pointer,
// so WM_CREATE is handled without it and the others go to DefWindowProc.
LRESULT Console_Windows::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    SetMenu(hwnd, BuildMenuBar());
    return 0;
  }
  auto* console = reinterpret_cast<Console_Windows*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (console == nullptr || console->m_window.load() != hwnd) return DefWindowProc(hwnd, message, wParam, lParam);
  return console->HandleMessage(message, wParam, lParam);
}

}  // namespace Orvex
