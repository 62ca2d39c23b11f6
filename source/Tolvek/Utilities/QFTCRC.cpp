/*
 * Computes the checksum a byte at a time from a 256-entry table built on the first non-empty call.
 */
#include "Utilities/QFTCRC.h"

#include <array>

namespace {
std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Eight single-bit steps: entry 128 shifts down to 1 in seven and becomes 0xEDB88320 in the
    // eighth.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
}  // namespace

uint32_t QFTCRC32(const void* bytes, size_t count) {
  if (count == 0) return 0;
  static const std::array<uint32_t, 256> table = MakeTable();
  const auto* p = static_cast<const unsigned char*>(bytes);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}
