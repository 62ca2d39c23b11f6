#pragma once
// The k-th smallest of a set of non-negative floats (k from 0), found from
// their bits: a non-negative float's bits order as its value does, so the
// answer's upper bytes are chosen a byte at a time, from the top, by
// counting how many values have each next byte, until only a few values
// are left to compare. Unlike a selection by comparisons over all of them
// it takes few branches that depend on how two values compare, which
// random values would mispredict about every second time.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Orvex::Render {

// values[0 .. count) are left as they are, unless one of them is a NaN:
// then (k below count) the answer is the one std::nth_element gives over
// them in their order, which it may reorder. keys holds count words of
// scratch. Negative values are not allowed (their bits order backwards).
inline float KthSmallestNonNegative(float* values, size_t count, size_t k, uint32_t* keys) {
  constexpr uint32_t kInfinityBits = 0x7f800000u;
  uint32_t lowest = UINT32_MAX, highest = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t key = std::bit_cast<uint32_t>(values[i]);
    keys[i] = key;
    lowest = std::min(lowest, key);
    highest = std::max(highest, key);
  }
  // Any bits above the infinity's are a NaN's.
  if (highest > kInfinityBits) {
    std::nth_element(values, values + k, values + count);
    return values[k];
  }
  // Values all the same (a channel that never changes, such as a constant
  // alpha): any rank is that value.
  if (lowest == highest) return std::bit_cast<float>(lowest);
  // A few keys left are ordered by comparisons (as bits, the same order).
  constexpr size_t kFewKeys = 16;
  size_t left = count;  // keys[0 .. left): those whose upper bytes are the answer's so far
  for (int shift = 24; shift > 0 && left > kFewKeys; shift -= 8) {
    uint32_t counts[256] = {};
    for (size_t i = 0; i < left; ++i) ++counts[(keys[i] >> shift) & 0xffu];
    uint32_t byte = 0;
    while (counts[byte] <= k) k -= counts[byte++];
    // All left share this byte: nothing to drop.
    if (counts[byte] == left) continue;
    size_t kept = 0;
    for (size_t i = 0; i < left; ++i) {
      const uint32_t key = keys[i];
      keys[kept] = key;
      kept += ((key >> shift) & 0xffu) == byte ? 1 : 0;
    }
    left = kept;
  }
  std::nth_element(keys, keys + k, keys + left);
  return std::bit_cast<float>(keys[k]);
}

}  // namespace Orvex::Render
