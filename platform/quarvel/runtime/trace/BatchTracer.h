// Traces one batch of queued rays of one kind against the world with a single
// Embree stream call: normal rays find their closest hit among all instances
// (mask 1), shadow rays any occluder (mask 2), transmission rays their
// closest hit among all instances as well, ending where that is an occluder;
// where every instance is an occluder, their occlusion test alone (mask 2).
// Camera rays are traced as
// coherent, all others as incoherent. Each ray's delivery (what it found and
// whose program runs) is written once, in place, from the ray's first line
// read before the call and Embree's answer after it. A hit's triangle (the
// lines of its geometry that shading reads) is asked for as its delivery is
// written, where the hit's instance is at hand: only hits pay for it.
#pragma once

#include "trace/RayArena.h"
#include "trace/World.h"

#include <cstddef>
#include <cstdint>

namespace quarvel::trace {

inline constexpr size_t kMaxBatchRays = 512;

struct TraceResult {
  bool hit = false;       // normal ray: found a surface; shadow ray: blocked
  uint32_t instance = 0;  // the world's instance id (with a hit)
  uint32_t kept = 0;      // the geometry's kept triangle (Embree's primitive id)
  float u = 0, v = 0;     // barycentrics
  float t = 0;            // hit distance
  // Embree's object-space normal (v1 - v0) x (v2 - v0), so that shading need
  // not read the triangle's corners again; without it they are read.
  bool hasNormal = false;
  float ng[3] = {0, 0, 0};
};

enum class DeliveryKind : uint8_t {
  Hit,     // a normal ray found a surface: the hit primitive's ray program
  Miss,    // a normal ray found none: its miss target's ray program
  Target,  // a shadow ray was not blocked: its target's ray program
};

struct Delivery {
  RayRecord* ray = nullptr;
  TraceResult result;
  DeliveryKind kind = DeliveryKind::Miss;
  uint32_t primitive = 0;  // frame-local index of the primitive whose program runs (0: none)
  uint32_t prefix = 0;     // the ray's prefix primitive (0: none), as the record has it
  // A hit's geometry when the hit's triangle has vertex records for
  // shading to load ahead (its corner numbers are asked for already); null
  // for every other delivery.
  const Geometry* vertexRecords = nullptr;
};

class BatchTracer {
 public:
  // Embree's rays' fields that no ray changes are set here, once.
  BatchTracer();

  // Traces count (at most kMaxBatchRays) rays that are all normal or all
  // shadow rays and writes delivery i of ray i: a shadow ray goes to its
  // target unless blocked (primitive 0), a normal ray to the hit instance's
  // primitive or its miss target (a transmission ray that meets an occluder
  // first goes nowhere, primitive 0 and no prefix). A shadow ray with tmax <= tmin is not
  // traced: nothing can block it. Answers the number of rays handed to Embree.
  // recordBytes: the room of one record with its payload (RayArena::Stride),
  // whose first lines are loaded ahead for the deliveries' shading.
  size_t Trace(const World& world, RayRecord* const* rays, size_t count, Delivery* deliveries,
               size_t recordBytes = sizeof(RayRecord));

 private:
  // Ends the transmission rays of a world where nothing passes light that
  // meet an occluder (shadows_ holds those, occlusionSlot_ their deliveries).
  void EndAtOccluders(const World& world, size_t count, Delivery* deliveries);

  RTCRayHit hits_[kMaxBatchRays];
  RTCRay shadows_[kMaxBatchRays];
  uint32_t slot_[kMaxBatchRays];
  bool stops_[kMaxBatchRays];  // whether hits_[j] is a transmission ray's (it ends at an occluder)
  uint32_t occlusionSlot_[kMaxBatchRays];  // transmission rays traced by their occlusion test alone (deliveries)
};

}  // namespace quarvel::trace
