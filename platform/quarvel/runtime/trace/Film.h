// The film of one tile: what the tile's samples add up to per attachment, in
// the attachment's blend mode, merged into the attachments when the tile is
// done. Add-mode samples reach filter-enabled attachments through the
// frame's pixel-filter table, splatted around their film position into the
// tile and an apron around it; everything else lands at the sample's pixel.
#pragma once

#include "frame/Snapshot.h"
#include "jit/Abi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace quarvel::trace {

// A sample the frame program began: its film position and weight.
using SampleMark = QvSampleMark;

// The frame's pixel filter: a table of size × size weights over the radius.
struct PixelFilter {
  float radius = 0.0f;
  int size = 0;
  const float* table = nullptr;  // null: no usable filter (samples land at their pixel)
  int apron = 0;                 // pixels a splat may reach beyond its tile

  // The filter of the snapshot; no filter when the table is unusable (no
  // entries, fewer than size × size, a non-finite entry, a radius that is
  // not finite, not above 0 or above kMaxRadius).
  static PixelFilter Of(const Snapshot& snapshot);
  static constexpr float kMaxRadius = 32.0f;
  // The weight of a pixel whose centre lies (dx, dy) from the film position (both below the radius).
  float Weight(float dx, float dy) const;
};

// The attachments a frame writes.
struct FilmTargets {
  std::array<const AttachmentSnapshot*, kAttachmentPoints> points{};  // null for empty points
  std::array<bool, kAttachmentPoints> splats{};                         // add mode through the filter
  std::array<bool, kAttachmentPoints> plainAdds{};                      // add mode at the sample's pixel
  bool anyAddMode = false;
  bool anySplats = false;  // some point filters
  // The add-mode points, in order: the ones every sample's weight goes to.
  std::array<int, kAttachmentPoints> addPoints{};
  int addPointCount = 0;
  PixelFilter filter;
  // Tiles whose aprons overlap merge one band of 16 rows at a time under its lock.
  std::unique_ptr<std::mutex[]> bandLocks;
  int bands = 0;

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
  // Whether the point adds each value at its pixel (add mode, no filter):
  // such values may go through AddAtPixel.
  bool AddsAtPixel(int point) const {
    return point >= 0 && point < kAttachmentPoints && targets_->plainAdds[static_cast<size_t>(point)];
  }
  // Accumulate for a point that AddsAtPixel (the accumulate service's fast
  // path, inline): value (channels 3 or 4) times weight added at pixel (x, y).
  void AddAtPixel(int point, int x, int y, const float value[4], int channels, float weight) {
    AddTo(Pixel(point, x, y), value, channels, weight);
  }
  // Whether the point AddsAtPixel and its film is made for this tile
  // already: AddAtTouchedPixel then needs no call, and the accumulate
  // service's fast path saves no registers.
  bool AddsAtTouchedPixel(int point) const { return AddsAtPixel(point) && touched_[static_cast<size_t>(point)]; }
  void AddAtTouchedPixel(int point, int x, int y, const float value[4], int channels, float weight) {
    AddTo(TouchedPixel(point, x, y), value, channels, weight);
  }
  // Combines value (channels 3: RGB, 4: RGBA) of the sample at film position
  // (fx, fy) of pixel (x, y) into the attachment point; add mode scales it by
  // the sample weight (and splats it when the point filters). Empty points
  // are ignored.
  void Accumulate(int point, int x, int y, float fx, float fy, const float value[4], int channels, float weight);
  // Adds the weights of pixel (x, y)'s samples to the alpha of every
  // add-mode attachment (splatted where the point filters). Inline where no
  // point filters (once a pixel): their sum at the pixel, through the plain
  // add points' films of Adds() (every add point is one then), the pixel's
  // place in them worked out once for all points.
  void AddWeights(int x, int y, const SampleMark* samples, size_t count) {
    if (targets_->anySplats) {
      SplatWeights(x, y, samples, count);
      return;
    }
    const float sum = WeightSum(samples, count);
    if (sum == 0.0f) return;
    // No point filters: the film is the tile without an apron.
    const size_t alpha = 4 * (static_cast<size_t>(y - y0_) * kTileSize + static_cast<size_t>(x - x0_)) + 3;
    for (int i = 0; i < targets_->addPointCount; ++i) {
      const size_t point = static_cast<size_t>(targets_->addPoints[static_cast<size_t>(i)]);
      float* values = adds_.values[point];
      if (values == nullptr) {
        Touch(static_cast<int>(point));
        values = adds_.values[point];
      }
      values[alpha] += sum;
    }
  }
  // The samples' weights added in their order (a single sample's weight is
  // its sum: 0 + w is w but for w = -0, which sums to zero either way).
  static float WeightSum(const SampleMark* samples, size_t count) {
    if (count == 1) return samples[0].weight;
    float sum = 0.0f;
    for (size_t s = 0; s < count; ++s) sum += samples[s].weight;
    return sum;
  }
  // Combines the tile into the attachments (pixels outside an attachment are skipped).
  void Merge() const;
  // The points AddsAtTouchedPixel answers true for, where generated code
  // adds (jit/Abi.h QvTileAdds): kept by Begin and Touch.
  const QvTileAdds& Adds() const { return adds_; }

