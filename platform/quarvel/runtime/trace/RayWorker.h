// A worker's tracing state during a frame: its ray arena and generations, the
// emission state of the invocation running now and, for a ray program, the
// ray and hit it delivers. Reached by the ray services (qvrt_emit_ray and the
// others) through the worker of the invocation.
#pragma once

#include "trace/Emitter.h"
#include "trace/Generations.h"
#include "trace/HitData.h"
#include "trace/VaryingLayout.h"

#include <cstdint>

namespace quarvel {
class FrameControl;
}
namespace quarvel::jit {
class SymbolRegistry;
}

namespace quarvel::trace {

// Registers the ray services (emissions, queries, hit data, random numbers) by name.
void RegisterRayServices(jit::SymbolRegistry& registry);

// The ray a ray program's invocation delivers.
struct DeliveredRay {
  const Delivery* delivery = nullptr;
  const Instance* instance = nullptr;  // the hit instance (null for misses and targets)
  HitFacts facts;  // computed only when a program reads the surface's built-ins (or continues the ray)
  // The ray cone's width at the hit (at the origin for misses and targets),
  // set where the delivery's programs read it or emit rays.
  float coneWidth = 0.0f;
  const VaryingLayout* varyings = nullptr;
  const unsigned char* payload = nullptr;  // the invocation's ray attributes now
};

struct RayWorker {
  const World* world = nullptr;
  RayArena arena;
  Generations generations;
  EmissionCounters counters;
  uint64_t queriesTraced = 0;  // qvOccluded and qvClosestHit
  uint64_t primaryQueued = 0;  // rays the frame program queued
  // The invocation running now.
  EmitterState emitter;
  bool canEmit = false;  // false in setup
  bool inPrefix = false; // a prefix program runs: qvEndRay ends its ray
  bool rayEnded = false; // the prefix program called qvEndRay
  const DeliveredRay* delivered = nullptr;
  // The emitter points at the arena's lists and counts and the frame's stop
  // flag, and the payload is one generated code copies (0 or 8 to 64
  // bytes): invocations may queue rays inline.
  bool inlineEmissions = false;

  // Prepares the emitter for inline emissions once the arena is configured.
  void PrepareInlineEmissions(const quarvel::FrameControl* control);
  // Starts a sample of the frame program's invocation (its pixel's stream
  // begun by BeginFrameInvocation): its rays' sample (index, film position,
  // weight) and stream, and inline emissions from now on. Takes the values
  // rather than the built-ins and start record just written: read back,
  // their narrow stores went to wide loads, which stalled every sample.
  void BeginCameraSample(int32_t sampleIndex, float filmX, float filmY, float weight);
};

}  // namespace quarvel::trace
