// printf-style formatting, narrow and wide, one conversion at a time: texts
// and characters are converted here (see TextEncoding.h), so a narrow
// argument in a wide format or a wide one in a narrow format is never lost to
// the C locale; every other conversion goes to the C library's narrow
// snprintf, measured first. No result grows beyond kMaxLength characters.
#include <Orvex/StringFormat.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <sys/types.h>

#include "TextEncoding.h"

namespace Orvex {

namespace {

constexpr size_t kMaxLength = size_t(1) << 24;
constexpr int kMaxField = 1 << 24;  // widths and precisions are clamped to this

// One conversion: "%[flags][width][.precision][length]conversion".
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  std::string length;
  char conversion = 0;

  bool LeftAligned() const { return flags.find('-') != std::string::npos; }
  // The conversion for snprintf, with the widths and precisions read.
  std::string Narrow() const {
    std::string text = "%" + flags;
    if (width >= 0) text += std::to_string(width);
    if (precision >= 0) text += "." + std::to_string(precision);
    return text + length + conversion;
  }
};

template <typename CharT>
bool IsDigit(CharT c) {
  return c >= CharT('0') && c <= CharT('9');
}

template <typename CharT>
int ReadNumber(const CharT*& p) {
  long value = 0;
  while (IsDigit(*p)) {
    if (value < kMaxField) value = value * 10 + (*p - CharT('0'));
    ++p;
  }
  return static_cast<int>(value < kMaxField ? value : kMaxField);
}

template <typename CharT>
class Formatter {
 public:
  using String = std::basic_string<CharT>;

  explicit Formatter(va_list args) { va_copy(m_args, args); }
  ~Formatter() { va_end(m_args); }
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  String Run(const CharT* format) {
    const CharT* p = format;
    while (*p != CharT(0)) {
      const CharT* literal = p;
      while (*p != CharT(0) && *p != CharT('%')) ++p;
      if (!Append(String(literal, p))) break;
      if (*p == CharT(0)) break;
      const CharT* start = p++;
      Spec spec;
      if (!Parse(p, spec) || !Convert(spec)) {
        // Unknown or cut-off conversions, and anything after them, are kept
        // as text: the arguments can no longer be matched.
        if (!m_full) Append(String(start));
        break;
      }
    }
    return m_out;
  }

 private:
  bool Parse(const CharT*& p, Spec& spec) {
    while (*p == CharT('-') || *p == CharT('+') || *p == CharT(' ') || *p == CharT('#') || *p == CharT('0') ||
           *p == CharT('\''))
      spec.flags += static_cast<char>(*p++);
    if (*p == CharT('*')) {
      ++p;
      int width = va_arg(m_args, int);
      if (width < 0) {
        spec.flags += '-';
        width = width == INT_MIN ? kMaxField : -width;
      }
      spec.width = width < kMaxField ? width : kMaxField;
    } else if (IsDigit(*p)) {
      spec.width = ReadNumber(p);
      if (*p == CharT('$')) return false;  // positional arguments are not supported
    }
    if (*p == CharT('.')) {
      ++p;
      if (*p == CharT('*')) {
        ++p;
        const int precision = va_arg(m_args, int);
        spec.precision = precision < 0 ? -1 : (precision < kMaxField ? precision : kMaxField);
      } else {
        spec.precision = ReadNumber(p);
      }
    }
    for (const char* length : {"hh", "ll", "h", "l", "j", "z", "t", "L", "q"}) {
      const size_t n = std::strlen(length);
      size_t i = 0;
      while (i < n && p[i] == CharT(length[i])) ++i;
      if (i == n) {
        spec.length = length;
        p += n;
        break;
      }
    }
    if (*p == CharT(0) || *p > CharT(127)) return false;
    spec.conversion = static_cast<char>(*p++);
    return true;
  }

