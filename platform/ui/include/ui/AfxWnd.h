#pragma once
// The class library's window objects: command targets with message maps,
// CWnd over a window handle, and the controls the system uses (CEdit,
// CButton, CStatic, CProgressCtrl, CSliderCtrl).
//
// A CWnd is attached to a handle (a permanent association, FromHandle finds
// it) and, when it subclasses the window, receives the window's messages:
// WindowProc looks the message up in the class's message map, then in the
// base classes' maps; a message nobody maps goes to the window's own
// procedure (Default / DefWindowProc). Windows made through Create/CreateEx
// are subclassed before WM_CREATE arrives. When the window is destroyed the
// object is detached on WM_NCDESTROY and PostNcDestroy runs (an object may
// delete itself there or in its own WM_NCDESTROY handler after the base
// handler).

#include <string>

#include <ui/AfxObject.h>
#include <ui/Controls.h>
#include <ui/Handles.h>
#include <ui/Messages.h>
#include <ui/Window.h>

class CCmdTarget;
class CWnd;

// One message-map entry: the message, for WM_COMMAND the notification code
// and the range of control ids, and the function that unpacks the message
// and calls the member handler.
typedef LRESULT (*AfxMessageHandler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
struct AfxMessageMapEntry {
  UINT message;
  UINT code;
  UINT firstId;
  UINT lastId;
  AfxMessageHandler handler;  // null ends the table
};
struct AfxMessageMap {
  const AfxMessageMap* (*base)();
  const AfxMessageMapEntry* entries;
};

class CCmdTarget : public CObject {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &classCCmdTarget; }
  static const CRuntimeClass classCCmdTarget;
  // The entry for a message (for WM_COMMAND: its code and control id) in
  // this object's map and its bases' maps; null when none.
  const AfxMessageMapEntry* FindMessageEntry(UINT message, UINT code, UINT id) const;

 protected:
  static const AfxMessageMap* GetThisMessageMap();
  virtual const AfxMessageMap* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                        \
 protected:                                          \
  static const AfxMessageMap* GetThisMessageMap();   \
  const AfxMessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
  const AfxMessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }      \
  const AfxMessageMap* theClass::GetThisMessageMap() {                                      \
    using ThisClass [[maybe_unused]] = theClass;                                           \
    using TheBaseClass = baseClass;                                                         \
    static const AfxMessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                    \
  {0, 0, 0, 0, nullptr}};                                                    \
  static const AfxMessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                               \
  }

#define ORVEX_AFX_ENTRY(message, code, first, last, body) \
  {message, code, first, last, [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
     ThisClass* self = static_cast<ThisClass*>(target); (void)self; (void)wParam; (void)lParam; body }},

// int OnCreate(LPCREATESTRUCT)
#define ON_WM_CREATE() \
  ORVEX_AFX_ENTRY(WM_CREATE, 0, 0, 0, return self->OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam));)
// void OnDestroy()
#define ON_WM_DESTROY() ORVEX_AFX_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); return 0;)
// void OnNcDestroy()
#define ON_WM_NCDESTROY() ORVEX_AFX_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy(); return 0;)
// void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
#define ON_WM_CHAR()                                                                               \
  ORVEX_AFX_ENTRY(WM_CHAR, 0, 0, 0,                                                                \
                  self->OnChar(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),  \
                               HIWORD(static_cast<uintptr_t>(lParam)));                            \
                  return 0;)
// void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
#define ON_WM_KEYDOWN()                                                                              \
  ORVEX_AFX_ENTRY(WM_KEYDOWN, 0, 0, 0,                                                               \
                  self->OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)), \
                                  HIWORD(static_cast<uintptr_t>(lParam)));                           \
                  return 0;)
// void OnKillFocus(CWnd* newFocus), void OnSetFocus(CWnd* oldFocus)
#define ON_WM_KILLFOCUS() \
  ORVEX_AFX_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
#define ON_WM_SETFOCUS() \
  ORVEX_AFX_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
// BOOL OnHelpInfo(void* helpInfo)
#define ON_WM_HELPINFO() \
  ORVEX_AFX_ENTRY(WM_HELP, 0, 0, 0, return self->OnHelpInfo(reinterpret_cast<void*>(lParam));)
