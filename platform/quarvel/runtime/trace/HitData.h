// What an invocation learns about a hit: position, facing and geometric
// normal, barycentrics and triangle, the varyings interpolated over the
// triangle and transformed with the primitive, and per-corner positions,
// varyings and position derivatives.
#pragma once

#include "jit/Abi.h"
#include "trace/BatchTracer.h"
#include "trace/VaryingLayout.h"
#include "trace/World.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quarvel::trace {

struct HitFacts {
  Vec3 position;         // origin + t * direction
  Vec3 geometricNormal;  // unit world normal of the front side
  bool frontFacing = false;
  float barycentrics[2] = {0, 0};
  int32_t triangle = 0;  // drawn triangle number
  float distance = 0;
};

// The facts of a normal ray's hit. The front side follows the winding in
// world space (a mirroring transform flips it) and then the front face mode
// (clockwise flips it again), so a mirrored instance drawn clockwise shades
// like the original. Written field by field into facts, inline: returned
// whole through the stack, the facts were read back with wide loads right
// after their narrow stores, which stalled every hit.
[[gnu::always_inline]] inline void ComputeHit(const Instance& instance, const TraceResult& hit, Vec3 origin,
                                             Vec3 direction, HitFacts& facts) {
  facts.distance = hit.t;
  facts.position = origin + direction * hit.t;
  facts.barycentrics[0] = hit.u;
  facts.barycentrics[1] = hit.v;
  const Geometry* geometry = instance.source.geometry.get();
  if (geometry == nullptr || !geometry->HasTriangle(hit.kept)) {
    facts.triangle = 0;
    facts.geometricNormal = Vec3{};
    facts.frontFacing = false;
    return;
  }
  facts.triangle = static_cast<int32_t>(geometry->DrawnTriangle(hit.kept));
  Vec3 ng{hit.ng[0], hit.ng[1], hit.ng[2]};
  if (!hit.hasNormal) {
    const uint32_t* c = geometry->Corners(hit.kept);
    const Vec3 p0 = geometry->Position(c[0]);
    ng = Cross(geometry->Position(c[1]) - p0, geometry->Position(c[2]) - p0);
  }
  const Vec3 n = instance.normalMatrix * ng * instance.windingSign;
  facts.geometricNormal = Normalize(n);
  facts.frontFacing = Dot(direction, n) < 0.0f;
}
inline HitFacts ComputeHit(const Instance& instance, const TraceResult& hit, Vec3 origin, Vec3 direction) {
  HitFacts facts;
  ComputeHit(instance, hit, origin, direction, facts);
  return facts;
}

// Writes layout.bytes of varyings interpolated at (u, v) of a kept triangle
// and transformed with the instance; varyings the geometry lacks, slots the
// program does not read and the bytes between slots read 0.
void InterpolateVaryings(const VaryingLayout& layout, const Instance& instance, uint32_t kept, float u, float v,
                         unsigned char* out);

// The corners that the varyings at (u, v) of a kept triangle interpolate
// from (generated code reads them; no vertex records: recordBytes 0).
// Inline: every hit of a program with varyings pending fills them.
[[gnu::always_inline]] inline void FillCorners(const Instance& instance, uint32_t kept, float u, float v,
                                               QvCorners& corners) {
  static_assert(sizeof(Mat3) == 9 * sizeof(float) && sizeof(Affine) == 12 * sizeof(float));
  corners.u = u;
  corners.v = v;
  corners.normalMatrix = &instance.normalMatrix.column[0].x;
  corners.toWorld = &instance.toWorld.linear.column[0].x;
  corners.recordBytes = 0;
  const Geometry* geometry = instance.source.geometry.get();
  if (geometry == nullptr || !geometry->HasTriangle(kept) || geometry->VaryingBytes() == 0) return;
  const uint32_t* c = geometry->Corners(kept);
  for (int k = 0; k < 3; ++k) corners.record[k] = geometry->Varyings(c[k]);
  corners.recordBytes = geometry->VaryingBytes();
}

// Writes the slots of InterpolateVaryings whose QvVaryingBit is in slots
// (nothing for a slot the program does not read; zeros where the corners
// lack the varying). Generated code interpolates a slot with the same
// operations in the same order (jit/CodeGenRays.cpp), so both give the same
// bits.
void InterpolateVaryingSlots(const VaryingLayout& layout, uint64_t slots, const QvCorners& corners, unsigned char* out);

// World position of corner 0-2 of a kept triangle (zero for another corner).
Vec3 CornerPosition(const Instance& instance, uint32_t kept, int corner);

// The slot's value at corner 0-2, transformed like the varying (slot.floats
// values; zeros for another corner).
void VaryingAtCorner(const VaryingSlot& slot, const Instance& instance, uint32_t kept, int corner, float* out);

// Derivatives of the world position with respect to the first two components
// (u, v) of a varying over a kept triangle. False, with zero outputs, for a
// varying of fewer than two floats or a degenerate mapping.
bool PositionDerivatives(const VaryingSlot& slot, const Instance& instance, uint32_t kept, Vec3& dPdu, Vec3& dPdv);

// value moved by scaled units in the last place (truncated, at most 65536,
// NaN as none), towards larger values for a positive scaled: its bits as an
// int moved by the units, saturating, without overflow.
inline float AddUlps(float value, float scaled) {
  const float clamped = std::isnan(scaled) ? 0.0f : std::clamp(scaled, -65536.0f, 65536.0f);
  const int32_t ulps = static_cast<int32_t>(clamped);
  int32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int64_t moved = int64_t{bits} + (value < 0.0f ? -int64_t{ulps} : int64_t{ulps});
  const int32_t result = static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
  float out;
  std::memcpy(&out, &result, sizeof out);
  return out;
}

// One coordinate of OffsetRayOrigin: near the origin a fixed step, elsewhere
// a step in units in the last place.
inline float OffsetCoordinate(float p, float n) {
  constexpr float kOrigin = 1.0f / 32.0f;
  constexpr float kFloatScale = 1.0f / 65536.0f;
  constexpr float kIntScale = 256.0f;
  return std::fabs(p) < kOrigin ? p + kFloatScale * n : AddUlps(p, kIntScale * n);
}

// p moved off a surface along n by a few units in the last place: a guard
// against self-intersection that does not depend on the scene's scale.
// Inline: every bounce of every path asks for it.
inline Vec3 OffsetRayOrigin(Vec3 p, Vec3 n) {
  return {OffsetCoordinate(p.x, n.x), OffsetCoordinate(p.y, n.y), OffsetCoordinate(p.z, n.z)};
}

}  // namespace quarvel::trace
