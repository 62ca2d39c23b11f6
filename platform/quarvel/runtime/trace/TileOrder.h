// The order a frame's team takes its tiles in. The team ends when its last
// member finishes its last tile, the others idle meanwhile, so a costly
// tile taken late lengthens the frame. The tiles that took longest in the
// last frame over the same tiles go first and the cheap ones fill the end:
// successive passes of a view cost much the same tile by tile. Tiles of a
// grid not seen before go row by row. The order changes no pixel: tiles
// cover disjoint pixels and each is shaded the same whoever takes it when.
#pragma once

#include <cstdint>
#include <vector>

namespace quarvel::trace {

class TileOrder {
 public:
  // The tiles of a grid of columns x rows whose first tile starts at pixel
  // (x, y), in the order to take them (tile indices, row by row from 0).
  const std::vector<int32_t>& Begin(int x, int y, int columns, int rows);
  // Seconds each tile of the grid took, by tile index, for the tiles the
  // frame finished (the members write the slots of their own tiles).
  std::vector<float>& Times() { return times_; }
  // Orders the next frame's tiles by this frame's times, longest first
  // (ties row by row). A frame cut short (whole false) leaves the order
  // as it was.
  void Finish(bool whole);

 private:
  int x_ = 0, y_ = 0, columns_ = -1, rows_ = -1;
  std::vector<int32_t> order_;
  std::vector<float> times_;
  // Finish's sort, its room kept for the next frame's.
  struct Keyed {
    uint32_t key;
    int32_t tile;
  };
  std::vector<Keyed> sorted_, scratch_;
};

}  // namespace quarvel::trace
