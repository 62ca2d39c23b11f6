#pragma once
// printf-style formatting into exactly-sized strings, narrow and wide.
//
// Texts and characters of the other width are converted through the C locale
// when it converts all of them and as UTF-8 otherwise, so none is lost in the
// plain "C" locale. An unknown conversion ends the formatting (it and the rest
// of the format are kept as text); positional arguments ("%1$s") are not
// supported; "%n" writes nothing. A result stops growing at 16 Mi characters.

#include <cstdarg>
#include <string>

#include <Orvex/Result.h>

namespace Orvex {

std::string FormatString(const char* format, ...) ORVEX_PRINTF_FUNCTION(1, 2);
std::string FormatStringV(const char* format, va_list args);
// Wide formats follow the C library's rule: "%s" narrow, "%ls" wide.
std::wstring FormatStringV(const wchar_t* format, va_list args);
// Converts through the current C locale when it converts every character, as
// UTF-8 otherwise.
std::string WideToNarrow(const std::wstring& text);

}  // namespace Orvex
