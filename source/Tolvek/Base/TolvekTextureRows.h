#pragma once
// A texture evaluator read into an image of `kChannels` values per texel.
// The size is first clamped to 1..4096 each way and written back. One test
// evaluation at the origin comes first; then rows are evaluated in parallel
// on OpenMP's threads (each writes only its own row), texel (x, y) at the
// centre (x + 0.5) / width, (y + 0.5) / height, stored in row
// height - 1 - y, so the texture's top (v near 1) comes first. The whole
// read is timed under the name "ReadUlMpxTextureEvaluatorToOrvexColor".
//
// A read whose caller waits for it takes every processor for its rows. A
// read in the background (the change run's bitmaps, the domes' skies) runs
// while the renderer starts: the change run, the materials' compiles and
// the first pass are on the render thread, which then waits for the reads.
// A team of every processor for each of several such reads at once left
// the render thread a share of one processor among twenty threads, so the
// background reads take turns with one team of all processors but one.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

#include <ulvane/MpxTexture.h>

#include "Utilities/QFTProfiler.h"

enum class TolvekTextureRowsResult { kRead, kEvaluationFailed, kOutOfMemory };

enum class TolvekRowThreads { kAll, kBackground };

inline constexpr int kTolvekMaxTextureSide = 4096;

// The background reads' team: the lock a read holds while its rows are
// read, and the team's size (all processors but one, at least one).
std::mutex& TolvekBackgroundRowsLock();
int TolvekBackgroundRowThreads();
// Every processor OpenMP may use; 1 without OpenMP.
int TolvekAllRowThreads();
// Called by each thread of a rows' team: the team's threads other than the
// reader's own are named "Tolvek::Rows" (once each; a team is kept for its
// reader's thread and taken up again by its next read).
void TolvekNameRowThread();

// Texels whose construction would write them (a colour's channels start at
// zero) are held in raw memory, given back with free: the rows' threads
// write every texel, and are the first to touch its pages. The memory
// begins the texels' lifetimes itself, as it does for any type that is
// trivially copied and destroyed.
struct TolvekFreeTexels {
  void operator()(void* texels) const { std::free(texels); }
};
template <class Texel>
using TolvekRawTexels = std::unique_ptr<Texel[], TolvekFreeTexels>;

// Storage for count texels, not written: new[] where default-initialising
// writes nothing, raw memory for the types held with TolvekFreeTexels.
template <class Texel>
Texel* TolvekNewTexels(size_t count, const std::default_delete<Texel[]>&) {
  static_assert(std::is_trivially_default_constructible_v<Texel>, "new[] would write these texels");
  return new (std::nothrow) Texel[count];
}
template <class Texel>
Texel* TolvekNewTexels(size_t count, const TolvekFreeTexels&) {
  static_assert(std::is_trivially_copyable_v<Texel> && std::is_trivially_destructible_v<Texel>);
  return static_cast<Texel*>(std::malloc(count * sizeof(Texel)));
}

// `convert` (CUlMpxColor&, Texel* out) writes one texel's kChannels values.
template <int kChannels, class Texel, class Deleter, class Convert>
TolvekTextureRowsResult TolvekReadTextureRows(const CUlMpxTextureEvaluator& evaluator, int& width, int& height,
                                              std::unique_ptr<Texel[], Deleter>& texels, Convert convert,
                                              TolvekRowThreads who = TolvekRowThreads::kAll) {
  texels.reset();
  width = std::clamp(width, 1, kTolvekMaxTextureSide);
  height = std::clamp(height, 1, kTolvekMaxTextureSide);
  CQFTProfiler profiler(L"ReadUlMpxTextureEvaluatorToOrvexColor", true, nullptr);
  // The turn covers the test evaluation too: a read waiting for its turn
  // evaluates nothing.
  std::unique_lock<std::mutex> turn;
  int threads = TolvekAllRowThreads();
  if (who == TolvekRowThreads::kBackground) {
    turn = std::unique_lock<std::mutex>(TolvekBackgroundRowsLock());
    threads = TolvekBackgroundRowThreads();
  }
  static_cast<void>(threads);  // read by OpenMP alone
  const KV_3dVector zero(0, 0, 0);
  CUlMpxColor probe;
  if (!evaluator.GetColor(KV_3dPoint(0, 0, 0), zero, zero, probe)) return TolvekTextureRowsResult::kEvaluationFailed;
  const size_t stride = static_cast<size_t>(width) * kChannels;
  // Not zeroed: every row is written whole (or the buffer dropped), and the
  // threads that write the rows are the first to touch their pages.
  texels.reset(TolvekNewTexels<Texel>(stride * static_cast<size_t>(height), texels.get_deleter()));
  if (!texels) return TolvekTextureRowsResult::kOutOfMemory;
  std::atomic<bool> failed{false};
  const int w = width, h = height;
  Texel* buffer = texels.get();
#pragma omp parallel num_threads(threads)
  {
    TolvekNameRowThread();
#pragma omp for schedule(static)
    for (int row = 0; row < h; ++row) {
      const double v = (row + 0.5) / h;
      Texel* out = buffer + static_cast<size_t>(h - 1 - row) * stride;
      // Nothing may leave a row's thread: what the evaluator throws fails
      // the read, as a failed evaluation does.
      try {
        for (int column = 0; column < w; ++column) {
          CUlMpxColor colour;
          if (!evaluator.GetColor(KV_3dPoint((column + 0.5) / w, v, 0), zero, zero, colour)) {
            failed = true;
            break;
          }
          convert(colour, out + static_cast<size_t>(column) * kChannels);
        }
      } catch (...) {
        failed = true;
      }
    }
  }
  if (!failed) return TolvekTextureRowsResult::kRead;
  texels.reset();
  return TolvekTextureRowsResult::kEvaluationFailed;
}
