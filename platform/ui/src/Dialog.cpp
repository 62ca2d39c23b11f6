// Dialogs run as models through a test driver; the built-in control classes.
#include <cstdio>
#include <map>
#include <vector>

#include <ui/Controls.h>
#include <ui/Dialog.h>
#include <ui/Errors.h>
#include <ui/TestControl.h>

#include "Internal.h"

namespace ui::detail {
namespace {

// Builds dialogs from templates and runs them without a message loop of their own. MakeDialog()
// creates the window, attaches its DialogState and adds the controls, after which the caller sends
// WM_INITDIALOG. A modal dialog is then handed to the test driver, whose button presses reach the
// dialog procedure, which can finish it through EndDialog(). If it is still open after that it
// gets WM_CLOSE, and the outcome is recorded before the window is destroyed. A modeless dialog is
// returned to its creator instead. StateLock() guards the shared state but is released before
// drivers and dialog procedures run.
const char kDialogClass[] = "#32770";

ui::test::DialogDriver& Driver() {
  static auto& driver = *new ui::test::DialogDriver();
  return driver;
}

std::vector<ui::test::RecordedDialog>& RecordedDialogs() {
  static auto& dialogs = *new std::vector<ui::test::RecordedDialog>();
  return dialogs;
}

// The caller holds StateLock(), and the pointer is good only while the window lives. Null means
// either a dead handle or a window that is no dialog.
DialogState* StateOf(HWND dialog) {
  Window* window = FindWindow(dialog);
  return window ? window->dialog.get() : nullptr;
}

bool Ended(HWND dialog) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DialogState* state = StateOf(dialog);
  // A destroyed dialog counts as ended, so callers need no separate check after a handler or
  // driver has run.
  return state == nullptr || state->ended;
}

// Hands every message to the dialog procedure; what it leaves unhandled
// gets the default dialog behaviour.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = nullptr;
  {
    // The procedure is copied out so that it can run without the lock. It is still null while
    // CreateWindowEx() runs, because the state is attached afterwards; messages arriving then get
    // the default behaviour.
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    if (DialogState* state = StateOf(hwnd)) proc = state->proc;
  }
  if (proc != nullptr && proc(hwnd, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_CLOSE:
      // The default of closing a dialog is its cancel command.
      SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    case WM_INITDIALOG:
      return TRUE;
    default:
      return 0;
  }
}

LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterOne(const char* name, WNDPROC proc) {
  WNDCLASS info = {};
  info.lpfnWndProc = proc;
  info.lpszClassName = name;
  info.cursor = IDC_ARROW;
  RegisterClass(&info);
}

}  // namespace

void RegisterControlClasses() {
  static std::once_flag once;
  // MakeDialog() calls this every time. call_once makes the repeats cheap and lets a second thread
  // wait until the classes are registered.
  std::call_once(once, [] {
    RegisterOne(kDialogClass, DialogWindowProc);
    RegisterOne("STATIC", ControlProc);
    RegisterOne("EDIT", EditControlProc);
    RegisterOne("BUTTON", ButtonControlProc);
    RegisterOne(PROGRESS_CLASS, ProgressControlProc);
    RegisterOne(TRACKBAR_CLASS, TrackbarControlProc);
  });
}

}  // namespace ui::detail

using namespace ui::detail;

const char* ControlClassName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kStatic: return "STATIC";
    case ControlKind::kEdit: return "EDIT";
    case ControlKind::kProgress: return PROGRESS_CLASS;
    case ControlKind::kTrackbar: return TRACKBAR_CLASS;
    default: return "BUTTON";
  }
}

