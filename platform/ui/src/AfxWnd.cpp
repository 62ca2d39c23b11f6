// Command targets, message maps, CWnd and the control classes.
#include <map>
#include <mutex>
#include <vector>

#include <ui/AfxDialog.h>
#include <ui/AfxWnd.h>
#include <ui/Errors.h>

#include "Internal.h"

using ui::detail::Utf8FromWide;
using ui::detail::WideFromUtf8;

// Binds C++ objects to window handles and routes messages through message maps. SubclassWindow
// enters the object in the permanent handle map and installs AfxWndProc; a message then passes
// through WindowProc and OnWndMsg, and goes to the window's former procedure when no entry
// matches. A thread-local stack of messages in progress lets Default pass on the innermost one. On
// WM_NCDESTROY the binding is undone before PostNcDestroy, where an object may delete itself. The
// control classes mostly turn method calls into messages sent to their windows.
const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", nullptr, RUNTIME_CLASS(CObject)};
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

const AfxMessageMap* CCmdTarget::GetThisMessageMap() {
  // An entry with a null handler ends a table. This table is otherwise empty, and its null base
  // ends the chain of maps.
  static const AfxMessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
  static const AfxMessageMap map = {nullptr, entries};
  return &map;
}

const AfxMessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AfxMessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  // Starts at the map that GetMessageMap returns and follows the bases, so an entry of a derived
  // class hides one of its base for the same message.
  for (const AfxMessageMap* map = GetMessageMap(); map != nullptr; map = map->base ? map->base() : nullptr) {
    for (const AfxMessageMapEntry* entry = map->entries; entry->handler != nullptr; ++entry) {
      if (entry->message != message) continue;
      // Only WM_COMMAND compares the code and the id range: firstId 100 and lastId 109 accept ids
      // 100 to 109. Other messages match on the number alone.
      if (message == WM_COMMAND && (entry->code != code || id < entry->firstId || id > entry->lastId)) continue;
      return entry;
    }
  }
  return nullptr;
}

namespace {

const char kPlainClass[] = "AfxWnd";

// The lock guards both maps. The permanent map only points to its objects, while the temporary map
// owns the wrappers that FromHandle makes. A handle is entered in the permanent map by Attach
// alone.
struct Maps {
  std::mutex lock;
  std::map<HWND, CWnd*> permanent;
  std::map<HWND, std::unique_ptr<CWnd>> temporary;
};

Maps& WindowMaps() {
  // Never destroyed: windows may outlive static destruction.
  static Maps* maps = new Maps();
  return *maps;
}

// The messages being handled on this thread, innermost last (Default()).
thread_local std::vector<MSG> t_current;
// The object waiting for the window that CreateEx is making.
thread_local CWnd* t_creating = nullptr;

// call_once makes one thread register the class while others that arrive at the same time wait for
// it.
void EnsurePlainClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS info = {};
    info.lpfnWndProc = ::DefWindowProc;
    info.lpszClassName = kPlainClass;
    info.cursor = IDC_ARROW;
    RegisterClass(&info);
  });
}

}  // namespace

void AfxAttachCreating(HWND hwnd);

namespace ui::detail {

// Must be paired with AfxEndCreating around the creation call. CreateEx does not attach the object
// itself; that is left to AfxAttachCreating, which the hook calls with the new handle.
void AfxBeginCreating(CWnd* wnd) {
  t_creating = wnd;
  SetCreationHook(&AfxAttachCreating);
}

void AfxEndCreating() {
  t_creating = nullptr;
  SetCreationHook(nullptr);
}

// Tells the destructor that the window is already going away, as when PostNcDestroy deletes the
// object, so it must not call DestroyWindow again. The whole stack is searched because other
// messages may be nested inside WM_NCDESTROY.
bool AfxHandlingNcDestroy(HWND hwnd) {
  for (const MSG& msg : t_current)
    if (msg.hwnd == hwnd && msg.message == WM_NCDESTROY) return true;
  return false;
}

}  // namespace ui::detail

void AfxAttachCreating(HWND hwnd) {
  CWnd* wnd = t_creating;
  // Disarmed before subclassing, so that a further window made during this creation, such as a
  // child, is not taken for the one being waited for.
  t_creating = nullptr;
  ui::detail::SetCreationHook(nullptr);
  if (wnd != nullptr) wnd->SubclassWindow(hwnd);
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  // A window can keep this procedure after its object has let go; its messages then get the
  // default handling.
  if (wnd == nullptr) return ::DefWindowProc(hwnd, message, wParam, lParam);
  t_current.push_back({hwnd, message, wParam, lParam});
  // The object may be gone when WindowProc returns (it may delete itself).
  const LRESULT result = wnd->WindowProc(message, wParam, lParam);
  // The stack belongs to the thread and not to the object, so this works even after the object has
  // deleted itself.
  t_current.pop_back();
  if (message == WM_NCDESTROY) {
    // A handler that did not reach CWnd::OnNcDestroy leaves the object
    // attached to a dead handle; it is still alive (its destructor would
    // have detached it), so detach it now.
    std::lock_guard<std::mutex> guard(WindowMaps().lock);
    // Looked up by handle again, because wnd may point to a deleted object here.
    auto found = WindowMaps().permanent.find(hwnd);
    if (found != WindowMaps().permanent.end()) {
      found->second->m_hWnd = nullptr;
      WindowMaps().permanent.erase(found);
    }
  }
  return result;
}

