#include "trace/Film.h"

#include <algorithm>
#include <limits>

namespace quarvel::trace {

FilmTargets::FilmTargets(const Snapshot& snapshot) {
  for (int i = 0; i < kAttachmentPoints; ++i) {
    const AttachmentSnapshot& attachment = snapshot.attachments[static_cast<size_t>(i)];
    if (attachment.pixels == nullptr) continue;
    points[static_cast<size_t>(i)] = &attachment;
    anyAddMode = anyAddMode || attachment.blendMode == QV_BLEND_ADD;
  }
}

float BlendIdentity(QVenum mode) {
  switch (mode) {
    case QV_BLEND_MULTIPLY: return 1.0f;
    case QV_BLEND_MINIMUM: return std::numeric_limits<float>::infinity();
    case QV_BLEND_MAXIMUM: return -std::numeric_limits<float>::infinity();
    default: return 0.0f;
  }
}

float Blend(QVenum mode, float stored, float value) {
  switch (mode) {
    case QV_BLEND_MULTIPLY: return stored * value;
    case QV_BLEND_MINIMUM: return std::min(stored, value);
    case QV_BLEND_MAXIMUM: return std::max(stored, value);
    default: return stored + value;
  }
}

void TileFilm::Begin(const FilmTargets& targets, int x0, int y0, int width, int height) {
  targets_ = &targets;
  x0_ = x0;
  y0_ = y0;
  width_ = width;
  height_ = height;
  touched_.fill(false);
}

float* TileFilm::Pixel(int point, int x, int y) {
  std::vector<float>& values = values_[static_cast<size_t>(point)];
  if (!touched_[static_cast<size_t>(point)]) {
    values.assign(static_cast<size_t>(kTileSize * kTileSize * 4),
                  BlendIdentity(targets_->points[static_cast<size_t>(point)]->blendMode));
    touched_[static_cast<size_t>(point)] = true;
  }
  return values.data() + 4 * ((y - y0_) * kTileSize + (x - x0_));
}

void TileFilm::Accumulate(int point, int x, int y, const float value[4], int channels, float weight) {
  if (!Writes(point)) return;
  const QVenum mode = targets_->points[static_cast<size_t>(point)]->blendMode;
  float* pixel = Pixel(point, x, y);
  for (int c = 0; c < channels; ++c)
    pixel[c] = Blend(mode, pixel[c], mode == QV_BLEND_ADD ? value[c] * weight : value[c]);
}

void TileFilm::AddWeight(int x, int y, float weight) {
  for (int point = 0; point < kAttachmentPoints; ++point) {
    const AttachmentSnapshot* target = targets_->points[static_cast<size_t>(point)];
    if (target != nullptr && target->blendMode == QV_BLEND_ADD) Pixel(point, x, y)[3] += weight;
  }
}

void TileFilm::Merge() const {
  for (int point = 0; point < kAttachmentPoints; ++point) {
    if (!touched_[static_cast<size_t>(point)]) continue;
    const AttachmentSnapshot& target = *targets_->points[static_cast<size_t>(point)];
    const std::vector<float>& values = values_[static_cast<size_t>(point)];
    const int x1 = std::min(x0_ + width_, target.width), y1 = std::min(y0_ + height_, target.height);
    for (int y = y0_; y < y1; ++y)
      for (int x = x0_; x < x1; ++x) {
        const float* from = values.data() + 4 * ((y - y0_) * kTileSize + (x - x0_));
        float* to = target.pixels + 4 * (static_cast<size_t>(y) * static_cast<size_t>(target.width) + static_cast<size_t>(x));
        for (int c = 0; c < 4; ++c) to[c] = Blend(target.blendMode, to[c], from[c]);
      }
  }
}

}  // namespace quarvel::trace
