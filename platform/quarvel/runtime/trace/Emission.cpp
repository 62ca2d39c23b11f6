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

// The direction of a very long or short d as a unit vector (scaled first),
// or zero when it has none.
Vec3 UnitDirection(Vec3 d) {
  const float largest = std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z)));
  return largest > 0.0f && std::isfinite(largest) ? Normalize(d * (1.0f / largest)) : Vec3{};
}

}  // namespace

RayRecord* AdmitRay(const RayRequest& request, int depth, int maxDepth, Budget& budget, RayArena& arena,
                    EmissionCounters& counters) {
  Refusal refusal = Refusal::None;
  RayRecord* record = nullptr;
  Vec3 direction{};
  // Most directions: a squared length that neither overflows nor underflows
  // (so finite and not zero) is all UsableRay asks of them.
  const float lengthSquared = Dot(request.direction, request.direction);
  if (lengthSquared > 1e-30f && lengthSquared < 1e30f) {
    if (request.rayClass >= 0 && request.rayClass < kRayClassCount && IsFinite(request.origin) &&
        !std::isnan(request.tmin) && !std::isnan(request.tmax) && (request.shadow || request.tmax > request.tmin))
      direction = request.direction * (1.0f / std::sqrt(lengthSquared));
  } else if (UsableRay(request)) {
    direction = UnitDirection(request.direction);
  }
  // A unit direction; zero, NaN or infinite ones fail this too.
  const float unitSquared = Dot(direction, direction);
  if (!(unitSquared > 0.5f && unitSquared < 2.0f))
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
