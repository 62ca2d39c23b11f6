#include <Orvex/HashedString.h>

namespace Orvex {

namespace {
const uint32_t kModulus = 65521;
// The most bytes after which the sums still fit in 32 bits.
const uint32_t kBlock = 5552;
}  // namespace

uint32_t HashedString::HashName(const char* text) {
  if (text == nullptr) return 0;
  uint32_t a = 0, b = 0;
  const unsigned char* byte = reinterpret_cast<const unsigned char*>(text);
  while (*byte != 0) {
    for (uint32_t i = 0; i < kBlock && *byte != 0; ++i, ++byte) {
      unsigned char c = *byte;
      if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
      a += c;
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return (b << 16) | a;
}

}  // namespace Orvex
