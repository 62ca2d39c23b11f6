#pragma once
// The older renderer's setting keys compare without regard to case.

#include <cwctype>

inline bool TolvekPelkSameKey(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}
