/*
 * Encodes wide text as UTF-16 bytes, low byte first.
 */
#include "Utilities/QFTUTF16.h"

namespace {
void AppendUnit(uint32_t unit, std::string& out) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>((unit >> 8) & 0xFF);
}
}  // namespace

std::string QFTToUTF16LE(const wchar_t* text, size_t count) {
  std::string bytes;
  bytes.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    const auto c = static_cast<uint32_t>(text[i]);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // U+1F600 leaves 0xF600 after the subtraction, giving the units D83D and DE00, stored as 3D
      // D8 00 DE.
      AppendUnit(0xD800 | ((c - 0x10000) >> 10), bytes);
      AppendUnit(0xDC00 | (c & 0x3FF), bytes);
    } else {
      AppendUnit(c, bytes);
    }
  }
  return bytes;
}
