/*
 * Sends a ray on past the surface it hit, as a copy of its record with a new origin, a shorter
 * bound and a widened cone. Depth and budget are not consulted; the record's continuation count
 * bounds the chain instead.
 */
#include "trace/Emitter.h"

#include "trace/Random.h"

#include <cmath>
#include <cstring>

namespace quarvel::trace {

bool ContinueRay(const RayRecord& incoming, const TraceResult& hit, const HitFacts& facts,
                 const unsigned char* payload, RayArena& arena, EmissionCounters& counters) {
  if (incoming.shadow || !hit.hit || incoming.continued >= kMaxContinuations) {
    counters.Count(Refusal::BadRay);
    return false;
  }
  // Uncleared memory will do for the record, as it is assigned whole below.
  RayRecord* record = arena.AllocateUncleared();
  if (record == nullptr) {
    counters.Count(Refusal::Memory);
    return false;
  }
  counters.Count(Refusal::None);
  *record = incoming;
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
  // The bound counts from the new origin: tmax 10 with a hit at 4 leaves 6, and rounding cannot
  // take it below 0.
  record->tmax = std::isinf(incoming.tmax) ? incoming.tmax : std::fmax(incoming.tmax - hit.t, 0.0f);
  record->coneWidth = incoming.coneWidth + incoming.coneSpread * hit.t;
  if (arena.PayloadBytes() > 0 && payload != nullptr) std::memcpy(arena.Payload(record), payload, arena.PayloadBytes());
  arena.Queue(record);
  return true;
}

}  // namespace quarvel::trace
