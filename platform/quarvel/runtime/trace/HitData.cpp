#include "trace/HitData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarvel::trace {
namespace {

// Reads up to four floats of a varying from a vertex record; what the record lacks reads 0.
void LoadVarying(const Geometry& geometry, uint32_t vertex, const VaryingSlot& slot, float* out) {
  std::fill(out, out + slot.floats, 0.0f);
  const uint64_t end = uint64_t{slot.offset} + uint64_t{slot.floats} * 4;
  if (end > geometry.VaryingBytes()) return;
  std::memcpy(out, geometry.Varyings(vertex) + slot.offset, size_t{slot.floats} * 4);
}

bool Transforms(VaryingTransform transform, uint32_t floats) { return transform != VaryingTransform::None && floats >= 3; }

// A 3 x 3 matrix of nine floats by columns.
Mat3 Columns(const float* m) {
  Mat3 matrix;
  matrix.column = {Vec3{m[0], m[1], m[2]}, Vec3{m[3], m[4], m[5]}, Vec3{m[6], m[7], m[8]}};
  return matrix;
}

// The first three floats of a varying that Transforms, into world space,
// with the matrices as QvCorners gives them.
Vec3 Transformed(VaryingTransform transform, const float* normalMatrix, const float* toWorld, const float* x) {
  const Vec3 v{x[0], x[1], x[2]};
  switch (transform) {
    case VaryingTransform::Point: return Columns(toWorld) * v + Vec3{toWorld[9], toWorld[10], toWorld[11]} * x[3];
    case VaryingTransform::Normal: return Columns(normalMatrix) * v;
    default: return Columns(toWorld) * v;
  }
}

void Transform(VaryingTransform transform, uint32_t floats, const Instance& instance, float* x) {
  if (!Transforms(transform, floats)) return;
  const Vec3 r = Transformed(transform, &instance.normalMatrix.column[0].x, &instance.toWorld.linear.column[0].x, x);
  x[0] = r.x;
  x[1] = r.y;
  x[2] = r.z;
}

void StoreFloat(unsigned char* at, float value) { std::memcpy(at, &value, 4); }

bool ValidCorner(const Instance& instance, uint32_t kept, int corner) {
  const Geometry* geometry = instance.source.geometry.get();
  return geometry != nullptr && kept < geometry->TriangleCount() && corner >= 0 && corner < 3;
}

// One slot of InterpolateVaryings from the corners' vertex records.
void InterpolateSlot(const VaryingLayout& layout, const VaryingSlot& slot, const QvCorners& corners,
                     unsigned char* out) {
  // What the program never reads is never loaded.
  if (!slot.read || slot.floats == 0 || uint64_t{slot.offset} + uint64_t{slot.floats} * 4 > layout.bytes) return;
  const uint32_t floats = std::min<uint32_t>(slot.floats, 16);
  unsigned char* to = out + slot.offset;
  // Straight from the three vertex records; what a record lacks (all of it
  // without records) reads 0. Each float is written as it is made, from a
  // register: a copy of the floats afterwards would read them wider than
  // they were written and wait for those stores.
  if (uint64_t{slot.offset} + uint64_t{floats} * 4 <= corners.recordBytes) {
    const float w[3] = {1.0f - corners.u - corners.v, corners.u, corners.v};
    float value[16] = {};
    for (uint32_t i = 0; i < floats; ++i) {
      float x[3];
      for (int k = 0; k < 3; ++k) std::memcpy(&x[k], corners.record[k] + slot.offset + 4 * i, 4);
      float sum = 0.0f;
      sum += w[0] * x[0];
      sum += w[1] * x[1];
      sum += w[2] * x[2];
      value[i] = sum;
      StoreFloat(to + 4 * i, sum);
    }
    if (Transforms(slot.transform, floats)) {
      const Vec3 r = Transformed(slot.transform, corners.normalMatrix, corners.toWorld, value);
      StoreFloat(to, r.x);
      StoreFloat(to + 4, r.y);
      StoreFloat(to + 8, r.z);
    }
  } else {
    std::memset(to, 0, size_t{floats} * 4);
  }
  if (slot.floats > floats) std::memset(to + size_t{floats} * 4, 0, size_t{slot.floats - floats} * 4);
}

}  // namespace

