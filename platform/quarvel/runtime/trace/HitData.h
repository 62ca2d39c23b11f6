// What an invocation learns about a hit: position, facing and geometric
// normal, barycentrics and triangle, the varyings interpolated over the
// triangle and transformed with the primitive, and per-corner positions,
// varyings and position derivatives.
#pragma once

#include "trace/BatchTracer.h"
#include "trace/VaryingLayout.h"
#include "trace/World.h"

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
// like the original.
HitFacts ComputeHit(const Instance& instance, const TraceResult& hit, Vec3 origin, Vec3 direction);

// Writes layout.bytes of varyings interpolated at (u, v) of a kept triangle
// and transformed with the instance; varyings the geometry lacks, slots the
// program does not read and the bytes between slots read 0.
void InterpolateVaryings(const VaryingLayout& layout, const Instance& instance, uint32_t kept, float u, float v,
                         unsigned char* out);

// World position of corner 0-2 of a kept triangle (zero for another corner).
Vec3 CornerPosition(const Instance& instance, uint32_t kept, int corner);

// The slot's value at corner 0-2, transformed like the varying (slot.floats
// values; zeros for another corner).
void VaryingAtCorner(const VaryingSlot& slot, const Instance& instance, uint32_t kept, int corner, float* out);

// Derivatives of the world position with respect to the first two components
// (u, v) of a varying over a kept triangle. False, with zero outputs, for a
// varying of fewer than two floats or a degenerate mapping.
bool PositionDerivatives(const VaryingSlot& slot, const Instance& instance, uint32_t kept, Vec3& dPdu, Vec3& dPdv);

// p moved off a surface along n by a few units in the last place: a guard
// against self-intersection that does not depend on the scene's scale.
Vec3 OffsetRayOrigin(Vec3 p, Vec3 n);

}  // namespace quarvel::trace