  bool Convert(const Spec& spec) {
    const std::string& length = spec.length;
    switch (spec.conversion) {
      case '%':
        return Append(String(1, CharT('%')));
      case 'd':
      case 'i':
        if (length == "l") return Printed(spec, va_arg(m_args, long));
        if (length == "ll" || length == "q") return Printed(spec, va_arg(m_args, long long));
        if (length == "j") return Printed(spec, va_arg(m_args, intmax_t));
        if (length == "z") return Printed(spec, va_arg(m_args, ssize_t));
        if (length == "t") return Printed(spec, va_arg(m_args, ptrdiff_t));
        return length != "L" && Printed(spec, va_arg(m_args, int));
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        if (length == "l") return Printed(spec, va_arg(m_args, unsigned long));
        if (length == "ll" || length == "q") return Printed(spec, va_arg(m_args, unsigned long long));
        if (length == "j") return Printed(spec, va_arg(m_args, uintmax_t));
        if (length == "z") return Printed(spec, va_arg(m_args, size_t));
        if (length == "t") return Printed(spec, va_arg(m_args, ptrdiff_t));
        return length != "L" && Printed(spec, va_arg(m_args, unsigned int));
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (length == "L") return Printed(spec, va_arg(m_args, long double));
        return Printed(spec, va_arg(m_args, double));
      case 'p':
        return Printed(spec, va_arg(m_args, void*));
      case 'n':
        (void)va_arg(m_args, void*);  // counts are never written back
        return true;
      case 'c':
        return Character(spec, length == "l");
      case 'C':
        return Character(spec, true);
      case 's':
        return Text(spec, length == "l");
      case 'S':
        return Text(spec, true);
      default:
        return false;
    }
  }

  // Numbers and pointers through the C library; its output is ASCII in the
  // "C" locale and converted like any narrow text otherwise.
  template <typename T>
  bool Printed(const Spec& spec, T value) {
    const std::string conversion = spec.Narrow();
    char small[128];
    const int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
    if (n < 0) return true;  // nothing to show for it
    if (static_cast<size_t>(n) < sizeof small) return AppendNarrow(small);
    if (!Fits(static_cast<size_t>(n))) return false;
    std::string large(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(large.data(), large.size(), conversion.c_str(), value);
    return AppendNarrow(large.c_str());
  }

  bool Character(const Spec& spec, bool wide) {
    String text;
    if (wide) {
      const wchar_t c = static_cast<wchar_t>(va_arg(m_args, wint_t));
      text = Converted(&c, 1);
    } else {
      const char c = static_cast<char>(va_arg(m_args, int));
      const char bytes[2] = {c, '\0'};
      text = c == '\0' ? String(1, CharT(0)) : Converted(bytes, SIZE_MAX);
    }
    return Padded(spec, text);
  }

  bool Text(const Spec& spec, bool wide) {
    const size_t precision = spec.precision >= 0 ? static_cast<size_t>(spec.precision) : SIZE_MAX;
    if (wide) {
      const wchar_t* text = va_arg(m_args, const wchar_t*);
      if (text == nullptr) text = L"(null)";
      const size_t length = spec.precision >= 0 ? wcsnlen(text, precision) : std::wcslen(text);
      return Padded(spec, Converted(text, length, precision));
    }
    const char* text = va_arg(m_args, const char*);
    if (text == nullptr) text = "(null)";
    return Padded(spec, Converted(text, precision));
  }

  // A narrow text read up to its zero, or up to `precision` characters of the output.
  String Converted(const char* text, size_t precision) {
    if constexpr (sizeof(CharT) == 1) {
      return String(text, precision == SIZE_MAX ? std::strlen(text) : strnlen(text, precision));
    } else {
      return TextEncoding::Widen(text, precision);
    }
  }
  // length wide characters, at most `precision` characters (bytes when narrow) of the output.
  String Converted(const wchar_t* text, size_t length, size_t precision = SIZE_MAX) {
    if constexpr (sizeof(CharT) == 1) {
      return TextEncoding::Narrow(text, length, precision);
    } else {
      return String(text, length);
    }
  }

  bool Padded(const Spec& spec, const String& text) {
    const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    const size_t padding = width > text.size() ? width - text.size() : 0;
    if (!Fits(padding + text.size())) return false;
    if (!spec.LeftAligned()) m_out.append(padding, CharT(' '));
    m_out += text;
    if (spec.LeftAligned()) m_out.append(padding, CharT(' '));
    return true;
  }

  bool AppendNarrow(const char* text) { return Append(Converted(text, SIZE_MAX)); }

  // Marks the result full when it is not.
  bool Fits(size_t more) {
    if (more > kMaxLength - m_out.size()) m_full = true;
    return !m_full;
  }

  bool Append(const String& text) {
    if (!Fits(text.size())) {
      m_out.append(text, 0, kMaxLength - m_out.size());
      return false;
    }
    m_out += text;
    return true;
  }

  va_list m_args;
  String m_out;
  bool m_full = false;
};

}  // namespace

std::string FormatStringV(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  return Formatter<char>(args).Run(format);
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
  return Formatter<wchar_t>(args).Run(format);
}

std::string WideToNarrow(const std::wstring& text) { return TextEncoding::Narrow(text.data(), text.size()); }

}  // namespace Orvex
