// Emissions of one running invocation: which sample its rays belong to, the
// depth they get, the random state and cone they start with, and the payload
// snapshot taken at the moment of the emission.
#pragma once

#include "trace/Emission.h"
#include "trace/HitData.h"
#include "trace/Random.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace quarvel::trace {

// Clears a record with a few wide stores, once a pixel: the plain
// `record = RayRecord{}` (and a loop of stores, which the compiler turns
// back into it) compiles to a string store, whose start costs more than the
// 96 bytes it clears. The stores are written out one by one for that reason.
template <size_t... Chunk>
[[gnu::always_inline]] inline void ClearChunks(unsigned char* to, std::index_sequence<Chunk...>) {
  static constexpr unsigned char kZeros[16] = {};
  (std::memcpy(to + 16 * Chunk, kZeros, 16), ...);
}
[[gnu::always_inline]] inline void ClearRecord(RayRecord& record) {
  static_assert(sizeof(RayRecord) % 16 == 0 && std::is_trivially_copyable_v<RayRecord>);
  ClearChunks(reinterpret_cast<unsigned char*>(&record), std::make_index_sequence<sizeof(RayRecord) / 16>{});
}

// The invocation's start record, random state, emission count, inherited
// miss target, budget and the lists generated code queues into are the
// QvEmitter part (jit/Abi.h); start is what every ray of the invocation
// starts from: the sample it adds to (pixel, index, weight, film position),
// the cone, its depth and whether it is a camera ray. An emission copies it
// whole and writes the ray's own fields over it (ray part, targets, random
// state).
struct EmitterState : QvEmitter {
  EmitterState() : QvEmitter{} { rayCones = 1; }

  // The invocation.
  bool frameProgram = false;  // camera rays: depth 1, coherent
  int maxDepth = 0;           // the frame's ray depth limit
  // The invocation's ray attributes (registry layout).
  const unsigned char* payload = nullptr;

  // Begins a frame program's invocation at pixel (x, y): camera rays, depth 1.
  void BeginFrameInvocation(int x, int y) {
    frameProgram = true;
    emissions = 0;
    pixelState = PixelState(x, y);
    ClearRecord(start);
    start.pixel[0] = x;
    start.pixel[1] = y;
    start.depth = 1;
    start.coherent = 1;
  }
  // Begins the invocation of a ray program for the ray it is delivered:
  // rays one deeper, of the ray's sample, starting from the cone's width at
  // the ray's end and its spread. Budget, random state, emission count (a
  // ray's prefix and hit programs go on from each other), targets and payload
  // are the caller's to set.
  void BeginRayInvocation(const RayRecord& ray, float coneWidth) {
    frameProgram = false;
    start = ray;
    start.depth = static_cast<uint8_t>(ray.depth + 1);
    start.coherent = 0;
    start.continued = 0;
    start.coneWidth = coneWidth;
  }
};

// Copies a block of a few words (a payload, a program's starting globals)
// without a call up to 64 bytes: two overlapping copies from either end.
[[gnu::always_inline]] inline void CopyBytes(unsigned char* to, const unsigned char* from, size_t bytes) {
  if (bytes >= 8 && bytes <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + bytes - 8, from + bytes - 8, 8);
  } else if (bytes > 16 && bytes <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + bytes - 16, from + bytes - 16, 16);
  } else if (bytes > 32 && bytes <= 64) {
    std::memcpy(to, from, 32);
    std::memcpy(to + bytes - 32, from + bytes - 32, 32);
  } else {
    std::memcpy(to, from, bytes);
  }
}

// Zeroes a block of a few words (a payload) as CopyBytes copies one: without
// a call up to 64 bytes.
[[gnu::always_inline]] inline void ZeroBytes(unsigned char* to, size_t bytes) {
  static constexpr unsigned char kZeros[64] = {};
  if (bytes <= sizeof kZeros)
    CopyBytes(to, kZeros, bytes);
  else
    std::memset(to, 0, bytes);
}

// Queues the requested ray when the rules let it (Emission.h): the
// emitter's start (depth, sample, cone), the inherited miss target when the
// request names none and inherit is set, a random state derived from the
// emitter's (a child's left to be made when it is delivered), and a copy
// of the payload as it is now. Answers whether the ray
// was queued. Always inline: every emission passes here.
[[gnu::always_inline]] inline bool Emit(EmitterState& emitter, const RayRequest& request, bool inheritMissTarget, RayArena& arena,
                 EmissionCounters& counters) {
  Vec3 direction;
  Refusal refusal = Admit(request, emitter.start.depth, emitter.maxDepth, emitter.budget, direction);
  RayRecord* record = refusal == Refusal::None ? arena.AllocateUncleared() : nullptr;
  if (record == nullptr) {
    counters.Count(refusal == Refusal::None ? Refusal::Memory : refusal);
    return false;
  }
  ++counters.queued;
  *record = emitter.start;
  FillRay(*record, request, direction);
  if (inheritMissTarget) record->missTarget = emitter.inheritedMissTarget;
  const uint32_t emission = emitter.emissions++;
  // A child's state is made when it is delivered, and only for code that reads it (RayStartState).
  if (emitter.frameProgram) {
    record->random = CameraRayState(emitter.start.pixel[0], emitter.start.pixel[1], emitter.frameNumber,
                                    emitter.start.sampleIndex, emission);
    record->streamEmission = 0;
  } else {
    record->random = emitter.random;
    record->streamEmission = emission + 1;
  }
  if (arena.PayloadBytes() > 0 && emitter.payload != nullptr)
    CopyBytes(arena.Payload(record), emitter.payload, arena.PayloadBytes());
  arena.Queue(record);
  return true;
}

// Re-queues an incoming normal ray that hit, from just beyond the surface in
// the same direction, with its class, depth, targets, prefix, sample and the
// given payload; no budget is used. At most kMaxContinuations times per ray.
bool ContinueRay(const RayRecord& incoming, const TraceResult& hit, const HitFacts& facts,
                 const unsigned char* payload, RayArena& arena, EmissionCounters& counters);

}  // namespace quarvel::trace
