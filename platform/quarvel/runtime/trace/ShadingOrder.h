// The order in which a batch's invocations run: grouped by the primitive
// whose program runs, so runs of one program and one primitive share code
// and uniforms, the groups in the order of their first delivery in the batch
// and each group in queue order. The order follows which deliveries share a
// primitive, never the primitives' frame-local numbers: those follow the
// order in which the application made its objects, which for one scene may
// differ from run to run (a host's changes arrive while passes render), and
// a pixel's accumulations and the rays queued next take the shading order.
// Stable, so results do not depend on thread count either.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarvel::trace {

class ShadingOrder {
 public:
  // The most distinct primitives a batch may rank: half the rank table, so
  // a look-up always ends at its primitive or a free slot.
  static constexpr size_t kMaxRanked = 512;

  // Starts a batch: its first primitive ranks 0.
  void BeginBatch();
  // The batch's rank of a primitive: how many distinct primitives the
  // batch's deliveries named before its first one.
  uint32_t Rank(uint32_t primitive);
  // The distinct primitives ranked since BeginBatch.
  uint32_t Ranked() const { return ranked_; }

  // Fills order with 0..count-1 sorted stably by keys[i] (a radix sort over
  // bytes; buffers are reused between batches).
  void Sort(const uint32_t* keys, size_t count, std::vector<uint32_t>& order);

  // Writes items[0..count) to out grouped by their ranks (ranks[i] <
  // groups): the groups in rank order, each in the items' order. One
  // counting pass and one placing pass, with no order of indices between
  // (a batch's deliveries of several primitives take it).
  template <typename T>
  void Group(const uint32_t* ranks, const T* items, size_t count, uint32_t groups, T* out) {
    counts_.assign(size_t{groups} + 1, 0u);
    for (size_t i = 0; i < count; ++i) ++counts_[ranks[i] + 1];
    for (uint32_t g = 1; g < groups; ++g) counts_[g + 1] += counts_[g];  // counts_[g]: where group g starts
    for (size_t i = 0; i < count; ++i) out[counts_[ranks[i]]++] = items[i];
  }

 private:
  struct RankSlot {
    uint32_t primitive = 0;
    uint32_t batch = 0;  // the batch that ranked it (0: free)
    uint32_t rank = 0;
  };
  static constexpr int kRankBits = 10;
  static constexpr size_t kRankSlots = size_t{1} << kRankBits;
  static_assert(kRankSlots >= 2 * kMaxRanked);

  std::array<RankSlot, kRankSlots> ranks_{};
  uint32_t batch_ = 0;
  uint32_t ranked_ = 0;
  std::vector<uint32_t> scratch_;
  std::vector<uint32_t> counts_;
};

}  // namespace quarvel::trace
