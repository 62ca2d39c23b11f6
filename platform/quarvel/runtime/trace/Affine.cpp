/*
 * Builds a transform from twelve floats, inverts it and lays it out as a 4x4 matrix. The affine
 * inverse rests on the 3x3 one, so a singular linear part ends as a zero matrix, not as
 * infinities.
 */
#include "trace/Affine.h"

namespace quarvel::trace {

Mat3 Mat3::Transposed() const {
  Mat3 t;
  t.column[0] = {column[0].x, column[1].x, column[2].x};
  t.column[1] = {column[0].y, column[1].y, column[2].y};
  t.column[2] = {column[0].z, column[1].z, column[2].z};
  return t;
}

Mat3 Mat3::Inverse() const {
  const float det = Determinant();
  Mat3 inverse;
  if (det == 0.0f || !std::isfinite(det)) {
    // Mat3 starts as the identity, so the zero columns have to be written out.
    inverse.column = {Vec3{}, Vec3{}, Vec3{}};
    return inverse;
  }
  // The rows of the inverse are the cross products of the columns over det.
  const Vec3 r0 = Cross(column[1], column[2]) * (1.0f / det);
  const Vec3 r1 = Cross(column[2], column[0]) * (1.0f / det);
  const Vec3 r2 = Cross(column[0], column[1]) * (1.0f / det);
  inverse.column[0] = {r0.x, r1.x, r2.x};
  inverse.column[1] = {r0.y, r1.y, r2.y};
  inverse.column[2] = {r0.z, r1.z, r2.z};
  return inverse;
}

Affine Affine::FromHostRows(const std::array<float, 12>& rows) {
  Affine a;
  for (int c = 0; c < 3; ++c) a.linear.column[c] = {rows[3 * c], rows[3 * c + 1], rows[3 * c + 2]};
  a.translation = {rows[9], rows[10], rows[11]};
  return a;
}

Affine Affine::Inverse() const {
  Affine inverse;
  inverse.linear = linear.Inverse();
  // From y = L x + t follows x = inv(L) y - inv(L) t, so the linear part must be inverted first:
  // scale 2 with translation 4 gives scale 0.5 and translation -2.
  inverse.translation = -(inverse.linear * translation);
  return inverse;
}

std::array<float, 16> Affine::Matrix4() const {
  std::array<float, 16> m{};
  for (int c = 0; c < 3; ++c) {
    m[4 * c] = linear.column[c].x;
    m[4 * c + 1] = linear.column[c].y;
    m[4 * c + 2] = linear.column[c].z;
  }
  m[12] = translation.x;
  m[13] = translation.y;
  m[14] = translation.z;
  m[15] = 1.0f;
  return m;
}

std::array<float, 16> Transposed4(const std::array<float, 16>& m) {
  std::array<float, 16> t{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[4 * r + c] = m[4 * c + r];
  return t;
}

}  // namespace quarvel::trace
