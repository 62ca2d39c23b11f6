// Dialogs of the class library and data exchange with their controls.
#include <ui/AfxDialog.h>
#include <ui/Errors.h>

#include "Internal.h"

// Runs dialogs from templates and copies values between their controls and variables. Create and
// DoModal look a template up by number and announce the object before the toolkit makes the
// window; messages then arrive in OnWndMsg, which turns initialisation, OK and Cancel into
// overridable-style handlers. OnInitDialog runs the exchange towards the controls, OnOK runs it
// back before ending the dialog. The DDX functions share one CDataExchange, which carries the
// direction and collects failure in m_bFailed.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

// Every message goes to the CDialog (the window is subclassed); what it
// leaves gets the toolkit's dialog defaults.
INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  // An attached control is left alone, so repeating the exchange does not subclass it twice.
  if (control.m_hWnd != nullptr) return;
  if (!control.SubclassDlgItem(static_cast<UINT>(id), exchange->m_pDlgWnd)) exchange->m_bFailed = TRUE;
}

// A missing control marks the exchange failed and leaves value untouched.
void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
  HWND item = ::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
  if (item == nullptr) {
    exchange->m_bFailed = TRUE;
    return;
  }
  if (exchange->m_bSaveAndValidate)
    value = ::GetWindowText(item);
  else
    ::SetWindowText(item, value.c_str());
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
  HWND item = ::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
  if (item == nullptr) {
    exchange->m_bFailed = TRUE;
    return;
  }
  if (exchange->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(item, BM_GETCHECK, 0, 0));
  else
    ::SendMessage(item, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

CDialog::CDialog() = default;
CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  const DialogTemplate* found = FindDialogTemplate(static_cast<int>(templateId));
  if (found == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  m_templateId = templateId;
  return CreateIndirect(*found, parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate& dialog, CWnd* parent) {
  if (m_hWnd != nullptr) return FALSE;
  // A null parent keeps the one given to the constructor.
  if (parent != nullptr) m_parent = parent;
  m_templateId = static_cast<UINT>(dialog.resourceId);
  // The creation call receives no pointer to this object (its last argument is 0), so the object
  // is announced beforehand.
  ui::detail::AfxBeginCreating(this);
  HWND hwnd = ::CreateDialogIndirectParam(nullptr, &dialog, m_parent ? m_parent->m_hWnd : nullptr, &AfxDlgProc, 0);
  ui::detail::AfxEndCreating();
  return hwnd != nullptr;
}

INT_PTR CDialog::DoModal() {
  const DialogTemplate* found = FindDialogTemplate(static_cast<int>(m_templateId));
  // -1 also answers a call made while this object already has a window.
  if (found == nullptr || m_hWnd != nullptr) return -1;
  ui::detail::AfxBeginCreating(this);
  const INT_PTR result =
      ::DialogBoxIndirectParam(nullptr, found, m_parent ? m_parent->m_hWnd : nullptr, &AfxDlgProc, 0);
  ui::detail::AfxEndCreating();
  return result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The base class goes first; a message it handles never reaches the defaults below.
  if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
  LRESULT answer = 0;
  if (message == WM_INITDIALOG) {
    answer = OnInitDialog();
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) {
    OnOK();
  } else if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) {
    OnCancel();
  } else {
    return FALSE;
  }
  if (result) *result = answer;
  return TRUE;
}
