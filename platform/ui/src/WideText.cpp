// UTF-8 and wide text (UTF-32 here) for the wide entry points.
#include <string>

#include "Internal.h"

namespace ui::detail {

std::string Utf8FromWide(const wchar_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (; *text; ++text) {
    uint32_t c = static_cast<uint32_t>(*text);
    // Surrogates and values above the Unicode range have no UTF-8 form, so they become the
    // replacement character. A negative wchar_t ends up here too, because the cast makes it huge.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring WideFromUtf8(const std::string& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead give the number of continuation bytes; -1 marks a byte that cannot
    // start a sequence, such as a stray 0x80.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    uint32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    // Tested before the loop so that a sequence cut off by the end of the text is not read past
    // it.
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and (3 << 6) | 0x29
      // gives 0xE9.
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      out += static_cast<wchar_t>(0xFFFD);
      // Only one byte is skipped, so decoding resumes at the very next one: E2 41 yields a
      // replacement character and then "A".
      ++i;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace ui::detail
