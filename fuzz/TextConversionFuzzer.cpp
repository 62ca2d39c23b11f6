// Base64, UTF-8, UTF-16 and UTF-32 conversions of the host utility library.
// The input is read both as UTF-8 bytes and as wide characters of four bytes
// each (any value, surrogates and values past U+10FFFF included).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Utilities/QFTBase64.h"
#include "Utilities/QFTUTF16.h"
#include "Utilities/QFT_UTF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // UTF-8 in, wide and back.
  CQFT_UTF fromUtf8;
  fromUtf8.SetUTF8(bytes.c_str());
  CQFT_UTF back;
  back.SetWide(CQFTString(fromUtf8.GetWide()));
  back.GetUTF8();

  // Wide characters in (stopping at the first 0, as the library's texts do).
  std::wstring wide(size / sizeof(wchar_t), L'\0');
  if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * sizeof(wchar_t));
  wide.resize(std::wcslen(wide.c_str()));
  CQFT_UTF fromWide;
  fromWide.SetWide(CQFTString(wide.c_str()));
  fromWide.GetUTF8();
  QFTToUTF16LE(wide.c_str(), wide.size());
  std::vector<char32_t> codePoints;
  std::vector<char> utf8;
  if (QFTUTF16ToUTF32(wide.c_str(), codePoints)) QFTUTF32ToUTF8(codePoints, utf8);

  // Base64 of the bytes, and the bytes read as Base64 text.
  CQFTBase64 base64;
  CQFTString encoded;
  if (base64.Encode(data, size, encoded, false)) {
    std::vector<unsigned char> decoded(size + 3);
    base64.Decode(decoded.data(), encoded, static_cast<uint32_t>(decoded.size()));
  }
  std::wstring text;
  for (size_t i = 0; i < size && data[i] != 0; ++i) text += static_cast<wchar_t>(data[i]);
  const int count = base64.Decode(nullptr, text.c_str());
  if (count >= 0) {
    std::vector<unsigned char> decoded(static_cast<size_t>(count) + 1);
    base64.Decode(decoded.data(), text.c_str(), static_cast<uint32_t>(count));
    if (count > 1) base64.Decode(decoded.data(), text.c_str(), static_cast<uint32_t>(count / 2));
  }
  return 0;
}
