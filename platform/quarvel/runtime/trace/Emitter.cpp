#include "trace/Emitter.h"

#include "trace/Random.h"

#include <cmath>
#include <cstring>

namespace quarvel::trace {

bool Emit(EmitterState& emitter, const RayRequest& request, bool inheritMissTarget, RayArena& arena,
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

bool ContinueRay(const RayRecord& incoming, const TraceResult& hit, const HitFacts& facts,
                 const unsigned char* payload, RayArena& arena, EmissionCounters& counters) {
  if (incoming.shadow || !hit.hit || incoming.continued >= kMaxContinuations) {
    counters.Count(Refusal::BadRay);
    return false;
  }
  RayRecord* record = arena.Allocate();
  if (record == nullptr) {
    counters.Count(Refusal::Memory);
    return false;
  }
  counters.Count(Refusal::None);
  const uint32_t index = record->index;
  std::memcpy(record, &incoming, sizeof(RayRecord));
  record->index = index;
  record->next = kNoRecord;
  record->continued = static_cast<uint16_t>(incoming.continued + 1);
  // From the far side of the surface: the point moved off it along the
  // geometric normal turned to the ray's direction.
  const Vec3 direction{incoming.direction[0], incoming.direction[1], incoming.direction[2]};
  const Vec3 n = Dot(facts.geometricNormal, direction) >= 0.0f ? facts.geometricNormal : -facts.geometricNormal;
  const Vec3 origin = OffsetRayOrigin(facts.position, n);
  record->origin[0] = origin.x;
  record->origin[1] = origin.y;
  record->origin[2] = origin.z;
  record->tmin = 0.0f;
  record->tmax = std::isinf(incoming.tmax) ? incoming.tmax : std::fmax(incoming.tmax - hit.t, 0.0f);
  record->coneWidth = incoming.coneWidth + incoming.coneSpread * hit.t;
  if (arena.PayloadBytes() > 0 && payload != nullptr) std::memcpy(arena.Payload(record), payload, arena.PayloadBytes());
  arena.Queue(record);
  return true;
}

}  // namespace quarvel::trace
