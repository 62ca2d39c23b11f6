#pragma once
// Intervals and planes of the geometry library.

#include <ulvane/KvBasics.h>
#include <ulvane/KvXform.h>

// A closed interval [m_t[0], m_t[1]]; it may run backwards (m_t[0] > m_t[1]).
class KV_Interval {
 public:
  KV_Interval() = default;
  KV_Interval(double t0, double t1) : m_t{t0, t1} {}
  double Min() const { return m_t[0] < m_t[1] ? m_t[0] : m_t[1]; }
  double Max() const { return m_t[0] < m_t[1] ? m_t[1] : m_t[0]; }
  double Length() const { return m_t[1] - m_t[0]; }  // negative when reversed
  bool IsDecreasing() const { return m_t[0] > m_t[1]; }
  // Both ends finite and apart.
  bool IsValid() const;
  // (1 - s) t0 + s t1: 0 gives the start, 1 the end.
  double ParameterAt(double s) const;
  // The inverse of ParameterAt; 0 for an interval of length 0.
  double NormalizedParameterAt(double t) const;
  bool operator==(const KV_Interval& o) const { return m_t[0] == o.m_t[0] && m_t[1] == o.m_t[1]; }
  bool operator!=(const KV_Interval& o) const { return !(*this == o); }

  double m_t[2] = {0.0, 0.0};
};

// A plane with a right-handed frame: origin, unit x and y axes in the plane,
// z axis the normal.
class KV_Plane {
 public:
  KV_Plane() = default;  // the world XY plane
  // The x axis is world y crossed with the normal (world x for a normal
  // along +z); a normal along world y takes its x axis from normal x world x.
  KV_Plane(const KV_3dPoint& origin, const KV_3dVector& normal);
  static KV_Plane WorldXY() { return KV_Plane(); }
  // Axes from two directions in the plane (y is made perpendicular to x).
  bool CreateFromFrame(const KV_3dPoint& origin, const KV_3dVector& xDirection, const KV_3dVector& yDirection);
  bool IsValid() const;
  KV_3dPoint PointAt(double s, double t) const;
  // Coordinates of a point in the plane's frame (x, y along the axes, z above).
  KV_3dPoint ClosestFrameCoordinates(const KV_3dPoint& point) const;
  bool Transform(const KV_Xform& xform);
  bool operator==(const KV_Plane& o) const {
    return origin == o.origin && xaxis == o.xaxis && yaxis == o.yaxis && zaxis == o.zaxis;
  }
  bool operator!=(const KV_Plane& o) const { return !(*this == o); }

  KV_3dPoint origin{0, 0, 0};
  KV_3dVector xaxis{1, 0, 0};
  KV_3dVector yaxis{0, 1, 0};
  KV_3dVector zaxis{0, 0, 1};
};
