/*
 * Adds up emission counters and finds unit directions for vectors too long or short to be squared
 * directly.
 */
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

Vec3 UnitDirection(Vec3 d) {
  // Scaling by the largest component keeps the squares in range: (1e30, 0, 0) becomes (1, 0, 0),
  // where 1e60 would overflow.
  const float largest = std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z)));
  return largest > 0.0f && std::isfinite(largest) ? Normalize(d * (1.0f / largest)) : Vec3{};
}

}  // namespace quarvel::trace
