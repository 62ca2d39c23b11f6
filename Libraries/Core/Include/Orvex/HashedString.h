#pragma once
// A name with a 32-bit case-insensitive hash for fast comparison. It keeps a
// pointer to the caller's text, which the caller keeps alive.

#include <cstdint>

namespace Orvex {

class HashedString {
 public:
  explicit HashedString(const char* text) : m_ident(HashName(text)), m_text(text) {}

  uint32_t GetIdent() const { return m_ident; }
  const char* GetStr() const { return m_text; }
  // Compare identifiers only.
  bool operator<(const HashedString& other) const { return m_ident < other.m_ident; }
  bool operator==(const HashedString& other) const { return m_ident == other.m_ident; }

 private:
  // A running sum over the lower-cased bytes (A to Z only): a += byte, b += a,
  // both reduced modulo 65521 after every 5552 bytes and at the end, both
  // starting at 0; the identifier is b · 65536 + a. Null gives 0.
  static uint32_t HashName(const char* text);

  uint32_t m_ident;
  const char* m_text;
};

}  // namespace Orvex
