/*
 * Decides whether a switch is on, taking an override of 0 or 1 first and asking the active
 * document only while the override is -1.
 */
#include "VispundSwitches.h"

#include <atomic>
#include <string>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <vispund/Vispund.h>

namespace vispund {
namespace {
// Indexed by the Switch value, so a new switch needs its own -1 here.
std::atomic<int> g_overrides[2] = {-1, -1};

bool DocumentSwitch(const wchar_t* key) {
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  std::wstring text;
  if (!doc || !doc->GetDocumentUserString(key, text)) return false;
  return text == L"bool:1" || text == L"bool:true";
}
}  // namespace

bool IsOn(Switch which) {
  const int state = g_overrides[static_cast<int>(which)].load();
  if (state >= 0) return state > 0;
  return DocumentSwitch(which == Switch::Enabled ? VISPUND_ENABLED_KEY : VISPUND_LOGO_KEY);
}

// Stores just -1, 0 or 1, so 7 becomes 1.
void Override(Switch which, int state) { g_overrides[static_cast<int>(which)] = state < 0 ? -1 : state > 0 ? 1 : 0; }
}  // namespace vispund
