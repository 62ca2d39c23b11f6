/*
 * Builds, combines, inverts and applies 4 x 4 transforms. Points are treated as columns to the
 * right of the matrix, so translation sits in the last column and in a product the right factor
 * acts first. The bottom row matters for points, which are divided by the resulting w, and is
 * ignored for vectors.
 */
#include <ulvane/KvXform.h>

#include <cmath>
#include <utility>

KV_Xform::KV_Xform(double d) {
  // Writes the diagonal only, including the corner entry for w.
  for (int i = 0; i < 4; ++i) m_xform[i][i] = d;
}

KV_Xform KV_Xform::Translation(const KV_3dVector& v) {
  KV_Xform x(1.0);
  x[0][3] = v.x, x[1][3] = v.y, x[2][3] = v.z;
  return x;
}

KV_Xform KV_Xform::Scale(double sx, double sy, double sz) {
  KV_Xform x(1.0);
  x[0][0] = sx, x[1][1] = sy, x[2][2] = sz;
  return x;
}

// The angle is in radians and turns counterclockwise when the axis points at the viewer: pi / 2
// about z takes x to y. An axis without direction gives the identity.
KV_Xform KV_Xform::Rotation(double a, const KV_3dVector& axisIn, const KV_3dPoint& c) {
  KV_3dVector u = axisIn;
  if (!u.Unitize()) return Identity();
  const double s = std::sin(a), co = std::cos(a), t = 1 - co;
  KV_Xform r(1.0);
  r[0][0] = t * u.x * u.x + co, r[0][1] = t * u.x * u.y - s * u.z, r[0][2] = t * u.x * u.z + s * u.y;
  r[1][0] = t * u.x * u.y + s * u.z, r[1][1] = t * u.y * u.y + co, r[1][2] = t * u.y * u.z - s * u.x;
  r[2][0] = t * u.x * u.z - s * u.y, r[2][1] = t * u.y * u.z + s * u.x, r[2][2] = t * u.z * u.z + co;
  // Read from the right: move c to the origin, rotate, move back. The centre itself therefore
  // stays fixed.
  return Translation({c.x, c.y, c.z}) * r * Translation({-c.x, -c.y, -c.z});
}

void KV_Xform::CameraToWorld(const KV_3dPoint& loc, const KV_3dVector& x, const KV_3dVector& y, const KV_3dVector& z) {
  *this = Identity();
  const KV_3dVector axes[3] = {x, y, z};
  // The axes become columns, so camera (1, 0, 0) maps to the x axis in world space, before the
  // location is added.
  for (int c = 0; c < 3; ++c) m_xform[0][c] = axes[c].x, m_xform[1][c] = axes[c].y, m_xform[2][c] = axes[c].z;
  m_xform[0][3] = loc.x, m_xform[1][3] = loc.y, m_xform[2][3] = loc.z;
}

void KV_Xform::WorldToCamera(const KV_3dPoint& loc, const KV_3dVector& x, const KV_3dVector& y, const KV_3dVector& z) {
  *this = Identity();
  const KV_3dVector axes[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    // The axes become rows, which undoes CameraToWorld() without a general inversion, provided
    // they are perpendicular unit vectors.
    m_xform[r][0] = axes[r].x, m_xform[r][1] = axes[r].y, m_xform[r][2] = axes[r].z;
    // Chosen so that the camera location maps to the origin.
    m_xform[r][3] = -(axes[r].x * loc.x + axes[r].y * loc.y + axes[r].z * loc.z);
  }
}

// Maps a0 to b0 and a1 to b1 along one axis. From 2..4 to 0..10 the scale is 5 and the offset 0 -
// 2 * 5 = -10. An empty source interval or a bad axis returns false and leaves the matrix alone.
bool KV_Xform::IntervalChange(int axis, double a0, double a1, double b0, double b1) {
  if (axis < 0 || axis > 2 || a0 == a1) return false;
  *this = Identity();
  const double scale = (b1 - b0) / (a1 - a0);
  m_xform[axis][axis] = scale;
  m_xform[axis][3] = b0 - a0 * scale;
  return true;
}

