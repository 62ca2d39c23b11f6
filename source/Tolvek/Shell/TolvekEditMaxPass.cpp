/*
 * Runs a self-deleting edit box whose value is committed while its window is being destroyed.
 * Enter and Escape merely move the focus to the parent; losing the focus destroys the window, and
 * OnNcDestroy then hands the text to the HUD unless the edit was cancelled.
 */
#include "Shell/TolvekEditMaxPass.h"

#include <algorithm>

#include <ui/Keyboard.h>
#include <ui/Text.h>
#include <ulvane/KvBasics.h>
#include <ulvane/MpxVariant.h>

#include "Shell/TolvekHUD.h"

BEGIN_MESSAGE_MAP(CEditMaxPass, CEdit)
ON_WM_CREATE()
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CEditMaxPass::CEditMaxPass(CTolvekHUD* hud, const CQFTString& initial) : m_pHUD(hud), m_initial(initial) {}

int CEditMaxPass::OnCreate(CREATESTRUCT* create) {
  const int result = CEdit::OnCreate(create);
  if (result == -1) return result;
  if (CWnd* parent = GetParent()) SetFont(reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT)));
  SetWindowText(static_cast<const wchar_t*>(m_initial));
  SetFocus();
  // Selects the whole text, so the first typed digit replaces the old value.
  SendMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
  SendMessage(EM_SCROLLCARET);
  return result;
}

void CEditMaxPass::OnChar(UINT character, UINT repeat, UINT flags) {
  CWnd* parent = GetParent();
  if (character == VK_ESCAPE) {
    // Must be set before the focus moves. SetFocus sends WM_KILLFOCUS at once, which destroys the
    // window and deletes this object, so no member may be touched afterwards.
    m_bCancelled = true;
    if (parent) parent->SetFocus();
    return;
  }
  if (character == VK_RETURN) {
    if (parent) parent->SetFocus();
    return;
  }
  CEdit::OnChar(character, repeat, flags);
  FitText();
}

void CEditMaxPass::FitText() {
  CWnd* parent = GetParent();
  if (!parent) return;
  std::wstring text;
  GetWindowText(text);
  const HFONT font = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT));
  // Measured with the parent's font, which OnCreate gave to the edit. A text 70 wide needs 75; the
  // edit grows but does not shrink.
  const int needed = MeasureText(font, KV_Narrow(text)).cx + 5;
  RECT rect{}, client{};
  GetWindowRect(&rect);
  parent->GetClientRect(&client);
  if (rect.right - rect.left >= needed) return;
  rect.right = std::min(rect.left + needed, client.right);
  MoveWindow(rect, TRUE);
}

void CEditMaxPass::OnKillFocus(CWnd* newFocus) {
  CEdit::OnKillFocus(newFocus);
  // This object is deleted during the call, so it has to stay the last statement.
  DestroyWindow();
}

void CEditMaxPass::OnNcDestroy() {
  if (!m_bCancelled && m_pHUD) {
    std::wstring text;
    GetWindowText(text);
    // An unchanged text sets nothing, so merely opening and leaving the edit has no effect on the
    // HUD.
    if (m_initial.CompareNoCase(text.c_str()) != 0) m_pHUD->SetMaxPasses(CUlMpxVariant(text.c_str()).AsInteger());
  }
  CEdit::OnNcDestroy();
  delete this;
}

BOOL CEditMaxPass::PreTranslateMessage(MSG* msg) {
  // These keys are dispatched straight to the edit, and TRUE ends their handling. TranslateMessage
  // is needed because it produces the WM_CHAR that OnChar waits for.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_DELETE || msg->wParam == VK_ESCAPE ||
                                     msg->wParam == VK_BACK || GetKeyState(VK_CONTROL) != 0)) {
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    return TRUE;
  }
  return CEdit::PreTranslateMessage(msg);
}
