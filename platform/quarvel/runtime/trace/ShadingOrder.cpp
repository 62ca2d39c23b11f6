#include "trace/ShadingOrder.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace quarvel::trace {

void ShadingOrder::Sort(const uint32_t* keys, size_t count, std::vector<uint32_t>& order) {
  order.resize(count);
  std::iota(order.begin(), order.end(), 0u);
  uint32_t all = 0;
  for (size_t i = 0; i < count; ++i) all |= keys[i];
  scratch_.resize(count);
  counts_.resize(256);
  for (int shift = 0; shift < 32; shift += 8) {
    if ((all >> shift) == 0) break;  // the higher digits are all zero
    // A digit's bits are among those of the same digit of all: none is larger.
    const auto digits = counts_.begin() + ((all >> shift) & 0xFF) + 1;
    std::fill(counts_.begin(), digits, 0u);
    for (size_t i = 0; i < count; ++i) ++counts_[(keys[order[i]] >> shift) & 0xFF];
    uint32_t sum = 0;
    for (auto c = counts_.begin(); c != digits; ++c) sum += std::exchange(*c, sum);
    for (size_t i = 0; i < count; ++i) scratch_[counts_[(keys[order[i]] >> shift) & 0xFF]++] = order[i];
    order.swap(scratch_);
  }
}

}  // namespace quarvel::trace
