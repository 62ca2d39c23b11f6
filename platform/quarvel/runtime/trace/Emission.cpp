#include "trace/Emission.h"

#include <cmath>

namespace quarvel::trace {

EmissionCounters& EmissionCounters::operator+=(const EmissionCounters& other) {
  queued += other.queued;
  byBadRay += other.byBadRay;
  byDepth += other.byDepth;
  byBudget += other.byBudget;
  byMemory += other.byMemory;
  return *this;
}

namespace {

// The direction of d as a unit vector, or zero when it has none.
Vec3 UnitDirection(Vec3 d) {
  // Most directions: the squared length neither overflows nor underflows.
  const float lengthSquared = Dot(d, d);
  if (lengthSquared > 1e-30f && lengthSquared < 1e30f) return d * (1.0f / std::sqrt(lengthSquared));
  // Scaled first, so that very long or short directions normalise too.
  const float largest = std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z)));
  return largest > 0.0f && std::isfinite(largest) ? Normalize(d * (1.0f / largest)) : Vec3{};
}

}  // namespace

RayRecord* AdmitRay(const RayRequest& request, int depth, int maxDepth, Budget& budget, RayArena& arena,
                    EmissionCounters& counters) {
  Refusal refusal = Refusal::None;
  RayRecord* record = nullptr;
  Vec3 direction{};
  if (UsableRay(request)) direction = UnitDirection(request.direction);
  // A unit direction; zero, NaN or infinite ones fail this too.
  const float lengthSquared = Dot(direction, direction);
  if (!(lengthSquared > 0.5f && lengthSquared < 2.0f))
    refusal = Refusal::BadRay;
  else if (depth > maxDepth || depth > kMaxRayDepth)
    refusal = Refusal::Depth;
  else if (!budget.Take(request.rayClass))
    refusal = Refusal::Budget;
  else if ((record = arena.Allocate()) == nullptr)
    refusal = Refusal::Memory;
  counters.Count(refusal);
  if (record == nullptr) return nullptr;
  record->origin[0] = request.origin.x;
  record->origin[1] = request.origin.y;
  record->origin[2] = request.origin.z;
  record->direction[0] = direction.x;
  record->direction[1] = direction.y;
  record->direction[2] = direction.z;
  record->tmin = request.tmin;
  record->tmax = request.tmax;
  record->rayClass = static_cast<uint8_t>(request.rayClass);
  record->depth = static_cast<uint8_t>(depth);
  record->shadow = request.shadow;
  record->missTarget = request.missTarget;
  record->shadowTarget = request.shadowTarget;
  record->prefix = request.prefix;
  return record;
}

}  // namespace quarvel::trace
