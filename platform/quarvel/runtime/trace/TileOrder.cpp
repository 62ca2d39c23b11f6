#include "trace/TileOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace quarvel::trace {

const std::vector<int32_t>& TileOrder::Begin(int x, int y, int columns, int rows) {
  if (x != x_ || y != y_ || columns != columns_ || rows != rows_) {
    x_ = x;
    y_ = y;
    columns_ = columns;
    rows_ = rows;
    order_.resize(static_cast<size_t>(std::max(columns, 0)) * static_cast<size_t>(std::max(rows, 0)));
    std::iota(order_.begin(), order_.end(), 0);
  }
  times_.assign(order_.size(), 0.0f);
  return order_;
}

void TileOrder::Finish(bool whole) {
  if (!whole || times_.empty()) return;
  // Longest first, ties by tile index: a time's bits inverted, in ascending
  // order by a stable radix sort of the tiles in index order (the bits of a
  // time that is not negative order as the times do; anything else counts as
  // no time). The calling thread sorts between two frames while the team
  // waits for the next: a comparison sort of 1,200 tiles took 40-110 us.
  const size_t count = times_.size();
  sorted_.resize(count);
  scratch_.resize(count);
  for (size_t tile = 0; tile < count; ++tile) {
    const float time = times_[tile] > 0.0f ? times_[tile] : 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &time, sizeof bits);
    sorted_[tile] = {~bits, static_cast<int32_t>(tile)};
  }
  for (int shift = 0; shift < 32; shift += 8) {
    size_t starts[257] = {};
    for (const Keyed& keyed : sorted_) ++starts[(keyed.key >> shift & 0xffu) + 1];
    if (starts[(sorted_.front().key >> shift & 0xffu) + 1] == count) continue;  // one value: nothing moves
    for (int digit = 0; digit < 256; ++digit) starts[digit + 1] += starts[digit];
    for (const Keyed& keyed : sorted_) scratch_[starts[keyed.key >> shift & 0xffu]++] = keyed;
    sorted_.swap(scratch_);
  }
  for (size_t i = 0; i < count; ++i) order_[i] = sorted_[i].tile;
}

}  // namespace quarvel::trace