// void OnHScroll(UINT code, UINT position, CWnd* bar): bar is the control
// that scrolled (a trackbar), null for the window's own scroll bar.
#define ON_WM_HSCROLL()                                                             \
  ORVEX_AFX_ENTRY(WM_HSCROLL, 0, 0, 0,                                              \
                  self->OnHScroll(LOWORD(wParam), HIWORD(wParam),                   \
                                  CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); \
                  return 0;)
// LRESULT handler(WPARAM, LPARAM), for any message number (registered ones
// too: the number is read when the map is first used).
#define ON_MESSAGE(message, memberFxn) \
  ORVEX_AFX_ENTRY(message, 0, 0, 0, return self->memberFxn(wParam, lParam);)
// void handler(WPARAM, LPARAM), for messages posted to a CWinThread.
#define ON_THREAD_MESSAGE(message, memberFxn) \
  ORVEX_AFX_ENTRY(message, 0, 0, 0, self->memberFxn(wParam, lParam); return 0;)
// void handler(), for a notification code of a control id.
#define ON_CONTROL(code, id, memberFxn) \
  ORVEX_AFX_ENTRY(WM_COMMAND, code, static_cast<UINT>(id), static_cast<UINT>(id), self->memberFxn(); return 0;)
#define ON_COMMAND(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)

class CDataExchange;

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  CWnd();
  // A window still attached is destroyed without calling into the object.
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to the handle; for a handle without one, a
  // temporary object (kept until the window is gone). Null for null.
  static CWnd* FromHandle(HWND hwnd);
  // The attached object only.
  static CWnd* FromHandlePermanent(HWND hwnd);

  // Associates without taking the messages; FALSE when either side is
  // attached already or the handle is dead.
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Associates and takes the window's messages.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // Makes a window of the class (null: the library's plain class) on the
  // calling thread; the object receives WM_CREATE.
  virtual BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                        int width, int height, HWND parent, UINT idOrMenu, void* param = nullptr);
  virtual BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id, void* param = nullptr);
  virtual BOOL DestroyWindow();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Dispatches through the message maps; FALSE when nothing handles it.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The window's own procedure (the one replaced when subclassing).
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Offered every message meant for this window or a child before it is
  // dispatched; TRUE when handled.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // After WM_NCDESTROY, once the object is detached.
  virtual void PostNcDestroy();
  virtual void DoDataExchange(CDataExchange* exchange);
  // Runs DoDataExchange: FALSE puts values into the controls, TRUE reads them.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // The message being handled, to its window's own procedure.
  LRESULT Default();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  void SetWindowText(const char* text);
  void SetWindowText(const wchar_t* text);
  void GetWindowText(std::string& text) const;
  void GetWindowText(std::wstring& text) const;
  int GetWindowTextLength() const;

  CWnd* GetParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add);
  // Rectangles as the toolkit keeps them (a child's in its parent's client
  // coordinates).
  void GetWindowRect(RECT* rect) const;
  void GetClientRect(RECT* rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  void Invalidate(BOOL erase = TRUE);
  BOOL RedrawWindow();
  void UpdateWindow();
  void SetFont(HFONT font, BOOL redraw = TRUE);
  HFONT GetFont() const;

  // Default handlers: each passes its message to Default().
  int OnCreate(CREATESTRUCT* create);
  void OnDestroy();
  void OnNcDestroy();
  void OnChar(UINT character, UINT repeat, UINT flags);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKillFocus(CWnd* newFocus);
  void OnSetFocus(CWnd* oldFocus);
  BOOL OnHelpInfo(void* helpInfo);
  void OnHScroll(UINT code, UINT position, CWnd* bar);

 protected:
  DECLARE_MESSAGE_MAP()
  WNDPROC m_superProc = nullptr;

 private:
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend void AfxAttachCreating(HWND);
  bool m_temporary = false;
};

// The procedure of subclassed windows.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;
  // Selects [start, end) (end -1: to the end) and scrolls the caret into
  // view unless told not to.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const char* text);
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;
  int GetCheck() const;
  void SetCheck(int check);
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Answers the previous position.
  int SetPos(int position);
  int GetPos() const;
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void GetRange(int& minimum, int& maximum) const;
  void SetPos(int position);
  int GetPos() const;
  int SetLineSize(int size);
  int SetPageSize(int size);
  int GetLineSize() const;
  int GetPageSize() const;
};
