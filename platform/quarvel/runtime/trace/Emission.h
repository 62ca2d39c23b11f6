// The rules every emission passes before its ray is queued: a usable ray,
// the depth limit, the emitting invocation's budget and the worker's ray
// memory. A refused emission answers false and is counted by its reason;
// the frame goes on.
#pragma once

#include "trace/Affine.h"
#include "trace/RayArena.h"

#include <cmath>
#include <cstdint>

namespace quarvel::trace {

inline constexpr int kMaxBudget = 4096;
inline constexpr int kMaxContinuations = 256;

// Budgets set by setup are clamped into 0..4096.
inline int ClampBudget(int64_t value) { return value < 0 ? 0 : value > kMaxBudget ? kMaxBudget : static_cast<int>(value); }

// What one invocation of main may still emit: per class (ray and prefix
// programs) or in all (the frame program).
struct Budget {
  bool anyClass = false;
  int left[kRayClassCount] = {};

  static Budget PerClass(const int (&counts)[kRayClassCount]) {
    Budget budget;
    for (int c = 0; c < kRayClassCount; ++c) budget.left[c] = ClampBudget(counts[c]);
    return budget;
  }
  static Budget Frame(int count) {
    Budget budget;
    budget.anyClass = true;
    budget.left[0] = ClampBudget(count);
    return budget;
  }
  bool Take(int rayClass) {
    int& remaining = left[anyClass ? 0 : rayClass];
    if (remaining <= 0) return false;
    --remaining;
    return true;
  }
};

enum class Refusal { None, BadRay, Depth, Budget, Memory };

struct EmissionCounters {
  uint64_t queued = 0;
  uint64_t byBadRay = 0;
  uint64_t byDepth = 0;
  uint64_t byBudget = 0;
  uint64_t byMemory = 0;

  void Count(Refusal refusal) {
    switch (refusal) {
      case Refusal::None: ++queued; break;
      case Refusal::BadRay: ++byBadRay; break;
      case Refusal::Depth: ++byDepth; break;
      case Refusal::Budget: ++byBudget; break;
      case Refusal::Memory: ++byMemory; break;
    }
  }
  EmissionCounters& operator+=(const EmissionCounters& other);
};

// A ray as an emission describes it.
struct RayRequest {
  int rayClass = 0;
  Vec3 origin;
  Vec3 direction;
  float tmin = 0.0f;
  float tmax = 0.0f;
  bool shadow = false;
  uint32_t missTarget = 0;
  uint32_t shadowTarget = 0;
  uint32_t prefix = 0;
};

// Whether the request describes a ray that can be traced: class 0-7, finite
// origin, finite non-zero direction, bounds not NaN, and for a normal ray
// tmax > tmin (a shadow ray with tmax <= tmin is a direct delivery).
inline bool UsableRay(const RayRequest& request) {
  if (request.rayClass < 0 || request.rayClass >= kRayClassCount) return false;
  if (!IsFinite(request.origin) || !IsFinite(request.direction)) return false;
  if (!(Dot(request.direction, request.direction) > 0.0f)) return false;
  if (std::isnan(request.tmin) || std::isnan(request.tmax)) return false;
  return request.shadow || request.tmax > request.tmin;
}

// Runs the rules for an emission at the given depth and, when they pass,
// allocates the record and fills its ray part (unit direction, bounds, class,
// depth, kind, targets). The caller fills the sample, random state, cone and
// payload and queues it. Answers null with the refusal otherwise.
RayRecord* AdmitRay(const RayRequest& request, int depth, int maxDepth, Budget& budget, RayArena& arena,
                    EmissionCounters& counters);

}  // namespace quarvel::trace
