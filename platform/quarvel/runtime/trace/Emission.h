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
struct Budget : QvBudget {
  Budget() : QvBudget{} {}

  static Budget PerClass(const int (&counts)[kRayClassCount]) {
    Budget budget;
    for (int c = 0; c < kRayClassCount; ++c) budget.left[c] = ClampBudget(counts[c]);
    return budget;
  }
  static Budget Frame(int count) {
    Budget budget;
    SetFrame(budget, count);
    return budget;
  }
  // Frame's budget written field by field where it is kept: built on the
  // stack and copied, it was read back with wide loads right after its
  // narrow stores, which stalled every pixel.
  static void SetFrame(QvBudget& budget, int count) {
    for (int c = 1; c < kRayClassCount; ++c) budget.left[c] = 0;
    budget.left[0] = ClampBudget(count);
    budget.anyClass = 1;
  }
};

// Takes one emission of the class from the budget; false when none is left.
inline bool TakeBudget(QvBudget& budget, int rayClass) {
  int32_t& remaining = budget.left[budget.anyClass != 0 ? 0 : rayClass];
  if (remaining <= 0) return false;
  --remaining;
  return true;
}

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
  bool stopsAtOccluders = false;  // a transmission ray (normal rays only)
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

// The direction of a very long or short d as a unit vector (scaled first),
// or zero when it has none.
Vec3 UnitDirection(Vec3 d);

// How far from 1 a direction's squared length may lie for the direction to
// be queued as it is (its length then within 5e-6 of 1). Programs mostly
// emit directions they normalised or only turned, whose lengths are 1 up to
// rounding; a square root and a division on every such ray would move only
// their last bits, and light loops emit many rays a hit. The generated
// code's inline emission applies the same rule (jit/CodeGenRays.cpp), so a
// ray's direction does not depend on which path queued it.
inline constexpr float kUnitLengthSquaredSlack = 1e-5f;

// The direction of d, of the given squared length (finite, not zero), as
// queued: d itself when of unit length within the slack, else d scaled to
// unit length.
[[gnu::always_inline]] inline Vec3 QueuedDirection(Vec3 d, float lengthSquared) {
  if (std::fabs(lengthSquared - 1.0f) <= kUnitLengthSquaredSlack) return d;
  return d * (1.0f / std::sqrt(lengthSquared));
}

// Runs the rules for an emission at the given depth: answers the refusal
// (None when the ray may be queued, its budget then taken) and the request's
// unit direction. Always inline: every emission passes here, and a call
// saves and restores most registers around a body shorter than that.
[[gnu::always_inline]] inline Refusal Admit(const RayRequest& request, int depth, int maxDepth, QvBudget& budget,
                                            Vec3& direction) {
  // Most directions: a squared length that neither overflows nor underflows
  // (so finite and not zero) is all UsableRay asks of them. x - x is zero
  // for a finite x only; a normal ray's tmax > tmin holds for no NaN.
  const Vec3 o = request.origin;
  const float lengthSquared = Dot(request.direction, request.direction);
  if (lengthSquared > 1e-30f && lengthSquared < 1e30f) {
    if (!(request.rayClass >= 0 && request.rayClass < kRayClassCount && (o.x - o.x) + (o.y - o.y) + (o.z - o.z) == 0.0f &&
          (request.shadow ? !std::isnan(request.tmin) && !std::isnan(request.tmax) : request.tmax > request.tmin)))
      return Refusal::BadRay;
    direction = QueuedDirection(request.direction, lengthSquared);
  } else {
    direction = UsableRay(request) ? UnitDirection(request.direction) : Vec3{};
    // A unit direction; zero, NaN or infinite ones fail this too.
    const float unitSquared = Dot(direction, direction);
    if (!(unitSquared > 0.5f && unitSquared < 2.0f)) return Refusal::BadRay;
  }
  if (depth > maxDepth || depth > kMaxRayDepth) return Refusal::Depth;
  if (!TakeBudget(budget, request.rayClass)) return Refusal::Budget;
  return Refusal::None;
}

// Writes the ray part a request gives into a record: origin, the admitted
// unit direction, bounds, class, kind and targets.
[[gnu::always_inline]] inline void FillRay(RayRecord& record, const RayRequest& request, Vec3 direction) {
  record.origin[0] = request.origin.x;
  record.origin[1] = request.origin.y;
  record.origin[2] = request.origin.z;
  record.direction[0] = direction.x;
  record.direction[1] = direction.y;
  record.direction[2] = direction.z;
  record.tmin = request.tmin;
  record.tmax = request.tmax;
  record.rayClass = static_cast<uint8_t>(request.rayClass);
  record.shadow = request.shadow;
  record.coherent = static_cast<uint8_t>((record.coherent & kQvRayCoherent) |
                                         (request.stopsAtOccluders && !request.shadow ? kQvRayStopsAtOccluders : 0));
  record.missTarget = request.missTarget;
  record.shadowTarget = request.shadowTarget;
  record.prefix = request.prefix;
}

// Runs the rules for an emission at the given depth and, when they pass,
// allocates a cleared record and fills its ray part and depth. The caller
// fills the sample, random state, cone and payload and queues it. Answers
// null with the refusal counted otherwise.
inline RayRecord* AdmitRay(const RayRequest& request, int depth, int maxDepth, QvBudget& budget, RayArena& arena,
                           EmissionCounters& counters) {
  Vec3 direction;
  Refusal refusal = Admit(request, depth, maxDepth, budget, direction);
  RayRecord* record = refusal == Refusal::None ? arena.Allocate() : nullptr;
  if (refusal == Refusal::None && record == nullptr) refusal = Refusal::Memory;
  counters.Count(refusal);
  if (record == nullptr) return nullptr;
  FillRay(*record, request, direction);
  record->depth = static_cast<uint8_t>(depth);
  return record;
}

}  // namespace quarvel::trace
