#pragma once
// 4 x 4 transforms of doubles (row-major, points are columns: p' = M p).

#include <ulvane/KvBasics.h>

class KV_Xform {
 public:
  KV_Xform() = default;  // zero matrix
  explicit KV_Xform(double diagonal);
  static KV_Xform Identity() { return KV_Xform(1.0); }
  static KV_Xform Translation(const KV_3dVector& delta);
  static KV_Xform Scale(double sx, double sy, double sz);
  static KV_Xform Rotation(double angleRadians, const KV_3dVector& axis, const KV_3dPoint& center);

  // Camera-to-world transform of a camera at `location` with the (unit,
  // perpendicular) axes x, y and z: camera points map to world points.
  void CameraToWorld(const KV_3dPoint& location, const KV_3dVector& x, const KV_3dVector& y, const KV_3dVector& z);
  // The inverse: world points map to camera points.
  void WorldToCamera(const KV_3dPoint& location, const KV_3dVector& x, const KV_3dVector& y, const KV_3dVector& z);

  // Maps [a0, a1] onto [b0, b1] along one axis (0, 1 or 2), leaves the others.
  bool IntervalChange(int axis, double a0, double a1, double b0, double b1);
  bool IsIdentity(double tolerance = 0.0) const;
  bool Invert();
  double Determinant() const;

  KV_3dPoint operator*(const KV_3dPoint& p) const;
  KV_3dVector operator*(const KV_3dVector& v) const;
  KV_Xform operator*(const KV_Xform& rhs) const;
  bool operator==(const KV_Xform& rhs) const;
  bool operator!=(const KV_Xform& rhs) const { return !(*this == rhs); }

  double* operator[](int row) { return m_xform[row]; }
  const double* operator[](int row) const { return m_xform[row]; }

  double m_xform[4][4] = {};
};
