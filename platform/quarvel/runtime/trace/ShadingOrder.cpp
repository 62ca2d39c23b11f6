#include "trace/ShadingOrder.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace quarvel::trace {

void ShadingOrder::BeginBatch() {
  ranked_ = 0;
  if (++batch_ != 0) return;
  // The batch count wrapped: no slot may look ranked by this batch.
  ranks_.fill(RankSlot{});
  batch_ = 1;
}

uint32_t ShadingOrder::Rank(uint32_t primitive) {
  // Open addressing from a multiplicative hash; slots of older batches are free.
  size_t slot = static_cast<uint32_t>(primitive * 2654435761u) >> (32 - kRankBits);
  for (size_t probe = 0; probe < kRankSlots; ++probe, slot = (slot + 1) & (kRankSlots - 1)) {
    RankSlot& entry = ranks_[slot];
    if (entry.batch != batch_) {
      entry = RankSlot{primitive, batch_, ranked_++};
      return entry.rank;
    }
    if (entry.primitive == primitive) return entry.rank;
  }
  return ranked_;  // more than kRankSlots primitives in one batch: after every ranked one
}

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
