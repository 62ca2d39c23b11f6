// The ray generations of one worker's chunk of pixels: queued rays are taken
// deepest generation first in batches of one kind, traced with one Embree
// call, and handed to the shading side as deliveries sorted by the primitive
// whose program runs. Rays that the shading side emits join deeper
// generations and are taken next, so the live set stays small.
#pragma once

#include "trace/BatchTracer.h"
#include "trace/RayArena.h"
#include "trace/ShadingOrder.h"
#include "trace/World.h"

#include <cstdint>
#include <vector>

namespace quarvel::trace {

enum class DeliveryKind {
  Hit,     // a normal ray found a surface: the hit primitive's ray program
  Miss,    // a normal ray found none: its miss target's ray program
  Target,  // a shadow ray was not blocked: its target's ray program
};

struct Delivery {
  RayRecord* ray = nullptr;
  TraceResult result;
  DeliveryKind kind = DeliveryKind::Miss;
  uint32_t primitive = 0;  // frame-local index of the primitive whose program runs
};

class ShadingSink {
 public:
  virtual ~ShadingSink() = default;
  // Runs the programs of deliveries sorted by primitive; may queue new rays
  // into the arena. The rays of the deliveries are given back afterwards.
  virtual void Shade(const Delivery* deliveries, size_t count) = 0;
  // Checked before every batch.
  virtual bool StopRequested() const { return false; }
};

struct GenerationStatistics {
  uint64_t raysTraced = 0;   // handed to Embree
  uint64_t batches = 0;
  uint64_t deliveries = 0;
  uint64_t raysEnded = 0;    // blocked shadow rays, misses without a target
  double traceSeconds = 0;   // in Embree
};

class Generations {
 public:
  // Processes queued rays until none is left (answers true) or a stop is
  // requested (false; the rays still queued are dropped).
  bool Run(const World& world, RayArena& arena, ShadingSink& sink);
  const GenerationStatistics& Statistics() const { return statistics_; }

  // Where a traced ray goes: kind and primitive (0: the ray ends there).
  // Inline: called, it returned the delivery through the stack, and the
  // caller's copy of it right after the callee's stores stalled every ray.
  [[gnu::always_inline]] static Delivery Resolve(const World& world, RayRecord* ray, const TraceResult& result) {
    Delivery delivery;
    delivery.ray = ray;
    delivery.result = result;
    if (ray->shadow) {
      delivery.kind = DeliveryKind::Target;
      delivery.primitive = result.hit ? 0 : ray->shadowTarget;
    } else if (result.hit && result.instance < world.InstanceCount()) {
      delivery.kind = DeliveryKind::Hit;
      delivery.primitive = world.InstanceAt(result.instance).source.primitive;
    } else {
      delivery.kind = DeliveryKind::Miss;
      delivery.primitive = ray->missTarget;
    }
    return delivery;
  }

 private:
  BatchTracer tracer_;
  ShadingOrder order_;
  RayRecord* batch_[kMaxBatchRays];
  TraceResult results_[kMaxBatchRays];
  Delivery resolved_[kMaxBatchRays];
  Delivery sorted_[kMaxBatchRays];
  uint32_t keys_[kMaxBatchRays];
  std::vector<uint32_t> permutation_;
  GenerationStatistics statistics_;
};

}  // namespace quarvel::trace
