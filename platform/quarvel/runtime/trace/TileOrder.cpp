#include "trace/TileOrder.h"

#include <algorithm>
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
  if (!whole) return;
  std::iota(order_.begin(), order_.end(), 0);
  std::stable_sort(order_.begin(), order_.end(), [&](int32_t a, int32_t b) {
    return times_[static_cast<size_t>(a)] > times_[static_cast<size_t>(b)];
  });
}

}  // namespace quarvel::trace
