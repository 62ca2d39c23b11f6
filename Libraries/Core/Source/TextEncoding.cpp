/*
 * Converts between narrow and wide text, trying the current C locale first and falling back to
 * UTF-8 handling written out here. A conversion uses one method for the whole text: if the locale
 * fails midway, its partial output is dropped and the work starts again. The fallback cannot fail,
 * because whatever it cannot represent becomes U+FFFD.
 */
#include "TextEncoding.h"

#include <climits>
#include <cwchar>

namespace Orvex::TextEncoding {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One UTF-8 character at text (not at its terminating zero); advances text
// past it. A malformed sequence yields U+FFFD for its first byte alone.
char32_t DecodeUtf8(const unsigned char*& text) {
  const unsigned char lead = *text++;
  if (lead < 0x80) return lead;
  // extra is the number of continuation bytes, and minimum the smallest value that needs a
  // sequence this long.
  int extra = 0;
  char32_t value = 0, minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  const unsigned char* next = text;
  for (int i = 0; i < extra; ++i, ++next) {
    if (!IsContinuation(*next)) return kReplacement;  // stops at the zero too
    value = (value << 6) | (*next & 0x3F);
  }
  // Rejects overlong forms, values beyond Unicode and surrogates. Bytes C0 AF decode to 0x2F,
  // below the minimum of 0x80; text still points at AF, which then gives a second U+FFFD.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  text = next;
  return value;
}

void EncodeUtf8(char32_t c, std::string& out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// False as soon as the locale cannot read a character.
bool WidenThroughLocale(const char* text, size_t maxChars, std::wstring& out) {
  std::mbstate_t state{};
  while (out.size() < maxChars && *text != '\0') {
    wchar_t c = 0;
    const size_t used = std::mbrtowc(&c, text, MB_LEN_MAX, &state);
    // The two large values stand for an invalid and an incomplete character.
    if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2) || used == 0) return false;
    out.push_back(c);
    text += used;
  }
  return true;
}

bool NarrowThroughLocale(const wchar_t* text, size_t length, size_t maxBytes, std::string& out) {
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (size_t i = 0; i < length; ++i) {
    const size_t n = std::wcrtomb(bytes, text[i], &state);
    if (n == static_cast<size_t>(-1)) return false;
    // Stops before a character that does not fit whole: two characters of 2 bytes each with a
    // limit of 3 give 2 bytes.
    if (out.size() + n > maxBytes) break;
    out.append(bytes, n);
  }
  return true;
}

}  // namespace

// Reads up to the terminating zero, so text must have one even when maxChars is small.
std::wstring Widen(const char* text, size_t maxChars) {
  std::wstring out;
  if (WidenThroughLocale(text, maxChars, out)) return out;
  out.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  while (out.size() < maxChars && *bytes != 0) out.push_back(static_cast<wchar_t>(DecodeUtf8(bytes)));
  return out;
}

// Goes by length, not by a terminator, so zero characters inside the text are kept.
std::string Narrow(const wchar_t* text, size_t length, size_t maxBytes) {
  std::string out;
  if (NarrowThroughLocale(text, length, maxBytes, out)) return out;
  out.clear();
  std::string one;
  for (size_t i = 0; i < length; ++i) {
    one.clear();
    EncodeUtf8(static_cast<char32_t>(text[i]), one);
    if (out.size() + one.size() > maxBytes) break;
    out += one;
  }
  return out;
}

}  // namespace Orvex::TextEncoding
