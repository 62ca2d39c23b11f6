/*
 * Creates a page inside a host dialog from a copy of its template, with popup and caption styles
 * swapped for child and visible ones and its position set to 0, 0.
 */
#include <ulvane/UlvaneDialogPages.h>

CUlvaneStackedDialogPage::CUlvaneStackedDialogPage(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CUlvaneStackedDialogPage::CreatePage(CWnd* hostDialog) {
  const DialogTemplate* found = FindDialogTemplate(static_cast<int>(m_templateId));
  if (found == nullptr || hostDialog == nullptr) return FALSE;
  DialogTemplate child = *found;
  child.style = (child.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD | WS_VISIBLE;
  child.x = child.y = 0;
  return CreateIndirect(child, hostDialog);
}

BOOL CUlvaneStackedDialogPage::OnApply() { return TRUE; }
