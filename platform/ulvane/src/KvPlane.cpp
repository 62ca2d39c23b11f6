/*
 * Maps parameters along intervals and builds, checks and moves orthonormal plane frames.
 * CreateFromFrame() makes two directions perpendicular, and Transform() rebuilds the frame through
 * it.
 */
#include <ulvane/KvPlane.h>

#include <cmath>

// A decreasing interval is valid; one of zero length is not.
bool KV_Interval::IsValid() const { return std::isfinite(m_t[0]) && std::isfinite(m_t[1]) && m_t[0] != m_t[1]; }

// The blend hits both ends exactly. For 2 to 6, s = 0.25 gives 0.75 * 2 + 0.25 * 6 = 3.
double KV_Interval::ParameterAt(double s) const { return (1.0 - s) * m_t[0] + s * m_t[1]; }

double KV_Interval::NormalizedParameterAt(double t) const {
  const double length = Length();
  return length != 0.0 ? (t - m_t[0]) / length : 0.0;
}

KV_Plane::KV_Plane(const KV_3dPoint& o, const KV_3dVector& normal) {
  KV_3dVector z = normal;
  // A normal without direction leaves the plane's initial values in place.
  if (!z.Unitize()) return;
  KV_3dVector x = KV_CrossProduct(KV_3dVector(0, 1, 0), z);
  // The world y axis gives no x axis when the normal is parallel to it, so the world x axis steps
  // in.
  if (!x.Unitize()) x = KV_CrossProduct(z, KV_3dVector(1, 0, 0)), x.Unitize();
  origin = o;
  zaxis = z;
  xaxis = x;
  yaxis = KV_CrossProduct(z, x);
  yaxis.Unitize();
}

bool KV_Plane::CreateFromFrame(const KV_3dPoint& o, const KV_3dVector& xDirection, const KV_3dVector& yDirection) {
  KV_3dVector x = xDirection;
  if (!x.Unitize()) return false;
  // Removes the part of y along x, so x keeps its direction and y yields. Parallel directions
  // leave nothing to normalize and fail before the plane is changed.
  KV_3dVector y = yDirection - x * KV_DotProduct(yDirection, x);
  if (!y.Unitize()) return false;
  origin = o, xaxis = x, yaxis = y, zaxis = KV_CrossProduct(x, y);
  return zaxis.Unitize();
}

bool KV_Plane::IsValid() const {
  auto unit = [](const KV_3dVector& v) { return std::fabs(v.Length() - 1.0) < 1e-8; };
  return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) && unit(xaxis) && unit(yaxis) &&
         unit(zaxis) && std::fabs(KV_DotProduct(xaxis, yaxis)) < 1e-8 && std::fabs(KV_DotProduct(xaxis, zaxis)) < 1e-8;
}

KV_3dPoint KV_Plane::PointAt(double s, double t) const { return origin + xaxis * s + yaxis * t; }

KV_3dPoint KV_Plane::ClosestFrameCoordinates(const KV_3dPoint& p) const {
  const KV_3dVector d = p - origin;
  // The third coordinate is the signed distance from the plane.
  return {KV_DotProduct(d, xaxis), KV_DotProduct(d, yaxis), KV_DotProduct(d, zaxis)};
}

bool KV_Plane::Transform(const KV_Xform& xform) {
  const KV_3dPoint o = xform * origin;
  // Transforms the axis end points, so translation and perspective act on them as on the origin;
  // scale is lost when the frame is normalized again.
  const KV_3dPoint xEnd = xform * (origin + xaxis);
  const KV_3dPoint yEnd = xform * (origin + yaxis);
  return CreateFromFrame(o, xEnd - o, yEnd - o);
}
