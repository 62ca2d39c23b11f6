#pragma once
// The two image formats' decoders (the encoders are declared in
// UlvaneImage.h). Messages start with `name`.

#include <cstdint>
#include <string>

#include <ulvane/UlvaneImage.h>

std::string UlvaneDecodeBmp(const std::string& bytes, const std::string& name, CUlvaneImage& image);
std::string UlvaneDecodeRgbe(const std::string& bytes, const std::string& name, CUlvaneImage& image);

// Little-endian fields of a byte string; the caller checks the length.
inline uint32_t UlvaneLe32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
inline uint16_t UlvaneLe16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
