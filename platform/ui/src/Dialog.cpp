// Dialogs run as models through a test driver; the built-in control classes.
#include <cstdio>
#include <vector>

#include <ui/Dialog.h>
#include <ui/Errors.h>
#include <ui/TestControl.h>

#include "Internal.h"

namespace ui::detail {
namespace {

const char kDialogClass[] = "#32770";

ui::test::DialogDriver& Driver() {
  static ui::test::DialogDriver driver;
  return driver;
}

std::vector<ui::test::RecordedDialog>& RecordedDialogs() {
  static std::vector<ui::test::RecordedDialog> dialogs;
  return dialogs;
}

DialogState* StateOf(HWND dialog) {
  Window* window = FindWindow(dialog);
  return window ? window->dialog.get() : nullptr;
}

bool Ended(HWND dialog) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DialogState* state = StateOf(dialog);
  return state == nullptr || state->ended;
}

// Hands every message to the dialog procedure; what it leaves unhandled
// gets the default dialog behaviour.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DLGPROC proc = nullptr;
  {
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
  std::call_once(once, [] {
    RegisterOne(kDialogClass, DialogWindowProc);
    RegisterOne("STATIC", ControlProc);
    RegisterOne("EDIT", ControlProc);
    RegisterOne("BUTTON", ControlProc);
  });
}

}  // namespace ui::detail

using namespace ui::detail;

const char* ControlClassName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kStatic: return "STATIC";
    case ControlKind::kEdit: return "EDIT";
    default: return "BUTTON";
  }
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner,
                               DLGPROC proc, LPARAM initParam) {
  RegisterControlClasses();
  if (dialogTemplate == nullptr || proc == nullptr || ConsumeFailure(ui::test::Operation::kDialog)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto copy = std::make_shared<const DialogTemplate>(*dialogTemplate);
  HWND dialog = CreateWindowEx(copy->exStyle, kDialogClass, copy->caption.c_str(), copy->style | WS_POPUP,
                               copy->x, copy->y, copy->width, copy->height, nullptr, nullptr, instance,
                               nullptr);
  if (dialog == nullptr) return -1;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    Window* window = FindWindow(dialog);
    window->dialog = std::make_unique<DialogState>();
    window->dialog->dialogTemplate = copy;
    window->dialog->proc = proc;
    window->dialog->owner = owner;
  }
  for (const DialogControl& control : copy->controls) {
    HWND child = CreateWindowEx(0, ControlClassName(control.kind), control.text.c_str(),
                                control.style | WS_CHILD | WS_VISIBLE, control.x, control.y,
                                control.width, control.height, dialog,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(control.id)), instance,
                                nullptr);
    if (child == nullptr) {
      DestroyWindow(dialog);
      return -1;
    }
  }
  SendMessage(dialog, WM_INITDIALOG, 0, initParam);

  ui::test::DialogDriver driver;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    driver = Driver();
  }
  ui::test::RecordedDialog record{copy->resourceId, GetWindowText(dialog), DescribeDialog(dialog), 0};
  if (!Ended(dialog)) {
    if (driver) {
      driver(dialog);
    } else {
      // Nobody can answer: show what the dialog said and close it.
      fprintf(stderr, "%s", record.text.c_str());
    }
  }
  if (!Ended(dialog)) SendMessage(dialog, WM_CLOSE, 0, 0);
  INT_PTR result = IDCANCEL;
  {
    std::lock_guard<std::recursive_mutex> guard(StateLock());
    DialogState* state = StateOf(dialog);
    if (state && state->ended) result = state->result;
    record.result = result;
    RecordedDialogs().push_back(record);
  }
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
  if (!state->ended) {
    state->ended = true;
    state->result = result;
  }
  return TRUE;
}

const DialogTemplate* GetDialogTemplate(HWND dialog) {
  std::lock_guard<std::recursive_mutex> guard(StateLock());
  DialogState* state = StateOf(dialog);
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
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(controlId), BN_CLICKED),
              reinterpret_cast<LPARAM>(control));
  return TRUE;
}

BOOL ClickCheckBox(HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  if (control == nullptr || !IsWindowEnabled(control)) return FALSE;
  UINT state = IsDlgButtonChecked(dialog, controlId);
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
  Driver() = nullptr;
  RecordedDialogs().clear();
}
}  // namespace ui::detail
