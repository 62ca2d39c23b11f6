#pragma once
// Conversions between narrow and wide text. Each text is converted through
// the current C locale when the locale converts every character of it, and as
// UTF-8 otherwise (the plain "C" locale knows ASCII only), so no character is
// lost: bytes that are not UTF-8 become U+FFFD, as do wide values that are
// not characters.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvex::TextEncoding {

// Reads up to the terminating zero or until maxChars wide characters are made.
std::wstring Widen(const char* text, size_t maxChars = SIZE_MAX);
// Converts length wide characters (zeros included), stopping before one whose
// bytes would pass maxBytes.
std::string Narrow(const wchar_t* text, size_t length, size_t maxBytes = SIZE_MAX);

}  // namespace Orvex::TextEncoding
