#pragma once
// Conversions between the plug-in's wide text and its narrow ("ANSI") text.
// On this platform the narrow code page is UTF-8: a byte sequence that is not
// valid UTF-8 gives U+FFFD for each offending byte, and a wide character that
// is not a Unicode scalar value is written as '?'.

#include <cstddef>
#include <string>

// Wide characters of a narrow text of `bytes` bytes (appended to `out`).
void QFTAnsiToWide(const char* text, size_t bytes, std::wstring& out);
// Narrow bytes of a wide text of `count` characters (appended to `out`).
void QFTWideToAnsi(const wchar_t* text, size_t count, std::string& out);
// Appends the UTF-8 bytes of one code point (the caller checks its range).
void QFTAppendUtf8(char32_t codePoint, std::string& out);

// The first byte of a wide character's narrow form.
char QFTWideToAnsiChar(wchar_t c);
// The wide character of one narrow byte (U+FFFD for a byte that is not a
// character on its own).
wchar_t QFTAnsiToWideChar(char c);
