#pragma once
// printf-style formatting into exactly-sized strings, narrow and wide.

#include <cstdarg>
#include <string>

#include <Orvex/Result.h>

namespace Orvex {

std::string FormatString(const char* format, ...) ORVEX_PRINTF_FUNCTION(1, 2);
std::string FormatStringV(const char* format, va_list args);
// Wide formats follow the C library's rule: "%s" narrow, "%ls" wide.
std::wstring FormatStringV(const wchar_t* format, va_list args);
// Converts through the current C locale; characters it cannot convert become '?'.
std::string WideToNarrow(const std::wstring& text);

}  // namespace Orvex
