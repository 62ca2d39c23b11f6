// printf-style formatting of CQFTString. Text conversions are done here so
// that narrow text is always read as the library's narrow code page, whatever
// the C locale: "%s" (and "%hs") take a narrow text, "%S" and "%ls" a wide one,
// "%c" a narrow character and "%C" / "%lc" a wide one. Every other conversion
// is handed, one at a time, to the C library's narrow printf.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "Utilities/QFTCodePage.h"
#include "Utilities/QFTString.h"

namespace {

// 0 counts as a flag, so "%05d" is read as the flag 0 and then the width 5.
bool IsFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0' || c == L'\''; }

// Appends one text conversion with its width and precision applied.
void AppendText(std::wstring& out, const std::wstring& text, bool leftAlign, int width, int precision) {
  size_t length = text.size();
  // The precision cuts the text before the width pads it: "abcdef" with width 5 and precision 3
  // gives two blanks and "abc". A negative precision cuts nothing.
  if (precision >= 0 && static_cast<size_t>(precision) < length) length = static_cast<size_t>(precision);
  const size_t padding = width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
  if (!leftAlign) out.append(padding, L' ');
  out.append(text, 0, length);
  if (leftAlign) out.append(padding, L' ');
}

// spec must hold exactly one conversion, and T must be the type it names. The method relies on
// QFTAnsiToWide adding to out, not replacing it.
template <typename T>
void AppendNumber(std::wstring& out, const std::string& spec, T value) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  if (n < 0) return;
  std::string printed;
  // n leaves out the terminator, so 127 characters fit in small and 128 need the second pass into
  // a larger block.
  if (static_cast<size_t>(n) < sizeof small) {
    printed.assign(small, static_cast<size_t>(n));
  } else {
    printed.resize(static_cast<size_t>(n) + 1);
    std::snprintf(printed.data(), printed.size(), spec.c_str(), value);
    printed.resize(static_cast<size_t>(n));
  }
  QFTAnsiToWide(printed.data(), printed.size(), out);
}

