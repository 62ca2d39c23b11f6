#pragma once
// Small helpers the harnesses share to cut one fuzz input into parts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OrvexFuzz {

// The input cut at every 0 byte (the 0 bytes themselves are dropped), at most
// `maxParts` parts; the last part takes the rest, 0 bytes included.
inline std::vector<std::string> SplitAtZero(const uint8_t* data, size_t size, size_t maxParts) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < maxParts)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  return parts;
}

// Takes the first byte as a selector (0 when empty) and moves past it.
inline uint8_t TakeByte(const uint8_t*& data, size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

}  // namespace OrvexFuzz
