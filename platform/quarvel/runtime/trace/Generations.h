// The ray generations of one worker's chunk of pixels: queued rays are taken
// deepest generation first in batches of one kind, traced with one Embree
// call, and handed to the shading side as deliveries grouped by the
// primitive whose program runs (ShadingOrder.h). Rays that the shading side
// emits join deeper generations and are taken next, so the live set stays
// small.
#pragma once

#include "trace/BatchTracer.h"
#include "trace/RayArena.h"
#include "trace/ShadingOrder.h"
#include "trace/World.h"

#include <cstdint>
#include <vector>

namespace quarvel::trace {

class ShadingSink {
 public:
  virtual ~ShadingSink() = default;
  // Runs the programs of deliveries (given in order: grouped by primitive,
  // the groups in the order of their first delivery, each in queue order);
  // may queue new rays into the arena. Gives each delivery's ray back to the
  // arena (Release) once its programs ran, so that the emissions of the
  // deliveries after it take a record that is still in the cache.
  virtual void Shade(const Delivery* const* deliveries, size_t count) = 0;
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

 private:
  BatchTracer tracer_;
  ShadingOrder order_;
  RayRecord* batch_[kMaxBatchRays];
  Delivery resolved_[kMaxBatchRays];
  // The deliveries of rays that go on, in the tracer's order and then in
  // shading order: pointers into resolved_ (a delivery is a cache line;
  // ordering its pointer moves an eighth of that).
  const Delivery* live_[kMaxBatchRays];
  const Delivery* sorted_[kMaxBatchRays];
  uint32_t keys_[kMaxBatchRays];
  GenerationStatistics statistics_;
};

}  // namespace quarvel::trace