namespace {

// Makes the dialog window and its controls; null on failure.
HWND MakeDialog(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                bool modeless) {
  RegisterControlClasses();
  // The failure check comes last, so a call with bad arguments does not use up an injected
  // failure.
  if (dialogTemplate == nullptr || proc == nullptr || ConsumeFailure(ui::test::Operation::kDialog)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The dialog keeps its own copy, so the caller's template may go away while the window lives.
  auto copy = std::make_shared<const DialogTemplate>(*dialogTemplate);
  // A modeless dialog with WS_CHILD lives inside its owner (property pages).
  const bool child = modeless && (copy->style & WS_CHILD) != 0;
  // A dialog that is not a child becomes a popup without a parent; its owner is then remembered
  // only in DialogState.
  const DWORD style = child ? copy->style : (copy->style | WS_POPUP);
  HWND dialog = CreateWindowEx(copy->exStyle, kDialogClass, copy->caption.c_str(), style, copy->x, copy->y,
                               copy->width, copy->height, child ? owner : nullptr, nullptr, instance, nullptr);
  if (dialog == nullptr) return nullptr;
  {
    // The state goes in before the controls are made, so a message that reaches the dialog
    // meanwhile already finds its procedure.
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    Window* window = FindWindow(dialog);
    window->dialog = std::make_unique<DialogState>();
    window->dialog->dialogTemplate = copy;
    window->dialog->proc = proc;
    window->dialog->owner = owner;
    window->dialog->modeless = modeless;
  }
  for (const DialogControl& control : copy->controls) {
    // For a child window the menu argument carries the control id, which GetDlgItem() later
    // searches for.
    HWND child = CreateWindowEx(0, ControlClassName(control.kind), control.text.c_str(),
                                control.style | WS_CHILD | WS_VISIBLE, control.x, control.y,
                                control.width, control.height, dialog,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(control.id)), instance,
                                nullptr);
    if (child == nullptr) {
      DestroyWindow(dialog);
      return nullptr;
    }
  }
  return dialog;
}

std::map<int, std::shared_ptr<const DialogTemplate>>& Templates() {
  static std::map<int, std::shared_ptr<const DialogTemplate>> templates;
  return templates;
}

bool SameControl(const DialogControl& a, const DialogControl& b) {
  return a.id == b.id && a.kind == b.kind && a.text == b.text && a.x == b.x && a.y == b.y &&
         a.width == b.width && a.height == b.height && a.style == b.style;
}

bool SameTemplate(const DialogTemplate& a, const DialogTemplate& b) {
  if (a.resourceId != b.resourceId || a.caption != b.caption || a.style != b.style ||
      a.exStyle != b.exStyle || a.fontFace != b.fontFace || a.fontPoints != b.fontPoints || a.x != b.x ||
      a.y != b.y || a.width != b.width || a.height != b.height || a.controls.size() != b.controls.size())
    return false;
  // The sizes were compared above, so the index is valid in both lists. Order counts: the same
  // controls in another order make a different template.
  for (size_t i = 0; i < a.controls.size(); ++i)
    if (!SameControl(a.controls[i], b.controls[i])) return false;
  return true;
}

}  // namespace

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM initParam) {
  HWND dialog = MakeDialog(instance, dialogTemplate, owner, proc, true);
  // The handler may already end the dialog here, so a returned handle does not prove that it is
  // still open; IsDialogEnded() tells.
  if (dialog != nullptr) SendMessage(dialog, WM_INITDIALOG, 0, initParam);
  return dialog;
}

BOOL IsDialogEnded(HWND dialog) { return Ended(dialog); }

BOOL RegisterDialogTemplate(const DialogTemplate& dialog) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  auto found = Templates().find(dialog.resourceId);
  if (found != Templates().end()) {
    // Registering an identical template again succeeds. A different one under the same id is
    // refused, and the first stays.
    if (SameTemplate(*found->second, dialog)) return TRUE;
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return FALSE;
  }
  Templates()[dialog.resourceId] = std::make_shared<const DialogTemplate>(dialog);
  return TRUE;
}

