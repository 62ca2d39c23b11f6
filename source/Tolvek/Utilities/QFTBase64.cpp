/*
 * Converts between bytes and Base64 text in wide characters. Encode turns three bytes at a time
 * into four characters and pads the rest; Decode gathers four usable characters at a time and
 * rebuilds up to three bytes. Calling Decode with a null output first gives the size a real call
 * will fill.
 */
#include "Utilities/QFTBase64.h"

#include <new>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SixBits(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return static_cast<int>(c - L'A');
  if (c >= L'a' && c <= L'z') return static_cast<int>(c - L'a') + 26;
  if (c >= L'0' && c <= L'9') return static_cast<int>(c - L'0') + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  // Padding counts as a usable character with zero bits, so it can complete a group; Decode later
  // drops the bytes it stands for.
  if (c == L'=') return 0;
  return -1;
}

}  // namespace

bool CQFTBase64::Encode(const void* bytes, size_t count, CQFTString& out, bool append) const {
  if (count == 0) {
    if (!append) out.Empty();
    return true;
  }
  const int existing = append ? out.Length() : 0;
  // A generous bound in whole numbers that includes the terminator: 3 bytes give 500 / 100 + 4 = 9
  // places, where 4 characters and the zero need 5.
  const size_t room = (count * 150 + 50) / 100 + 4 + static_cast<size_t>(existing);
  wchar_t* buffer = nullptr;
  try {
    // Keeps the cast to int below from overflowing.
    if (room > 0x7FFFFFF0u) return false;
    buffer = out.GetBufferExact(static_cast<int>(room));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto* p = static_cast<const unsigned char*>(bytes);
  wchar_t* w = buffer + existing;
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    *w++ = kAlphabet[p[i] >> 2];
    *w++ = kAlphabet[((p[i] & 0x03) << 4) | (p[i + 1] >> 4)];
    *w++ = kAlphabet[((p[i + 1] & 0x0F) << 2) | (p[i + 2] >> 6)];
    *w++ = kAlphabet[p[i + 2] & 0x3F];
  }
  // The last digit's unused low bits are zero: the single byte 0x4D gives 19 and 16, hence "TQ==".
  if (count - i == 1) {
    *w++ = kAlphabet[p[i] >> 2];
    *w++ = kAlphabet[(p[i] & 0x03) << 4];
    *w++ = L'=';
    *w++ = L'=';
  } else if (count - i == 2) {
    *w++ = kAlphabet[p[i] >> 2];
    *w++ = kAlphabet[((p[i] & 0x03) << 4) | (p[i + 1] >> 4)];
    *w++ = kAlphabet[(p[i + 1] & 0x0F) << 2];
    *w++ = L'=';
  }
  *w = 0;
  out.InvalidateLength();
  return true;
}

int CQFTBase64::Decode(unsigned char* out, const wchar_t* text, uint32_t maxBytes) const {
  uint32_t count = 0;
  if (!text) return 0;
  const wchar_t* p = text;
  while (count < maxBytes) {
    wchar_t group[4];
    int taken = 0;
    while (taken < 4 && *p) {
      if (SixBits(*p) >= 0) group[taken++] = *p;
      ++p;
    }
    if (taken < 4) break;
    const uint32_t bits = (static_cast<uint32_t>(SixBits(group[0])) << 18) |
                          (static_cast<uint32_t>(SixBits(group[1])) << 12) |
                          (static_cast<uint32_t>(SixBits(group[2])) << 6) | static_cast<uint32_t>(SixBits(group[3]));
    int produced = 3;
    // "TWE=" yields two bytes and "TQ==" one.
    if (group[3] == L'=') produced = group[2] == L'=' ? 1 : 2;
    for (int k = 0; k < produced && count < maxBytes; ++k) {
      if (out) out[count] = static_cast<unsigned char>((bits >> (16 - 8 * k)) & 0xFF);
      ++count;
    }
  }
  return static_cast<int>(count);
}