bool KV_Xform::IsIdentity(double tolerance) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(m_xform[i][j] - (i == j ? 1.0 : 0.0)) > tolerance) return false;
  return true;
}

// Eliminates below the diagonal on a copy and multiplies the pivots. Picking the largest entry of
// the column as pivot limits rounding errors.
double KV_Xform::Determinant() const {
  KV_Xform m = *this;
  double det = 1.0;
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    // No pivot left in this column means the matrix is singular.
    if (m[pivot][c] == 0.0) return 0.0;
    if (pivot != c) {
      for (int k = 0; k < 4; ++k) std::swap(m[pivot][k], m[c][k]);
      // Swapping two rows changes the sign of a determinant.
      det = -det;
    }
    det *= m[c][c];
    for (int r = c + 1; r < 4; ++r) {
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
    }
  }
  return det;
}

// Gauss-Jordan elimination on the matrix with the identity to its right; once the left half is the
// identity, the right half is the inverse. The work is done in a separate array, so a failure
// leaves the matrix unchanged.
bool KV_Xform::Invert() {
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m_xform[i][j] : (j - 4 == i ? 1.0 : 0.0);
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // Stops before the reciprocal of a zero or vanishingly small pivot overflows.
    if (std::fabs(a[pivot][c]) < 1e-300) return false;
    for (int k = 0; k < 8; ++k) std::swap(a[pivot][k], a[c][k]);
    const double inv = 1.0 / a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] *= inv;
    for (int r = 0; r < 4; ++r) {
      // Rows above the pivot are cleared as well as those below, so no back substitution is
      // needed.
      if (r == c) continue;
      const double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m_xform[i][j] = a[i][j + 4];
  return true;
}

KV_3dPoint KV_Xform::operator*(const KV_3dPoint& p) const {
  const double x = m_xform[0][0] * p.x + m_xform[0][1] * p.y + m_xform[0][2] * p.z + m_xform[0][3];
  const double y = m_xform[1][0] * p.x + m_xform[1][1] * p.y + m_xform[1][2] * p.z + m_xform[1][3];
  const double z = m_xform[2][0] * p.x + m_xform[2][1] * p.y + m_xform[2][2] * p.z + m_xform[2][3];
  const double w = m_xform[3][0] * p.x + m_xform[3][1] * p.y + m_xform[3][2] * p.z + m_xform[3][3];
  // A w of 0 has no finite point, so the undivided coordinates are returned. With w = 2, (4, 2, 6)
  // becomes (2, 1, 3).
  if (w != 0.0 && w != 1.0) return {x / w, y / w, z / w};
  return {x, y, z};
}

// Translation does not affect directions. Surface normals need different treatment under uneven
// scaling; see KV_Mesh::Transform().
KV_3dVector KV_Xform::operator*(const KV_3dVector& v) const {
  return {m_xform[0][0] * v.x + m_xform[0][1] * v.y + m_xform[0][2] * v.z,
          m_xform[1][0] * v.x + m_xform[1][1] * v.y + m_xform[1][2] * v.z,
          m_xform[2][0] * v.x + m_xform[2][1] * v.y + m_xform[2][2] * v.z};
}

KV_Xform KV_Xform::operator*(const KV_Xform& rhs) const {
  // Collected in a separate matrix, so a statement such as x = a * x reads unmodified factors.
  KV_Xform out;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += m_xform[i][k] * rhs.m_xform[k][j];
      out.m_xform[i][j] = s;
    }
  return out;
}

// Exact comparison, unlike IsIdentity(), which takes a tolerance.
bool KV_Xform::operator==(const KV_Xform& rhs) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m_xform[i][j] != rhs.m_xform[i][j]) return false;
  return true;
}