 private:
  float* Pixel(int point, int x, int y) {
    if (!touched_[static_cast<size_t>(point)]) Touch(point);
    return TouchedPixel(point, x, y);
  }
  float* TouchedPixel(int point, int x, int y) {
    return values_[static_cast<size_t>(point)].data() +
           4 * (static_cast<size_t>(y - y0_ + apron_) * static_cast<size_t>(side_) + static_cast<size_t>(x - x0_ + apron_));
  }
  // value (channels 3 or 4) times weight added to a pixel's channels.
  static void AddTo(float* pixel, const float value[4], int channels, float weight) {
    pixel[0] += value[0] * weight;
    pixel[1] += value[1] * weight;
    pixel[2] += value[2] * weight;
    if (channels == 4) pixel[3] += value[3] * weight;
  }
  // AddWeights where some point filters.
  void SplatWeights(int x, int y, const SampleMark* samples, size_t count);
  // Fills the point's film with its blend mode's identity on its first write in the tile.
  void Touch(int point);
  // Calls add(pixel, weight) for every film pixel the filter gives the sample at (fx, fy).
  template <typename Add>
  void Splat(int point, float fx, float fy, Add add);

  const FilmTargets* targets_ = nullptr;
  int x0_ = 0, y0_ = 0, width_ = 0, height_ = 0;
  int apron_ = 0, side_ = kTileSize;  // the film covers the tile and the apron around it
  std::array<std::vector<float>, kAttachmentPoints> values_;
  std::array<bool, kAttachmentPoints> touched_{};
  QvTileAdds adds_{};
};

// The identity of a blend mode and how it combines a value into a stored one.
float BlendIdentity(QVenum mode);
inline float Blend(QVenum mode, float stored, float value) {
  switch (mode) {
    case QV_BLEND_MULTIPLY: return stored * value;
    case QV_BLEND_MINIMUM: return std::min(stored, value);
    case QV_BLEND_MAXIMUM: return std::max(stored, value);
    default: return stored + value;
  }
}

// Blend over count values of a row: the mode chosen once, not per value, so
// that a row of the add mode is a loop of plain adds (the same sums).
inline void BlendRow(QVenum mode, float* stored, const float* values, size_t count) {
  switch (mode) {
    case QV_BLEND_MULTIPLY:
      for (size_t i = 0; i < count; ++i) stored[i] = Blend(QV_BLEND_MULTIPLY, stored[i], values[i]);
      return;
    case QV_BLEND_MINIMUM:
      for (size_t i = 0; i < count; ++i) stored[i] = Blend(QV_BLEND_MINIMUM, stored[i], values[i]);
      return;
    case QV_BLEND_MAXIMUM:
      for (size_t i = 0; i < count; ++i) stored[i] = Blend(QV_BLEND_MAXIMUM, stored[i], values[i]);
      return;
    default: {
      // A pixel's four channels at a time: both read before the sums are
      // stored, so that the compiler adds them as one vector (a row may not
      // alias its tile's film, but nothing tells it so).
      size_t i = 0;
      for (; i + 4 <= count; i += 4) {
        float sum[4];
        for (size_t c = 0; c < 4; ++c) sum[c] = stored[i + c] + values[i + c];
        std::memcpy(stored + i, sum, sizeof sum);
      }
      for (; i < count; ++i) stored[i] += values[i];
      return;
    }
  }
}

}  // namespace quarvel::trace
