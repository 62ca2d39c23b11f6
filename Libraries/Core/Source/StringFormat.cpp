#include <Orvex/StringFormat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace Orvex {

std::string FormatStringV(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  va_list measure;
  va_copy(measure, args);
  int length = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  va_list print;
  va_copy(print, args);
  vsnprintf(buffer.data(), buffer.size(), format, print);
  va_end(print);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

std::string FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatStringV(format, args);
  va_end(args);
  return text;
}

std::wstring FormatStringV(const wchar_t* format, va_list args) {
  if (format == nullptr) return std::wstring();
  // vswprintf cannot measure into a null buffer: it fails when the output
  // does not fit, so grow the buffer until the text fits.
  size_t capacity = 256;
  for (;;) {
    std::vector<wchar_t> buffer(capacity);
    va_list print;
    va_copy(print, args);
    int length = vswprintf(buffer.data(), buffer.size(), format, print);
    va_end(print);
    if (length >= 0 && static_cast<size_t>(length) < capacity) return std::wstring(buffer.data(), length);
    if (capacity >= (size_t(1) << 28)) return std::wstring();  // not a size problem: a bad format
    capacity *= 4;
  }
}

std::string WideToNarrow(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (wchar_t c : text) {
    size_t n = wcrtomb(bytes, c, &state);
    if (n == static_cast<size_t>(-1)) {
      out.push_back('?');
      state = std::mbstate_t{};
    } else {
      out.append(bytes, n);
    }
  }
  return out;
}

}  // namespace Orvex