namespace ui::detail {

BOOL AfxPreTranslateMessage(MSG* msg) {
  // The object of the target window is asked first, then those of its parents, until one returns
  // TRUE. Windows without a permanent object are passed over.
  for (HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (wnd != nullptr && wnd->PreTranslateMessage(msg)) return TRUE;
    // PreTranslateMessage may have destroyed the window, and then there is no parent left to ask
    // for.
    if (!::IsWindow(hwnd)) break;
  }
  return FALSE;
}

}  // namespace ui::detail

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // Kept in a local because UnsubclassWindow clears m_hWnd.
  HWND hwnd = m_hWnd;
  // A temporary object only borrows its handle, so deleting the wrapper must leave the window
  // alone.
  if (hwnd == nullptr || m_temporary) return;
  // Give the window its own procedure back before destroying it, so that no
  // message reaches this half-destroyed object.
  UnsubclassWindow();
  if (m_hWnd != nullptr) Detach();
  if (::IsWindow(hwnd) && !ui::detail::AfxHandlingNcDestroy(hwnd)) ::DestroyWindow(hwnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(WindowMaps().lock);
  auto found = WindowMaps().permanent.find(hwnd);
  return found == WindowMaps().permanent.end() ? nullptr : found->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  // Done before taking the lock, since FromHandlePermanent locks the same non-recursive mutex.
  if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
  if (!::IsWindow(hwnd)) return nullptr;
  Maps& maps = WindowMaps();
  std::lock_guard<std::mutex> guard(maps.lock);
  // Forget the temporary objects of windows that are gone.
  for (auto it = maps.temporary.begin(); it != maps.temporary.end();)
    it = ::IsWindow(it->first) ? std::next(it) : maps.temporary.erase(it);
  // The map keeps ownership, so callers must not delete the result. It lasts until a later call
  // finds the window gone or Attach binds a permanent object to the handle.
  std::unique_ptr<CWnd>& slot = maps.temporary[hwnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
    slot->m_temporary = true;
  }
  return slot.get();
}

BOOL CWnd::Attach(HWND hwnd) {
  // Keeps the pairing one to one: an object that already has a window is refused here, and a
  // window that already has a permanent object is refused below.
  if (hwnd == nullptr || m_hWnd != nullptr || !::IsWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> guard(WindowMaps().lock);
  if (WindowMaps().permanent.count(hwnd)) return FALSE;
  WindowMaps().permanent[hwnd] = this;
  // Deletes the borrowed wrapper, so pointers that FromHandle returned earlier for this window
  // become invalid.
  WindowMaps().temporary.erase(hwnd);
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (hwnd == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(WindowMaps().lock);
  auto found = WindowMaps().permanent.find(hwnd);
  // The entry is removed only if it is this object's own; a temporary object has none and must not
  // unbind another object.
  if (found != WindowMaps().permanent.end() && found->second == this) WindowMaps().permanent.erase(found);
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  // Attached before the procedure is swapped, so that AfxWndProc finds the object from the first
  // message on.
  if (!Attach(hwnd)) return FALSE;
  const LONG_PTR previous = ::GetWindowLongPtr(hwnd, GWLP_WNDPROC);
  m_superProc = reinterpret_cast<WNDPROC>(previous);
  // If the window already used AfxWndProc, forwarding to it would come straight back here without
  // end. Null makes DefWindowProc use the system default instead.
  if (m_superProc == &AfxWndProc) m_superProc = nullptr;
  ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (parent == nullptr) return FALSE;
  HWND item = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return item != nullptr && SubclassWindow(item);
}

HWND CWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return nullptr;
  // With no saved procedure the window keeps AfxWndProc, which falls back to the default once the
  // object is detached.
  if (m_superProc != nullptr && ::IsWindow(m_hWnd))
    ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_superProc));
  m_superProc = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, UINT idOrMenu, void* param) {
  if (m_hWnd != nullptr) return FALSE;
  // A null class name selects the plain class, registered on first use.
  if (className == nullptr) {
    EnsurePlainClass();
    className = kPlainClass;
  }
  ui::detail::AfxBeginCreating(this);
  HWND hwnd = ::CreateWindowEx(exStyle, className, windowName, style, x, y, width, height, parent,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(idOrMenu)), nullptr, param);
  // Still pending when no window was made.
  ui::detail::AfxEndCreating();
  return hwnd != nullptr;
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, void* param) {
  // The rectangle holds edges while CreateEx takes sizes: left 10 and right 110 give a width of
  // 100.
  return CreateEx(0, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, param);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The default runs only when no handler was found; a handler's answer of 0 is still its answer.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // For WM_COMMAND the high word of wParam is the notification code and the low word the id:
  // 0x03000064 gives code 0x300 and id 100.
  const AfxMessageMapEntry* entry = FindMessageEntry(message, HIWORD(wParam), LOWORD(wParam));
  if (entry == nullptr) return FALSE;
  // The handler may delete this object, so no member may be used after this call.
  const LRESULT answer = entry->handler(this, wParam, lParam);
  if (result) *result = answer;
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = m_hWnd;
  // After OnNcDestroy has detached the object, m_hWnd is null and the handle is taken from the
  // message in progress.
  if (hwnd == nullptr && !t_current.empty()) hwnd = t_current.back().hwnd;
  if (m_superProc != nullptr) return ::CallWindowProc(m_superProc, hwnd, message, wParam, lParam);
  return ::DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::PostNcDestroy() {}
void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  // DoDataExchange returns nothing, so a failure is reported through the m_bFailed flag of this
  // exchange object.
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return !exchange.m_bFailed;
}

