#pragma once
// MD5 message digest (RFC 1321). Used as a corruption check of asset files,
// not for anything that needs a secure hash.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orvex {

class Md5 {
 public:
  static constexpr size_t kDigestSize = 16;

  Md5() { Reset(); }
  void Reset();
  void Update(const void* data, size_t size);
  // Writes the 16-byte digest; the object must be Reset before further use.
  void Final(unsigned char digest[kDigestSize]);

  // One-shot digest of a buffer.
  static void Digest(const void* data, size_t size, unsigned char digest[kDigestSize]);
  // Lower-case hexadecimal text of a buffer's digest.
  static std::string HexDigest(const void* data, size_t size);

 private:
  void Transform(const unsigned char block[64]);

  uint32_t m_state[4];
  uint64_t m_bitCount;
  unsigned char m_buffer[64];
};

}  // namespace Orvex
