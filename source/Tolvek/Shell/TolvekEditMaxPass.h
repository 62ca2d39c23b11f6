#pragma once
// The in-place edit of the maximum number of passes, opened by the HUD over
// its pass counter. Enter and focus loss commit the typed value, Escape
// discards it; the edit's keys never reach the host's accelerators. It
// deletes itself when its window goes.

#include <ui/AfxWnd.h>

#include "Utilities/QFTString.h"

class CTolvekHUD;

class CEditMaxPass : public CEdit {
 public:
  CEditMaxPass(CTolvekHUD* hud, const CQFTString& initial);
  BOOL PreTranslateMessage(MSG* msg) override;
  // The HUD goes: the edit ends without a change.
  void Cancel() { m_bCancelled = true, m_pHUD = nullptr; }

  int OnCreate(CREATESTRUCT* create);
  void OnChar(UINT character, UINT repeat, UINT flags);
  void OnKillFocus(CWnd* newFocus);
  void OnNcDestroy();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  // Widens the edit to its text, up to the parent's client edge.
  void FitText();

  CTolvekHUD* m_pHUD;
  CQFTString m_initial;
  bool m_bCancelled = false;
};
