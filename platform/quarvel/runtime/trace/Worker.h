// The runtime state behind QvInvocation::worker: what the runtime services
// (qvrt_*) need to know about the invocation that calls them. One per worker
// thread of a frame, reset for every invocation.
#pragma once

#include "frame/RuntimeInterface.h"
#include "jit/Abi.h"
#include "jit/LoopBudget.h"
#include "trace/Film.h"
#include "trace/Stats.h"

#include <vector>

namespace quarvel::trace {
struct RayWorker;
}

// The invocation in progress is the QvAccumulation part (jit/Abi.h): its
// pixel (pixelX, pixelY), the samples begun (count at most kMaxSamples) and
// the current one's weight, their marks in markRoom, which only a worker
// that adds to a film makes (MakeMarkRoom: without it no sample begins),
// and the film's plain add points (SetFilm).
struct QvWorker : QvAccumulation {
  const quarvel::FrameControl* control = nullptr;  // the frame's stop flag
  quarvel::trace::RayWorker* rays = nullptr;       // emissions, queries and hits; null in setup
  quarvel::trace::TileFilm* film = nullptr;        // null in setup: nothing accumulates there
  const quarvel::TextureTable* textures = nullptr; // the frame's textures (null: every lookup reads none)
  quarvel::trace::WorkerCounts counts;

  quarvel::jit::LoopBudget loops;  // the invocation's loop back-edges
  std::vector<QvSampleMark> markRoom;
  // The invocation accumulated (or emitted). Read after a frame program's
  // invocation only: a ray program's accumulations that generated code adds
  // itself leave it as it is.
  bool contributed = false;

  static constexpr int kMaxSamples = kQvMaxSamples;

  QvWorker() : QvAccumulation{0, 0, {0, 1.0f, nullptr}, nullptr} {}
  QvWorker(const QvWorker&) = delete;  // samples.marks points into its own room
  QvWorker& operator=(const QvWorker&) = delete;

  // The film accumulations add to (null: none), whose plain add points
  // generated code then adds to itself.
  void SetFilm(quarvel::trace::TileFilm* tileFilm) {
    film = tileFilm;
    tileAdds = tileFilm != nullptr ? &tileFilm->Adds() : nullptr;
  }

  void MakeMarkRoom() {
    markRoom.resize(kMaxSamples);
    samples.marks = markRoom.data();
  }

  void StartInvocation(int32_t x, int32_t y) {
    pixelX = x;
    pixelY = y;
    loops.Reset();
    samples.count = 0;
    samples.weight = 1.0f;
    contributed = false;
  }
};

namespace quarvel::jit {
class SymbolRegistry;
}

namespace quarvel::trace {
// Registers the frame services (loop check, samples, accumulate) by name.
void RegisterFrameServices(jit::SymbolRegistry& registry);
// Registers the texture services (lookups, texels, sizes) by name.
void RegisterTextureServices(jit::SymbolRegistry& registry);
}  // namespace quarvel::trace
