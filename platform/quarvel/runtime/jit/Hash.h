// The stateless hash behind qvHash and qvHashToFloat, shared by the code
// generator (which emits the same steps in IR) and anything that needs the
// same numbers on the host side.
#pragma once

#include <cstdint>

namespace quarvel::jit {

inline constexpr uint32_t kHashSeed = 0x9e3779b9u;

// One mixing step (an avalanche of 32 bits).
inline constexpr uint32_t HashMix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// qvHash of components values: 0 .. 2^31 - 1.
inline constexpr int32_t Hash(const int32_t* values, int count) {
  uint32_t h = kHashSeed;
  for (int i = 0; i < count; ++i) h = HashMix(h ^ static_cast<uint32_t>(values[i]));
  return static_cast<int32_t>(h & 0x7fffffffu);
}

// qvHashToFloat: [0, 1) with 24 bits.
inline float HashToFloat(int32_t value) {
  return static_cast<float>(static_cast<uint32_t>(Hash(&value, 1)) >> 7) * (1.0f / 16777216.0f);
}

}  // namespace quarvel::jit
