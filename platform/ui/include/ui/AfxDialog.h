#pragma once
// Dialogs of the class library. A CDialog is made from a dialog template
// registered by resource id (Dialog.h): modeless with Create, modal with
// DoModal (run through the toolkit's dialog driver, so it never waits).
// WM_INITDIALOG reaches OnInitDialog, whose default runs DoDataExchange to
// bind the member controls (DDX_Control) to the template's controls by id.
// The OK and Cancel buttons reach OnOK and OnCancel.

#include <ui/AfxWnd.h>
#include <ui/Dialog.h>

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  // Set when an exchange failed (a control missing).
  BOOL m_bFailed = FALSE;
};

// Subclasses the dialog's control `id` into `control` (once).
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
// The text of an edit control.
void DDX_Text(CDataExchange* exchange, int id, std::string& value);
// The check state of a button.
void DDX_Check(CDataExchange* exchange, int id, int& value);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  // Modeless: makes the dialog from the registered template; FALSE when the
  // template is unknown or the window cannot be made.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  // Modeless from a template given as data (a page adjusted to be a child).
  BOOL CreateIndirect(const DialogTemplate& dialog, CWnd* parent = nullptr);
  // Modal: answers the EndDialog result (IDCANCEL when closed unanswered),
  // -1 when the dialog cannot be made.
  INT_PTR DoModal();

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  void EndDialog(int result);

  UINT TemplateId() const { return m_templateId; }
  CWnd* ParentWindow() const { return m_parent; }

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  UINT m_templateId = 0;
  CWnd* m_parent = nullptr;
};
