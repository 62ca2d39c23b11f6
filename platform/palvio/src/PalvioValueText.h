#pragma once
// Value texts of stored settings ("float:0.5", "color:1,0,0") read into
// render-kit variants, with bounds.

#include <string>

class CUlMpxVariant;
struct KV_UUID;

namespace palvio {
// Longest value text that is read; longer ones are refused.
constexpr size_t kMaxValueText = 256;

// Reads a value text; false (value null) for a text that is too long, has an
// unknown type, a number that is not finite or a colour that does not have
// three or four components within 0..1.
bool ParseValueText(const std::wstring& text, CUlMpxVariant& value);

// A uuid text in the 8-4-4-4-12 form (with or without braces).
bool ParseUuidText(const std::wstring& text, KV_UUID& out);

// Keys compare without regard to case.
bool KeysEqual(const std::wstring& a, const std::wstring& b);
}  // namespace palvio
