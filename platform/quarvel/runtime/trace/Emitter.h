// Emissions of one running invocation: which sample its rays belong to, the
// depth they get, the random state and cone they start with, and the payload
// snapshot taken at the moment of the emission.
#pragma once

#include "trace/Emission.h"
#include "trace/HitData.h"
#include "trace/Random.h"

#include <cstring>

namespace quarvel::trace {

struct EmitterState {
  // The invocation.
  bool frameProgram = false;  // camera rays: depth 1, coherent
  int depth = 0;              // depth of the incoming ray (0 in the frame program)
  int maxDepth = 0;           // the frame's ray depth limit
  int frameNumber = 0;
  Budget budget;
  uint64_t random = 0;        // the invocation's stream state now
  uint32_t emissions = 0;     // emissions made so far (numbers the children's streams)
  uint32_t inheritedMissTarget = 0;
  // The sample the rays add to.
  int32_t pixel[2] = {0, 0};
  int32_t sampleIndex = 0;
  float sampleWeight = 1.0f;
  uint32_t sample = 0;
  float filmPosition[2] = {0, 0};
  // The cone the next rays start with.
  float coneWidth = 0.0f;
  float coneSpread = 0.0f;
  // The invocation's ray attributes (registry layout).
  const unsigned char* payload = nullptr;
};

// Queues the requested ray when the rules let it (Emission.h): depth one
// deeper than the emitter, the inherited miss target when the request names
// none and inherit is set, the emitter's sample and cone, a random state
// derived from the emitter's, and a copy of the payload as it is now. Answers
// whether the ray was queued. Always inline: every emission passes here.
[[gnu::always_inline]] inline bool Emit(EmitterState& emitter, const RayRequest& request, bool inheritMissTarget, RayArena& arena,
                 EmissionCounters& counters) {
  const int depth = emitter.frameProgram ? 1 : emitter.depth + 1;
  RayRecord* record = AdmitRay(request, depth, emitter.maxDepth, emitter.budget, arena, counters);
  if (record == nullptr) return false;
  if (inheritMissTarget) record->missTarget = emitter.inheritedMissTarget;
  const uint32_t emission = emitter.emissions++;
  record->random = emitter.frameProgram
                       ? CameraRayState(emitter.pixel[0], emitter.pixel[1], emitter.frameNumber, emitter.sampleIndex, emission)
                       : ChildRayState(emitter.random, emission);
  record->coherent = emitter.frameProgram;
  record->pixel[0] = emitter.pixel[0];
  record->pixel[1] = emitter.pixel[1];
  record->sampleIndex = emitter.sampleIndex;
  record->sampleWeight = emitter.sampleWeight;
  record->sample = emitter.sample;
  record->filmPosition[0] = emitter.filmPosition[0];
  record->filmPosition[1] = emitter.filmPosition[1];
  record->coneWidth = emitter.coneWidth;
  record->coneSpread = emitter.coneSpread;
  if (arena.PayloadBytes() > 0 && emitter.payload != nullptr)
    std::memcpy(arena.Payload(record), emitter.payload, arena.PayloadBytes());
  arena.Queue(record);
  return true;
}

// Re-queues an incoming normal ray that hit, from just beyond the surface in
// the same direction, with its class, depth, targets, prefix, sample and the
// given payload; no budget is used. At most kMaxContinuations times per ray.
bool ContinueRay(const RayRecord& incoming, const TraceResult& hit, const HitFacts& facts,
                 const unsigned char* payload, RayArena& arena, EmissionCounters& counters);

}  // namespace quarvel::trace
