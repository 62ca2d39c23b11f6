/*
 * Looks up a setting's text without regard to case and parses it into a variant, keeping a locked
 * set of the keys already reported as unreadable.
 */
#include "PalvioSettings.h"

#include <cwctype>
#include <mutex>
#include <set>

#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneApp.h>

#include "PalvioValueText.h"

namespace palvio {
namespace {
std::mutex g_warnedLock;
std::set<std::wstring> g_warned;

std::wstring Lowered(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

void WarnOnce(const std::wstring& key) {
  {
    std::lock_guard<std::mutex> lock(g_warnedLock);
    // Lowering the key makes "palvio/A" and "palvio/a" share one warning; insert reports false for
    // a repeat.
    if (!g_warned.insert(Lowered(key)).second) return;
  }
  // Printed after the lock is released, so no host call is made while it is held.
  UlvaneApp().PrintText(L"Palvio: the value of \"" + key + L"\" cannot be read and is ignored\n");
}
}  // namespace

const std::wstring* FindUserString(const UserStrings& strings, const std::wstring& key) {
  const auto exact = strings.find(key);
  if (exact != strings.end()) return &exact->second;
  // Without an exact match the first in map order wins; the pointer returned leads into the
  // caller's map.
  for (const auto& [name, text] : strings)
    if (KeysEqual(name, key)) return &text;
  return nullptr;
}

bool ReadSetting(const UserStrings& strings, const std::wstring& key, CUlMpxVariant& value) {
  value.SetNull();
  const std::wstring* text = FindUserString(strings, key);
  if (!text) return false;
  if (ParseValueText(*text, value)) return true;
  WarnOnce(key);
  return false;
}

void ForgetWarnings() {
  std::lock_guard<std::mutex> lock(g_warnedLock);
  g_warned.clear();
}
}  // namespace palvio
