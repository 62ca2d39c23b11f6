#include <Orvex/Encryption.h>

#include <cstdint>

namespace Orvex {
namespace Encryption {

namespace {

// Key byte of scheme 0 for a payload position: a fixed integer mix of the
// position. Changing it makes every existing scrambled asset unreadable.
unsigned char KeyByte(uint64_t position) {
  uint64_t x = position * 0x9E3779B97F4A7C15ull + 0x6A09E667F3BCC909ull;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return static_cast<unsigned char>(x >> 56);
}

bool Apply(Scheme scheme, unsigned char* data, size_t size) {
  if (data == nullptr || scheme != kSchemeDefault) return false;
  for (size_t i = 0; i < size; ++i) data[i] ^= KeyByte(i);
  return true;
}

}  // namespace

bool Encrypt(Scheme scheme, unsigned char* data, size_t size) { return Apply(scheme, data, size); }
bool Decrypt(Scheme scheme, unsigned char* data, size_t size) { return Apply(scheme, data, size); }

}  // namespace Encryption
}  // namespace Orvex
