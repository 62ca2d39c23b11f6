#pragma once
// A texture evaluator read into an image of `kChannels` values per texel.
// The size is first clamped to 1..4096 each way and written back. One test
// evaluation at the origin comes first; then rows are evaluated in parallel
// on OpenMP's threads (each writes only its own row), texel (x, y) at the
// centre (x + 0.5) / width, (y + 0.5) / height, stored in row
// height - 1 - y, so the texture's top (v near 1) comes first. The whole
// read is timed under the name "ReadUlMpxTextureEvaluatorToOrvexColor".

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

#include <ulvane/MpxTexture.h>

#include "Utilities/QFTProfiler.h"

enum class TolvekTextureRowsResult { kRead, kEvaluationFailed, kOutOfMemory };

inline constexpr int kTolvekMaxTextureSide = 4096;

// `convert` (CUlMpxColor&, Texel* out) writes one texel's kChannels values.
template <int kChannels, class Texel, class Convert>
TolvekTextureRowsResult TolvekReadTextureRows(const CUlMpxTextureEvaluator& evaluator, int& width, int& height,
                                              std::unique_ptr<Texel[]>& texels, Convert convert) {
  texels.reset();
  width = std::clamp(width, 1, kTolvekMaxTextureSide);
  height = std::clamp(height, 1, kTolvekMaxTextureSide);
  CQFTProfiler profiler(L"ReadUlMpxTextureEvaluatorToOrvexColor", true, nullptr);
  const KV_3dVector zero(0, 0, 0);
  CUlMpxColor probe;
  if (!evaluator.GetColor(KV_3dPoint(0, 0, 0), zero, zero, probe)) return TolvekTextureRowsResult::kEvaluationFailed;
  const size_t stride = static_cast<size_t>(width) * kChannels;
  // Not zeroed: every row is written whole (or the buffer dropped), and the
  // threads that write the rows are the first to touch their pages.
  texels.reset(new (std::nothrow) Texel[stride * static_cast<size_t>(height)]);
  if (!texels) return TolvekTextureRowsResult::kOutOfMemory;
  std::atomic<bool> failed{false};
  const int w = width, h = height;
  Texel* buffer = texels.get();
#pragma omp parallel for schedule(static)
  for (int row = 0; row < h; ++row) {
    const double v = (row + 0.5) / h;
    Texel* out = buffer + static_cast<size_t>(h - 1 - row) * stride;
    for (int column = 0; column < w; ++column) {
      CUlMpxColor colour;
      if (!evaluator.GetColor(KV_3dPoint((column + 0.5) / w, v, 0), zero, zero, colour)) {
        failed = true;
        break;
      }
      convert(colour, out + static_cast<size_t>(column) * kChannels);
    }
  }
  if (!failed) return TolvekTextureRowsResult::kRead;
  texels.reset();
  return TolvekTextureRowsResult::kEvaluationFailed;
}