const DialogTemplate* FindDialogTemplate(int resourceId) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  auto found = Templates().find(resourceId);
  return found == Templates().end() ? nullptr : found->second.get();
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM initParam) {
  HWND dialog = MakeDialog(instance, dialogTemplate, owner, proc, false);
  if (dialog == nullptr) return -1;
  std::shared_ptr<const DialogTemplate> copy;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    // Holding a share keeps the template alive for the record below, even if a handler destroys
    // the dialog.
    copy = StateOf(dialog)->dialogTemplate;
  }
  SendMessage(dialog, WM_INITDIALOG, 0, initParam);

  ui::test::DialogDriver driver;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    // The driver is copied so that it runs without the lock and may itself open dialogs or replace
    // the driver.
    driver = Driver();
  }
  // Taken after WM_INITDIALOG but before the driver acts, so the record shows the dialog as first
  // presented. The 0 is replaced by the real result below.
  ui::test::RecordedDialog record{copy->resourceId, GetWindowText(dialog), DescribeDialog(dialog), 0};
  // A dialog that ended itself during WM_INITDIALOG skips the driver but is still recorded.
  if (!Ended(dialog)) {
    if (driver) {
      driver(dialog);
    } else {
      // Nobody can answer: show what the dialog said and close it.
      fprintf(stderr, "%s", record.text.c_str());
    }
  }
  if (!Ended(dialog)) SendMessage(dialog, WM_CLOSE, 0, 0);
  // Stands when the dialog was destroyed without a result, or when its procedure did not end it
  // even on WM_CLOSE.
  INT_PTR result = IDCANCEL;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    DialogState* state = StateOf(dialog);
    if (state && state->ended) result = state->result;
    record.result = result;
    // Records are added as dialogs finish, so one opened from inside another comes before it.
    RecordedDialogs().push_back(record);
  }
  // The driver or the dialog procedure may have destroyed the window already.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DialogState* state = StateOf(dialog);
  if (state == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The first result wins: ending with 1 and then with 2 keeps 1, and both calls answer TRUE.
  if (!state->ended) {
    state->ended = true;
    state->result = result;
  }
  // A modeless dialog is only hidden here; its window and state remain until someone destroys it.
  // A modal one is destroyed by DialogBoxIndirectParam().
  if (state->modeless)
    if (Window* window = FindWindow(dialog)) window->visible = false;
  return TRUE;
}

const DialogTemplate* GetDialogTemplate(HWND dialog) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DialogState* state = StateOf(dialog);
  // The pointer belongs to the dialog's state, so it must not be kept beyond the life of the
  // window.
  return state ? state->dialogTemplate.get() : nullptr;
}

HWND GetDialogOwner(HWND dialog) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DialogState* state = StateOf(dialog);
  return state ? state->owner : nullptr;
}

std::string DescribeDialog(HWND dialog) {
  const DialogTemplate* dialogTemplate = GetDialogTemplate(dialog);
  if (dialogTemplate == nullptr) return std::string();
  std::string text = "[" + GetWindowText(dialog) + "]\n";
  for (const DialogControl& control : dialogTemplate->controls) {
    // Several labels can share IDC_STATIC, so a lookup by id could not tell them apart and their
    // template text is used. Other controls show their current text.
    std::string value = control.id == IDC_STATIC ? control.text : GetDlgItemText(dialog, control.id);
    if (value.empty()) continue;
    text += value;
    if (text.back() != '\n') text += '\n';
  }
  return text;
}

namespace ui::test {

void SetDialogDriver(DialogDriver driver) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  Driver() = std::move(driver);
}

BOOL PressButton(HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  if (control == nullptr || !IsWindowEnabled(control) || Ended(dialog)) return FALSE;
  // The command goes straight to the dialog rather than through the button. TRUE means that it was
  // sent, not that the dialog acted on it.
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(controlId), BN_CLICKED),
              reinterpret_cast<LPARAM>(control));
  return TRUE;
}

BOOL ClickCheckBox(HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  if (control == nullptr || !IsWindowEnabled(control)) return FALSE;
  UINT state = IsDlgButtonChecked(dialog, controlId);
  // The mark changes before the click is reported, so the dialog procedure reads the new state.
  // Every state other than checked becomes checked.
  CheckDlgButton(dialog, controlId, state == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  return PressButton(dialog, controlId);
}

std::vector<RecordedDialog> Dialogs() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  return RecordedDialogs();
}

}  // namespace ui::test

namespace ui::detail {
void ResetDialogs() {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  // Without a driver, a later modal dialog prints its text to stderr and is sent WM_CLOSE.
  Driver() = nullptr;
  RecordedDialogs().clear();
}
}  // namespace ui::detail
