#pragma once
// Settings read from user strings: a key found without regard to case and
// its value text read, with one warning per key whose text cannot be read.

#include <map>
#include <string>

class CUlMpxVariant;

namespace palvio {
using UserStrings = std::map<std::wstring, std::wstring>;

// The stored text of a key (case-insensitive); null when absent.
const std::wstring* FindUserString(const UserStrings& strings, const std::wstring& key);

// True with the value when the key is stored with a readable text; null
// otherwise (an unreadable text is reported once per key).
bool ReadSetting(const UserStrings& strings, const std::wstring& key, CUlMpxVariant& value);

// Forgets which keys were reported (tests).
void ForgetWarnings();
}  // namespace palvio