// Walks the format once, copying plain characters and taking arguments in the order printf does:
// width, precision, then value. A null format gives an empty text.
std::wstring FormatToWide(const wchar_t* format, va_list args) {
  std::wstring out;
  if (!format) return out;
  const wchar_t* p = format;
  while (*p) {
    if (*p != L'%') {
      out += *p++;
      continue;
    }
    const wchar_t* start = p++;
    if (*p == L'%') {
      out += L'%';
      ++p;
      continue;
    }
    std::string flags;
    while (IsFlag(*p)) flags += static_cast<char>(*p++);
    int width = -1;
    if (*p == L'*') {
      width = va_arg(args, int);
      // A negative width argument means left alignment, as in printf: -6 becomes the flag - and
      // the width 6.
      if (width < 0) {
        flags += '-';
        width = -width;
      }
      ++p;
    } else if (*p >= L'0' && *p <= L'9') {
      width = 0;
      while (*p >= L'0' && *p <= L'9') width = width * 10 + static_cast<int>(*p++ - L'0');
    }
    int precision = -1;
    if (*p == L'.') {
      ++p;
      // A point with no digits after it means precision 0.
      precision = 0;
      if (*p == L'*') {
        // A negative argument stays below 0 and so counts as no precision.
        precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= L'0' && *p <= L'9') precision = precision * 10 + static_cast<int>(*p++ - L'0');
      }
    }
    std::string length;
    while (*p == L'h' || *p == L'l' || *p == L'L' || *p == L'z' || *p == L'j' || *p == L't' || *p == L'q')
      length += static_cast<char>(*p++);
    const wchar_t conversion = *p;
    if (conversion == 0) {
      out.append(start);  // an incomplete conversion is kept as written
      break;
    }
    ++p;
    const bool leftAlign = flags.find('-') != std::string::npos;
    // The conversion is rebuilt with numbers in place of stars, so the C library needs just the
    // value: "%*.*f" with 8 and 2 becomes "%8.2f".
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    switch (conversion) {
      case L's':
      case L'S': {
        // s is wide only with the length l, so "%hs" stays narrow; S is wide whatever the length.
        const bool wide = conversion == L'S' || length == "l";
        std::wstring text;
        if (wide) {
          const wchar_t* w = va_arg(args, const wchar_t*);
          text = w ? w : L"(null)";
        } else {
          const char* n = va_arg(args, const char*);
          if (!n) n = "(null)";
          QFTAnsiToWide(n, std::strlen(n), text);
        }
        AppendText(out, text, leftAlign, width, precision);
        break;
      }
      case L'c':
      case L'C': {
        const bool wide = conversion == L'C' || length == "l";
        // A char is promoted to int when passed through the variable arguments, so it must be read
        // as one.
        const int value = va_arg(args, int);
        const wchar_t c = wide ? static_cast<wchar_t>(value) : QFTAnsiToWideChar(static_cast<char>(value));
        AppendText(out, std::wstring(1, c), leftAlign, width, -1);
        break;
      }
      case L'd':
      case L'i':
      case L'u':
      case L'o':
      case L'x':
      case L'X': {
        spec += length;
        spec += static_cast<char>(conversion);
        const bool isSigned = conversion == L'd' || conversion == L'i';
        if (length == "ll" || length == "q" || length == "j") {
          if (isSigned)
            AppendNumber(out, spec, va_arg(args, long long));
          else
            AppendNumber(out, spec, va_arg(args, unsigned long long));
        } else if (length == "l" || length == "z" || length == "t") {
          if (isSigned)
            AppendNumber(out, spec, va_arg(args, long));
          else
            AppendNumber(out, spec, va_arg(args, unsigned long));
        } else {
          // char and short arguments arrive as int too. The hh or h kept in spec makes the C
          // library narrow them again, so "%hhd" of 300 prints 44.
          if (isSigned)
            AppendNumber(out, spec, va_arg(args, int));
          else
            AppendNumber(out, spec, va_arg(args, unsigned int));
        }
        break;
      }
      case L'f':
      case L'F':
      case L'e':
      case L'E':
      case L'g':
      case L'G':
      case L'a':
      case L'A':
        // A float arrives as a double, so only L changes the type read. Other lengths are dropped,
        // and "%lf" is printed as "%f".
        if (length == "L") {
          spec += "L";
          spec += static_cast<char>(conversion);
          AppendNumber(out, spec, va_arg(args, long double));
        } else {
          spec += static_cast<char>(conversion);
          AppendNumber(out, spec, va_arg(args, double));
        }
        break;
      case L'p':
        spec += 'p';
        AppendNumber(out, spec, va_arg(args, void*));
        break;
      // The argument is still taken, or the conversions after it would read the wrong ones.
      case L'n':
        (void)va_arg(args, void*);  // counts are never written back
        break;
      default:
        out.append(start, p);  // unknown conversions are kept as written
        break;
    }
  }
  return out;
}

}  // namespace

void CQFTString::FormatV(const wchar_t* format, va_list args) {
  // The text is finished before this string changes, since format or an argument may point into
  // its buffer.
  const std::wstring text = FormatToWide(format, args);
  CQFTString result;
  wchar_t* buffer = result.GetBuffer(static_cast<int>(text.size()) + 1);
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  // The length is counted again up to the first 0, so a "%c" given 0 ends the text there.
  result.InvalidateLength();
  *this = static_cast<CQFTString&&>(result);
}

void CQFTString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CQFTString::Format(const char* format, ...) {
  const CQFTString wideFormat(format);
  va_list args;
  // va_start needs the last named parameter, so it gets format and not the widened copy.
  va_start(args, format);
  FormatV(wideFormat, args);
  va_end(args);
}

CQFTString QFTFormat(const wchar_t* format, ...) {
  CQFTString result;
  va_list args;
  va_start(args, format);
  result.FormatV(format, args);
  va_end(args);
  return result;
}

CQFTString QFTFormat(const char* format, ...) {
  const CQFTString wideFormat(format);
  CQFTString result;
  va_list args;
  va_start(args, format);
  result.FormatV(wideFormat, args);
  va_end(args);
  return result;
}

void CQFTString::SetFromInt(int value) {
  // There is room for 20 characters and the terminator; the longest int, -2147483648, needs 11.
  std::swprintf(GetBuffer(20), 21, L"%d", value);
  InvalidateLength();
}

void CQFTString::SetFromFloat(float value) {
  // The largest float has 39 digits before the point; with sign, point and four decimals that
  // makes 45 of the 50 characters.
  std::swprintf(GetBuffer(50), 51, L"%.4f", static_cast<double>(value));
  InvalidateLength();
}

void CQFTString::SetFromDouble(double value) {
  // Fifteen significant digits hide binary rounding: 0.1 gives "0.1", not 0.10000000000000001.
  std::swprintf(GetBuffer(50), 51, L"%.15g", value);
  InvalidateLength();
}
