// The order in which a batch's invocations run: by frame-local primitive
// index, which the frame hands out grouped by program, so runs of one program
// and one primitive share code and uniforms. Stable, so rays of one primitive
// keep their queue order and results do not depend on thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarvel::trace {

class ShadingOrder {
 public:
  // Fills order with 0..count-1 sorted stably by keys[i] (a radix sort over
  // bytes; buffers are reused between batches).
  void Sort(const uint32_t* keys, size_t count, std::vector<uint32_t>& order);

 private:
  std::vector<uint32_t> scratch_;
  std::vector<uint32_t> counts_;
};

}  // namespace quarvel::trace