void InterpolateVaryingSlots(const VaryingLayout& layout, uint64_t slots, const QvCorners& corners, unsigned char* out) {
  for (size_t i = 0; i < layout.slots.size(); ++i)
    if (slots & QvVaryingBit(static_cast<uint32_t>(i))) InterpolateSlot(layout, layout.slots[i], corners, out);
}

void InterpolateVaryings(const VaryingLayout& layout, const Instance& instance, uint32_t kept, float u, float v,
                         unsigned char* out) {
  std::memset(out, 0, layout.bytes);
  const Geometry* geometry = instance.source.geometry.get();
  if (geometry == nullptr || kept >= geometry->TriangleCount()) return;
  QvCorners corners{};
  FillCorners(instance, kept, u, v, corners);
  InterpolateVaryingSlots(layout, ~uint64_t{0}, corners, out);
}

Vec3 CornerPosition(const Instance& instance, uint32_t kept, int corner) {
  if (!ValidCorner(instance, kept, corner)) return {};
  const Geometry& geometry = *instance.source.geometry;
  return instance.toWorld.Point(geometry.Position(geometry.Corners(kept)[corner]));
}

void VaryingAtCorner(const VaryingSlot& slot, const Instance& instance, uint32_t kept, int corner, float* out) {
  std::fill(out, out + slot.floats, 0.0f);
  if (!ValidCorner(instance, kept, corner)) return;
  const Geometry& geometry = *instance.source.geometry;
  LoadVarying(geometry, geometry.Corners(kept)[corner], slot, out);
  Transform(slot.transform, slot.floats, instance, out);
}

bool PositionDerivatives(const VaryingSlot& slot, const Instance& instance, uint32_t kept, Vec3& dPdu, Vec3& dPdv) {
  dPdu = dPdv = Vec3{};
  if (slot.floats < 2 || slot.floats > 4 || !ValidCorner(instance, kept, 0)) return false;
  // The corners' positions and (u, v) as CornerPosition and VaryingAtCorner
  // give them, the triangle's corners looked up once; (u, v) alone is read
  // where the slot is not transformed.
  const Geometry& geometry = *instance.source.geometry;
  const uint32_t* corners = geometry.Corners(kept);
  const bool whole = Transforms(slot.transform, slot.floats);
  const bool inside = uint64_t{slot.offset} + uint64_t{slot.floats} * 4 <= geometry.VaryingBytes();
  Vec3 p[3];
  float uv[3][4] = {};
  for (int k = 0; k < 3; ++k) {
    p[k] = instance.toWorld.Point(geometry.Position(corners[k]));
    if (!inside) continue;
    const unsigned char* record = geometry.Varyings(corners[k]) + slot.offset;
    if (whole) {
      std::memcpy(uv[k], record, size_t{slot.floats} * 4);
      Transform(slot.transform, slot.floats, instance, uv[k]);
    } else {
      std::memcpy(&uv[k][0], record, 4);
      std::memcpy(&uv[k][1], record + 4, 4);
    }
  }
  const Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
  const float du1 = uv[1][0] - uv[0][0], dv1 = uv[1][1] - uv[0][1];
  const float du2 = uv[2][0] - uv[0][0], dv2 = uv[2][1] - uv[0][1];
  const float det = du1 * dv2 - dv1 * du2;
  // Degenerate: the corners' (u, v) lie on a line (relative to their spread).
  const float scale = std::fmax(std::fabs(du1), std::fabs(dv1)) * std::fmax(std::fabs(du2), std::fabs(dv2));
  if (!(std::fabs(det) > 1e-7f * scale) || !std::isfinite(det)) return false;
  const Vec3 u = (e1 * dv2 - e2 * dv1) * (1.0f / det);
  const Vec3 v = (e2 * du1 - e1 * du2) * (1.0f / det);
  if (!IsFinite(u) || !IsFinite(v)) return false;
  dPdu = u;
  dPdv = v;
  return true;
}

}  // namespace quarvel::trace
