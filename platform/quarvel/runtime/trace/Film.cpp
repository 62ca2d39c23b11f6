/*
 * Collects a tile's samples in private float buffers and blends them into the shared attachments
 * when the tile is finished. FilmTargets is built once per frame and sorts the attachment points
 * into filtered and plain ones; the tile films share it and change nothing in it but the state of
 * its band locks. The order for a tile is Begin, then Accumulate and the sample weights, then
 * Merge. A point's buffer is filled on its first write, so Merge skips points that got nothing,
 * and a tile that is never merged leaves the attachments as they were.
 */
#include "trace/Film.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace quarvel::trace {

static_assert(kQvAttachmentPoints == kAttachmentPoints);

namespace {
constexpr size_t kLineBytes = 64;
}  // namespace

// Fields are set only after every check has passed, so an early return leaves the null table and
// zero apron that mean no filter. The table is borrowed from the snapshot, which must outlive the
// filter.
PixelFilter PixelFilter::Of(const Snapshot& snapshot) {
  PixelFilter filter;
  const int n = snapshot.filterSize;
  const float r = snapshot.filterRadius;
  if (n < 1 || snapshot.filterTable.size() < static_cast<size_t>(n) * static_cast<size_t>(n)) return filter;
  if (!std::isfinite(r) || !(r > 0.0f) || r > kMaxRadius) return filter;
  for (size_t i = 0; i < static_cast<size_t>(n) * static_cast<size_t>(n); ++i)
    if (!std::isfinite(snapshot.filterTable[i])) return filter;
  filter.radius = r;
  filter.size = n;
  filter.table = snapshot.filterTable.data();
  filter.apron = static_cast<int>(std::ceil(r));
  return filter;
}

// Rows follow dy and columns dx. With size 4 and radius 2 the scale is 2, so (0.6, 1.5) reads row
// 3, column 1, entry 13. The clamp covers a product that rounds up to size for a distance just
// under the radius.
float PixelFilter::Weight(float dx, float dy) const {
  const float scale = static_cast<float>(size) / radius;
  const int i = std::min(static_cast<int>(dy * scale), size - 1);
  const int j = std::min(static_cast<int>(dx * scale), size - 1);
  return table[static_cast<size_t>(i) * static_cast<size_t>(size) + static_cast<size_t>(j)];
}

FilmTargets::FilmTargets(const Snapshot& snapshot) {
  filter = PixelFilter::Of(snapshot);
  int height = 0;
  for (int i = 0; i < kAttachmentPoints; ++i) {
    const AttachmentSnapshot& attachment = snapshot.attachments[static_cast<size_t>(i)];
    if (attachment.pixels == nullptr) continue;
    points[static_cast<size_t>(i)] = &attachment;
    const bool add = attachment.blendMode == QV_BLEND_ADD;
    anyAddMode = anyAddMode || add;
    if (add) addPoints[static_cast<size_t>(addPointCount++)] = i;
    splats[static_cast<size_t>(i)] = add && attachment.filter && filter.table != nullptr;
    plainAdds[static_cast<size_t>(i)] = add && !splats[static_cast<size_t>(i)];
    anySplats = anySplats || splats[static_cast<size_t>(i)];
    height = std::max(height, attachment.height);
  }
  if (!anySplats) {
    filter.apron = 0;  // tiles never overlap: no locks, results independent of the thread count
    return;
  }
  // Merge picks a band as row / 16: a height of 40 gives 3 bands, for rows 0 to 39.
  bands = height / TileFilm::kTileSize + 1;
  bandLocks = std::make_unique<std::mutex[]>(static_cast<size_t>(bands));
}

// Merge blends whole rows, written or not, so an unwritten value must leave the stored one
// unchanged. The default has to match Blend's, which adds.
float BlendIdentity(QVenum mode) {
  switch (mode) {
    case QV_BLEND_MULTIPLY: return 1.0f;
    case QV_BLEND_MINIMUM: return std::numeric_limits<float>::infinity();
    case QV_BLEND_MAXIMUM: return -std::numeric_limits<float>::infinity();
    default: return 0.0f;
  }
}

void TileFilm::Begin(const FilmTargets& targets, int x0, int y0, int width, int height) {
  targets_ = &targets;
  x0_ = x0;
  y0_ = y0;
  width_ = width;
  height_ = height;
  apron_ = targets.filter.apron;
  // The stride comes from the full tile size even for a narrower edge tile; AddWeights counts on
  // 16 pixels a row when there is no apron.
  side_ = kTileSize + 2 * apron_;
  touched_.fill(false);
  // The last tile's pointers must go: a null entry is what makes AddWeights call Touch before it
  // adds.
  std::fill(std::begin(adds_.values), std::end(adds_.values), nullptr);
  adds_.left = x0 - apron_;
  adds_.top = y0 - apron_;
  adds_.side = side_;
}

void TileFilm::Touch(int point) {
  values_[static_cast<size_t>(point)].assign(static_cast<size_t>(side_) * static_cast<size_t>(side_) * 4,
                                              BlendIdentity(targets_->points[static_cast<size_t>(point)]->blendMode));
  touched_[static_cast<size_t>(point)] = true;
  // Taken after the assign above, which may move the buffer.
  if (targets_->plainAdds[static_cast<size_t>(point)])
    adds_.values[static_cast<size_t>(point)] = values_[static_cast<size_t>(point)].data();
}

