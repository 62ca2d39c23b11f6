/*
 * Converts UUIDs to and from their 36-character hexadecimal text and compares or copies them as
 * raw bytes. Parsing goes from QFTUuidFromString, which strips an opening brace, through Parse36,
 * which checks length and dashes, to ReadHex for each group. A null or malformed text gives the
 * nil UUID, so callers cannot tell it from a text that spells nil.
 */
#include "Utilities/QFTUuid.h"

#include <cstring>
#include <cwchar>

namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return static_cast<int>(c - L'0');
  if (c >= L'a' && c <= L'f') return static_cast<int>(c - L'a' + 10);
  if (c >= L'A' && c <= L'F') return static_cast<int>(c - L'A' + 10);
  return -1;
}

// Reads `digits` hexadecimal digits; false when one is not a digit.
bool ReadHex(const wchar_t* text, int digits, uint32_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = HexValue(text[i]);
    if (v < 0) return false;
    // Each digit shifts the earlier ones up four bits: "1A" gives 1, then 16 + 10 = 26. Eight
    // digits just fill the 32 bits.
    value = (value << 4) | static_cast<uint32_t>(v);
  }
  return true;
}

bool Parse36(const wchar_t* text, UUID& out) {
  if (std::wcslen(text) != 36) return false;
  if (text[8] != L'-' || text[13] != L'-' || text[18] != L'-' || text[23] != L'-') return false;
  uint32_t value = 0;
  if (!ReadHex(text, 8, value)) return false;
  out.Data1 = value;
  if (!ReadHex(text + 9, 4, value)) return false;
  out.Data2 = static_cast<uint16_t>(value);
  if (!ReadHex(text + 14, 4, value)) return false;
  out.Data3 = static_cast<uint16_t>(value);
  // Start of each two-digit byte; the step from 21 to 24 skips the dash at 23.
  const int offsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text + offsets[i], 2, value)) return false;
    out.Data4[i] = static_cast<uint8_t>(value);
  }
  return true;
}

}  // namespace

UUID QFTUuidNil() {
  UUID nil;
  std::memset(&nil, 0, sizeof nil);
  return nil;
}

void QFTUuidCopy(UUID& to, const UUID& from) { std::memcpy(&to, &from, sizeof(UUID)); }

bool QFTUuidIsEqual(const UUID& a, const UUID& b) { return std::memcmp(&a, &b, sizeof(UUID)) == 0; }

CQFTString QFTUuidToString(const UUID& u) {
  return QFTFormat(L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", u.Data1, u.Data2, u.Data3, u.Data4[0],
                   u.Data4[1], u.Data4[2], u.Data4[3], u.Data4[4], u.Data4[5], u.Data4[6], u.Data4[7]);
}

UUID QFTUuidFromString(const wchar_t* text) {
  UUID result = QFTUuidNil();
  if (!text) return result;
  CQFTString form;
  if (text[0] == L'{') {
    form = CQFTString(text + 1, 37);
    form.Truncate(form.Length() - 1);
  } else {
    form = text;
  }
  // Parse36 fills the fields as it goes, so a failure halfway leaves a partial value that must be
  // cleared.
  if (!Parse36(form, result)) result = QFTUuidNil();
  return result;
}

UUID QFTUuidFromString(const CQFTString& text) { return QFTUuidFromString(static_cast<const wchar_t*>(text)); }
