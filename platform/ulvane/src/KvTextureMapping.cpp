/*
 * Turns a point, and for the box mapping a normal, into texture coordinates. Evaluate() expresses
 * the point in the mapping plane's frame, normalizes it by the projection type and its intervals,
 * then applies the mapping's own transform. MappingCRC() summarizes the parameters behind that
 * result.
 */
#include <ulvane/KvTextureMapping.h>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

bool Finite(const KV_3dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Angle of (x, y) in [0, 1) turns.
double Turns(double x, double y) {
  double a = std::atan2(y, x);
  // atan2 returns -pi to pi; the lower half is shifted up. For (0, -1), -pi / 2 becomes 3 pi / 2,
  // or 0.75 turns.
  if (a < 0.0) a += 2.0 * kPi;
  const double t = a / (2.0 * kPi);
  // A tiny negative angle plus 2 pi can round to a full turn, which has to wrap to 0 to stay below
  // 1.
  return t < 1.0 ? t : 0.0;
}
}  // namespace

// The mapping id is not included. KV_Mesh stores this value in its cache tags to notice changed
// parameters.
uint32_t KV_TextureMapping::MappingCRC() const {
  const int32_t type = m_type;
  uint32_t crc = KV_CRC32(0, sizeof type, &type);
  const double plane[] = {m_plane.origin.x, m_plane.origin.y, m_plane.origin.z, m_plane.xaxis.x, m_plane.xaxis.y,
                          m_plane.xaxis.z,  m_plane.yaxis.x,  m_plane.yaxis.y,  m_plane.yaxis.z, m_plane.zaxis.x,
                          m_plane.zaxis.y,  m_plane.zaxis.z};
  crc = KV_CRC32(crc, sizeof plane, plane);
  const double intervals[] = {m_x_interval.m_t[0], m_x_interval.m_t[1], m_y_interval.m_t[0],
                              m_y_interval.m_t[1], m_z_interval.m_t[0], m_z_interval.m_t[1]};
  crc = KV_CRC32(crc, sizeof intervals, intervals);
  return KV_CRC32(crc, sizeof m_uvw.m_xform, m_uvw.m_xform);
}

bool KV_TextureMapping::Evaluate(const KV_3dPoint& point, const KV_3dVector& normal, KV_3dPoint& uvw) const {
  if (!Finite(point)) return false;
  const KV_3dPoint f = m_plane.ClosestFrameCoordinates(point);
  KV_3dPoint r;
  switch (m_type) {
    case planar_mapping:
      r = {m_x_interval.NormalizedParameterAt(f.x), m_y_interval.NormalizedParameterAt(f.y),
           m_z_interval.NormalizedParameterAt(f.z)};
      break;
    case cylindrical_mapping:
      // Turn around the z axis, height along it, and distance from it measured on the x interval.
      r = {Turns(f.x, f.y), m_z_interval.NormalizedParameterAt(f.z),
           m_x_interval.NormalizedParameterAt(std::hypot(f.x, f.y))};
      break;
    case spherical_mapping: {
      const double radius = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
      // Rounding may push the ratio just past 1, where asin gives NaN, hence the clamp. The centre
      // has no latitude and counts as 0. The equator maps to 0.5, the poles to 0 and 1.
      const double latitude = radius > 0.0 ? std::asin(std::fmax(-1.0, std::fmin(1.0, f.z / radius))) : 0.0;
      r = {Turns(f.x, f.y), latitude / kPi + 0.5, m_x_interval.NormalizedParameterAt(radius)};
      break;
    }
    case box_mapping: {
      // The normal is measured along the plane's axes, so the side is chosen relative to the box
      // and not the world.
      const KV_3dVector n{KV_DotProduct(normal, m_plane.xaxis), KV_DotProduct(normal, m_plane.yaxis),
                          KV_DotProduct(normal, m_plane.zaxis)};
      if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) return false;
      const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
      const double nx = m_x_interval.NormalizedParameterAt(f.x), ny = m_y_interval.NormalizedParameterAt(f.y),
                   nz = m_z_interval.NormalizedParameterAt(f.z);
      // The largest component of the normal picks the side, and the two other axes supply the
      // coordinates. Ties go to z, then x: a normal of (1, 1, 0) takes the x side and uses y and
      // z.
      if (az >= ax && az >= ay)
        r = {nx, ny, 0.0};
      else if (ax >= ay)
        r = {ny, nz, 0.0};
      else
        r = {nx, nz, 0.0};
      break;
    }
    default:
      return false;
  }
  uvw = m_uvw * r;
  // Catches overflow and non-finite transforms; uvw has already been written when this returns
  // false.
  return Finite(uvw);
}

// Evaluate() has no case for this type, since the coordinates come from the mesh itself. The other
// parameters are reset to neutral values, while the mapping id is kept.
bool KV_TextureMapping::SetSurfaceParameterMapping() {
  m_type = surface_mapping;
  m_plane = KV_Plane();
  m_x_interval = KV_Interval{0.0, 1.0};
  m_y_interval = KV_Interval{0.0, 1.0};
  m_z_interval = KV_Interval{0.0, 1.0};
  m_uvw = KV_Xform::Identity();
  return true;
}
