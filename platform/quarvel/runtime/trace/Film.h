// The film of one tile: what the tile's samples add up to per attachment, in
// the attachment's blend mode, merged into the attachments when the tile is
// done. Samples land at their pixel (the pixel filter is not applied yet).
#pragma once

#include "frame/Snapshot.h"

#include <array>
#include <vector>

namespace quarvel::trace {

// The attachments a frame writes.
struct FilmTargets {
  std::array<const AttachmentSnapshot*, kAttachmentPoints> points{};  // null for empty points
  bool anyAddMode = false;

  explicit FilmTargets(const Snapshot& snapshot);
  FilmTargets() = default;
};

class TileFilm {
 public:
  static constexpr int kTileSize = 16;

  // Starts the tile at (x0, y0) of width × height pixels (at most 16 × 16).
  void Begin(const FilmTargets& targets, int x0, int y0, int width, int height);
  // Whether the attachment point has memory to write.
  bool Writes(int point) const {
    return point >= 0 && point < kAttachmentPoints && targets_->points[static_cast<size_t>(point)] != nullptr;
  }
  // Combines value (channels 3: RGB, 4: RGBA) into the attachment point at
  // pixel (x, y) of the tile; add mode scales it by the sample weight.
  // Empty points are ignored.
  void Accumulate(int point, int x, int y, const float value[4], int channels, float weight);
  // Adds the summed sample weights of the pixel to the alpha of every add-mode attachment.
  void AddWeight(int x, int y, float weight);
  // Combines the tile into the attachments (pixels outside an attachment are skipped).
  void Merge() const;

 private:
  float* Pixel(int point, int x, int y);

  const FilmTargets* targets_ = nullptr;
  int x0_ = 0, y0_ = 0, width_ = 0, height_ = 0;
  std::array<std::vector<float>, kAttachmentPoints> values_;
  std::array<bool, kAttachmentPoints> touched_{};
};

// The identity of a blend mode and how it combines a value into a stored one.
float BlendIdentity(QVenum mode);
float Blend(QVenum mode, float stored, float value);

}  // namespace quarvel::trace
