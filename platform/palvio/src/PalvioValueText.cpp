/*
 * Reads texts made of a type word, a colon and a body into a variant. ParseValueText splits at the
 * first colon and picks a parser by the type word, ignoring case. The variant is nulled first and
 * set only after the body has been accepted, so a refused text leaves it null. KeysEqual and
 * ParseUuidText also serve the module's key handling.
 */
#include "PalvioValueText.h"

#include <cmath>
#include <cwchar>
#include <cwctype>
#include <vector>

#include <ulvane/KvBasics.h>
#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

namespace palvio {
namespace {
// A whole text as a finite number.
bool ParseNumber(const std::wstring& text, double& out) {
  // wcstod would skip leading blanks, so they are refused here; the end check below refuses
  // trailing characters, as in "0.5x".
  if (text.empty() || std::iswspace(text.front())) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInteger(const std::wstring& text, int& out) {
  double v = 0;
  // Goes through double, so "3.0" and "1e3" are integers too while "2.5" is not. The range is
  // checked before the cast, which is undefined outside int.
  if (!ParseNumber(text, v) || v != std::floor(v) || v < -2147483648.0 || v > 2147483647.0) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseBool(const std::wstring& text, bool& out) {
  // The comma operator sets out, then returns true for "parsed", also when the value is false.
  if (text == L"1" || KeysEqual(text, L"true")) return out = true, true;
  if (text == L"0" || KeysEqual(text, L"false")) return out = false, true;
  return false;
}

bool ParseColour(const std::wstring& text, CUlMpxColor& out) {
  std::vector<float> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(L',', start);
    double v = 0;
    // The count test refuses a fifth component, and an empty part, as in "1,,0", fails as a
    // number. For the last part comma is npos, and substr clips the oversized count to the end.
    if (parts.size() == 4 || !ParseNumber(text.substr(start, comma - start), v) || v < 0.0 || v > 1.0) return false;
    parts.push_back(static_cast<float>(v));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 3) return false;
  out = CUlMpxColor(parts[0], parts[1], parts[2], parts.size() == 4 ? parts[3] : 1.0f);
  return true;
}

// Lengths are in the active document's model units (metres without one).
int ModelUnits() {
  const CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
  return doc ? doc->Properties().ModelUnits() : UL_meters;
}
}  // namespace

bool ParseUuidText(const std::wstring& text, KV_UUID& out) {
  std::string narrow;
  for (wchar_t c : text) {
    // Without this test the cast could turn other characters into digits: 0x130 cut to eight bits
    // is 0x30, a "0".
    if (c <= 0 || c > 0x7f) return false;
    narrow += static_cast<char>(c);
  }
  return KV_UuidParse(narrow, out);
}

bool KeysEqual(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

bool ParseValueText(const std::wstring& text, CUlMpxVariant& value) {
  value.SetNull();
  const size_t colon = text.find(L':');
  if (text.size() > kMaxValueText || colon == std::wstring::npos) return false;
  const std::wstring type = text.substr(0, colon);
  // Later colons stay in the body: "string:a:b" gives "a:b".
  const std::wstring body = text.substr(colon + 1);
  if (KeysEqual(type, L"string")) {
    value.SetValue(body.c_str());
    return true;
  }
  if (KeysEqual(type, L"bool")) {
    bool b = false;
    if (!ParseBool(body, b)) return false;
    value.SetValue(b);
    return true;
  }
  if (KeysEqual(type, L"int")) {
    int i = 0;
    if (!ParseInteger(body, i)) return false;
    value.SetValue(i);
    return true;
  }
  if (KeysEqual(type, L"float") || KeysEqual(type, L"double") || KeysEqual(type, L"length")) {
    double d = 0;
    if (!ParseNumber(body, d)) return false;
    // A float beyond 3.4e38 is refused before the cast could leave float's range: 1e39 is finite
    // only as a double.
    if (KeysEqual(type, L"double")) value.SetValue(d);
    else if (KeysEqual(type, L"length")) value.SetAsModelFloat(d, ModelUnits());
    else if (std::fabs(d) > 3.4e38) return false;
    else value.SetValue(static_cast<float>(d));
    return true;
  }
  if (KeysEqual(type, L"color")) {
    CUlMpxColor c;
    if (!ParseColour(body, c)) return false;
    value.SetValue(c);
    return true;
  }
  if (KeysEqual(type, L"uuid")) {
    KV_UUID id;
    if (!ParseUuidText(body, id)) return false;
    value.SetValue(id);
    return true;
  }
  return false;
}
}  // namespace palvio
