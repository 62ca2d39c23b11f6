#pragma once
// Fuzzy comparisons of geometry values and the angle between two vectors,
// written over any vector or point type with x, y and z members and any
// transform indexable as [row][column] (4 x 4), so that the host's types plug
// in directly. Every comparison uses the default tolerance 1e-10.

#include <cmath>

#include "Utilities/QFTServices.h"

template <class Vector>
auto QFTIsFuzzyEqual(const Vector& a, const Vector& b) -> decltype(a.x, a.y, a.z, bool()) {
  return QFTIsFuzzyEqual(a.x, b.x) && QFTIsFuzzyEqual(a.y, b.y) && QFTIsFuzzyEqual(a.z, b.z);
}

template <class Transform>
auto QFTIsFuzzyEqual(const Transform& a, const Transform& b) -> decltype(a[0][0], bool()) {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      if (!QFTIsFuzzyEqual(static_cast<double>(a[row][column]), static_cast<double>(b[row][column]))) return false;
  return true;
}

// Angle from a to b in radians, 0 to 2 pi: past pi when a x b points against
// the axis. The axis is made unit length in place.
template <class Vector>
double QFTAngleBetweenVectors(const Vector& a, const Vector& b, Vector& axis) {
  const double pi = 3.14159265358979323846;
  if (QFTIsFuzzyEqual(a, b)) return 0.0;
  const double d = a.x * b.x + a.y * b.y + a.z * b.z;
  const double la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  const double lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  double nx = a.y * b.z - a.z * b.y;
  double ny = a.z * b.x - a.x * b.z;
  double nz = a.x * b.y - a.y * b.x;
  const double ln = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (ln > 0.0) nx /= ln, ny /= ln, nz /= ln;
  if (QFTIsFuzzyEqual(nx, 0.0) && QFTIsFuzzyEqual(ny, 0.0) && QFTIsFuzzyEqual(nz, 0.0)) {
    if (QFTIsFuzzyEqual(d, 1.0)) return 0.0;
    if (QFTIsFuzzyEqual(d, -1.0)) return pi;
  }
  double c = la * lb > 0.0 ? d / (la * lb) : 1.0;
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  if (QFTIsFuzzyEqual(c, -1.0)) return pi;
  const double angle = std::acos(c);
  const double lx = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (lx > 0.0) axis.x /= lx, axis.y /= lx, axis.z /= lx;
  if (QFTIsFuzzyEqual(nx * axis.x + ny * axis.y + nz * axis.z, -1.0)) return 2.0 * pi - angle;
  return angle;
}
