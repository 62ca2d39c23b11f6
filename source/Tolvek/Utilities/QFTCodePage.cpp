/*
 * Converts text between UTF-8 and wide characters that each hold one whole code point. Reading
 * goes through DecodeOne, which accepts or refuses a sequence as a unit; writing goes through
 * QFTAppendUtf8 after a range check. Malformed input is replaced and conversion goes on.
 */
#include "Utilities/QFTCodePage.h"

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0.
size_t DecodeOne(const unsigned char* p, size_t left, char32_t& out) {
  const unsigned char b = p[0];
  size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (b < 0x80) {
    out = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2, cp = b & 0x1F, minimum = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, cp = b & 0x0F, minimum = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, cp = b & 0x07, minimum = 0x10000;
  } else {
    // Continuation bytes cannot start a sequence; 0xC0 and 0xC1 would start only overlong forms,
    // and 0xF5 upwards would pass 0x10FFFF.
    return 0;
  }
  if (length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms and surrogates: E0 80 80 gives 0, below 0x800, and ED A0 80 gives
  // 0xD800.
  if (cp < minimum || !IsScalarValue(cp)) return 0;
  out = cp;
  return length;
}

}  // namespace

void QFTAppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void QFTAnsiToWide(const char* text, size_t bytes, std::wstring& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < bytes) {
    char32_t cp = 0;
    const size_t used = DecodeOne(p + i, bytes - i, cp);
    if (used == 0) {
      out += kReplacement;
      // Steps over one byte only, so good text after a broken lead byte survives: E2 41 gives
      // U+FFFD and then "A".
      ++i;
    } else {
      out += static_cast<wchar_t>(cp);
      i += used;
    }
  }
}

void QFTWideToAnsi(const wchar_t* text, size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) {
    const auto cp = static_cast<char32_t>(text[i]);
    if (IsScalarValue(cp))
      QFTAppendUtf8(cp, out);
    else
      out += '?';
  }
}

// A character beyond ASCII loses its later bytes: U+00E9 gives just 0xC3.
char QFTWideToAnsiChar(wchar_t c) {
  std::string bytes;
  QFTWideToAnsi(&c, 1, bytes);
  return bytes[0];
}

wchar_t QFTAnsiToWideChar(char c) {
  std::wstring wide;
  QFTAnsiToWide(&c, 1, wide);
  return wide[0];
}