template <typename Add>
void TileFilm::Splat(int point, float fx, float fy, Add add) {
  const PixelFilter& filter = targets_->filter;
  if (!std::isfinite(fx) || !std::isfinite(fy)) return;
  // Pixel centres px + 0.5 within the radius of the film position, inside the film.
  const float r = filter.radius;
  // The bounds leave out centres exactly at the radius: fx = 10.3 with radius 1.5 gives columns 9
  // to 11. Limiting the operands to 1e9 either way keeps the conversions to int defined for
  // far-off positions.
  const int left = std::max(static_cast<int>(std::floor(std::max(fx - r - 0.5f, -1e9f))) + 1, x0_ - apron_);
  const int right = std::min(static_cast<int>(std::ceil(std::min(fx + r - 0.5f, 1e9f))) - 1, x0_ + width_ + apron_ - 1);
  const int top = std::max(static_cast<int>(std::floor(std::max(fy - r - 0.5f, -1e9f))) + 1, y0_ - apron_);
  const int bottom = std::min(static_cast<int>(std::ceil(std::min(fy + r - 0.5f, 1e9f))) - 1, y0_ + height_ + apron_ - 1);
  for (int y = top; y <= bottom; ++y) {
    const float dy = std::fabs(static_cast<float>(y) + 0.5f - fy);
    // Tested again because the bounds are rounded, and Weight needs distances below the radius.
    if (!(dy < r)) continue;
    for (int x = left; x <= right; ++x) {
      const float dx = std::fabs(static_cast<float>(x) + 0.5f - fx);
      if (dx < r) add(Pixel(point, x, y), filter.Weight(dx, dy));
    }
  }
}

void TileFilm::Accumulate(int point, int x, int y, float fx, float fy, const float value[4], int channels,
                          float weight) {
  if (!Writes(point)) return;
  if (targets_->splats[static_cast<size_t>(point)]) {
    Splat(point, fx, fy, [&](float* pixel, float w) {
      for (int c = 0; c < channels; ++c) pixel[c] += w * value[c] * weight;
    });
    return;
  }
  const QVenum mode = targets_->points[static_cast<size_t>(point)]->blendMode;
  if (mode == QV_BLEND_ADD && (channels == 3 || channels == 4)) {  // what the accumulate service gives
    AddAtPixel(point, x, y, value, channels, weight);
    return;
  }
  float* pixel = Pixel(point, x, y);
  for (int c = 0; c < channels; ++c)
    pixel[c] = mode == QV_BLEND_ADD ? pixel[c] + value[c] * weight : Blend(mode, pixel[c], value[c]);
}

void TileFilm::SplatWeights(int x, int y, const SampleMark* samples, size_t count) {
  const float sum = WeightSum(samples, count);
  for (int i = 0; i < targets_->addPointCount; ++i) {
    const int point = targets_->addPoints[static_cast<size_t>(i)];
    if (!targets_->splats[static_cast<size_t>(point)]) {
      // A zero sum is skipped so that it does not make a film for a point that has no other
      // writes.
      if (sum != 0.0f) Pixel(point, x, y)[3] += sum;
      continue;
    }
    for (size_t s = 0; s < count; ++s)
      if (samples[s].weight != 0.0f)
        Splat(point, samples[s].x, samples[s].y, [&](float* pixel, float w) { pixel[3] += w * samples[s].weight; });
  }
}

void TileFilm::Merge() const {
  std::unique_lock<std::mutex> band;
  int locked = -1;
  for (int point = 0; point < kAttachmentPoints; ++point) {
    if (!touched_[static_cast<size_t>(point)]) continue;
    const AttachmentSnapshot& target = *targets_->points[static_cast<size_t>(point)];
    const std::vector<float>& values = values_[static_cast<size_t>(point)];
    const int xs = std::max(x0_ - apron_, 0), ys = std::max(y0_ - apron_, 0);
    const int x1 = std::min(x0_ + width_ + apron_, target.width), y1 = std::min(y0_ + height_ + apron_, target.height);
    // The attachment's rows have left the caches while the tile was traced:
    // every line of them is asked for first, so that their loads overlap
    // instead of each row waiting for its own.
    if (x1 > xs)
      for (int y = ys; y < y1; ++y) {
        const char* row = reinterpret_cast<const char*>(
            target.pixels + 4 * (static_cast<size_t>(y) * static_cast<size_t>(target.width) + static_cast<size_t>(xs)));
        const size_t bytes = 4 * sizeof(float) * static_cast<size_t>(x1 - xs);
        for (size_t at = 0; at < bytes; at += kLineBytes) __builtin_prefetch(row + at, 1);
        // A row need not start on a cache line: 256 bytes starting 16 into a line span five lines,
        // and the steps above reach only four.
        __builtin_prefetch(row + bytes - 1, 1);
      }
    for (int y = ys; y < y1; ++y) {
      // Overlapping tiles merge a band of rows at a time.
      if (apron_ > 0 && y / kTileSize != locked && y / kTileSize < targets_->bands) {
        // Released first because the next lock is taken before the assignment would drop the old
        // one. Each point starts again at the top band, so holding two could deadlock with another
        // worker.
        if (band.owns_lock()) band.unlock();
        locked = y / kTileSize;
        band = std::unique_lock<std::mutex>(targets_->bandLocks[static_cast<size_t>(locked)]);
      }
      // A negative width would turn into a huge count in the unsigned conversion below.
      if (x1 <= xs) continue;
      // The film starts apron_ pixels above and left of the tile: with y0_ = 16 and an apron of 2,
      // attachment row 14 is film row 0.
      const float* from = values.data() + 4 * (static_cast<size_t>(y - y0_ + apron_) * static_cast<size_t>(side_) +
                                               static_cast<size_t>(xs - x0_ + apron_));
      float* to = target.pixels + 4 * (static_cast<size_t>(y) * static_cast<size_t>(target.width) + static_cast<size_t>(xs));
      BlendRow(target.blendMode, to, from, 4 * static_cast<size_t>(x1 - xs));
    }
  }
}

}  // namespace quarvel::trace