// Passes on the message as it arrived, so changes a handler made to its own arguments have no
// effect. Outside a message it returns 0.
LRESULT CWnd::Default() {
  if (t_current.empty()) return 0;
  const MSG current = t_current.back();
  return DefWindowProc(current.message, current.wParam, current.lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(const char* text) { ::SetWindowText(m_hWnd, text); }
// The wide overloads convert to and from UTF-8 around the char functions.
void CWnd::SetWindowText(const wchar_t* text) { ::SetWindowText(m_hWnd, Utf8FromWide(text).c_str()); }
void CWnd::GetWindowText(std::string& text) const { text = ::GetWindowText(m_hWnd); }
void CWnd::GetWindowText(std::wstring& text) const { text = WideFromUtf8(::GetWindowText(m_hWnd)); }
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

// These lookups may return a temporary object from FromHandle, so the pointer is for immediate use
// and should not be stored.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
  const DWORD style = GetStyle();
  // Removal comes first, so a bit named in both masks ends up set. Style 6 with remove 2 and add 1
  // gives 5; if nothing changes, the window is not touched and the result is FALSE.
  const DWORD changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
  return TRUE;
}

void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
  ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, width, height, flags);
}
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
BOOL CWnd::RedrawWindow() { return ::InvalidateRect(m_hWnd, nullptr, TRUE); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::SetFont(HFONT font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
HFONT CWnd::GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }

// The base handlers ignore their arguments and call Default, so an override that calls its base
// hands the original message to the former procedure.
int CWnd::OnCreate(CREATESTRUCT*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() {
  // Must come first: UnsubclassWindow clears m_superProc, and the former procedure would then miss
  // WM_NCDESTROY.
  Default();
  // Give the window its own procedure back and let go of it.
  UnsubclassWindow();
  // Stays last because an override may delete this object.
  PostNcDestroy();
}
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
BOOL CWnd::OnHelpInfo(void*) { return static_cast<BOOL>(Default()); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }

// A derived map with its own WM_NCDESTROY entry hides this one, so its handler has to call
// CWnd::OnNcDestroy to release the window in the normal order.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("EDIT", nullptr, style, rect, parent, id);
}
void CEdit::SetSel(int start, int end, BOOL noScroll) {
  // A negative start such as -1 arrives sign-extended. Setting the selection and scrolling to the
  // caret are separate messages, and noScroll leaves out the second.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end);
  if (!noScroll) SendMessage(EM_SCROLLCARET);
}
void CEdit::GetSel(int& start, int& end) const {
  // The control writes through these pointers; the zeros remain if the window does not answer.
  DWORD s = 0, e = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}
// TRUE lets the user undo the replacement.
void CEdit::ReplaceSel(const char* text) { SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text)); }

BOOL CButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("BUTTON", caption, style, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("STATIC", text, style, rect, parent, id);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(PROGRESS_CLASS, nullptr, style, rect, parent, id);
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(static_cast<intptr_t>(lower)), upper);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // PBM_GETRANGE returns the lower limit for TRUE and the upper one for FALSE.
  lower = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE));
  upper = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE));
}
// The result is the position before the change.
int CProgressCtrl::SetPos(int position) {
  return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(static_cast<intptr_t>(position))));
}
int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(TRACKBAR_CLASS, nullptr, style, rect, parent, id);
}
void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
  // Redraw is requested with the second message only, so the slider is not repainted with just one
  // limit changed.
  SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
  SendMessage(TBM_SETRANGEMAX, redraw, maximum);
}
void CSliderCtrl::GetRange(int& minimum, int& maximum) const {
  minimum = static_cast<int>(SendMessage(TBM_GETRANGEMIN));
  maximum = static_cast<int>(SendMessage(TBM_GETRANGEMAX));
}
void CSliderCtrl::SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, position); }
int CSliderCtrl::GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
// The size travels in lParam, and the result is the previous size.
int CSliderCtrl::SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
int CSliderCtrl::SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
int CSliderCtrl::GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
