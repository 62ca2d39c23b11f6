/*
 * Implements a general 4 by 4 matrix stored row by row, with the translation in elements 12 to 14
 * and the homogeneous scale in element 15. Rotations go through the shared MatrixRows functions,
 * while products, elimination and access to rows and columns are done here. Transforms treat
 * vectors as rows, so a product a * b applies a first. Rows and columns are addressed through
 * index checks that turn an unusable index into a call without effect.
 */
#include <Orvex/Matrix.h>

#include <cmath>
#include <utility>

#include <Orvex/IAssertHandler.h>

#include "Math/MatrixRows.h"

namespace Orvex {

namespace {

constexpr int kStride44 = 4;

template <typename T>
void CopyConverted(float* m, const T* values) {
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(values[i]);
}

// The value goes on the whole diagonal, element 15 included. A matrix made from 2 therefore takes
// (1,0,0,1) to (2,0,0,2), which is the same point once divided by w.
void SetDiagonal(float* m, float s) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? s : 0.0f;
}

// Row indices above 3 are tolerated by the row operations; a negative one is
// a caller's fault.
bool RowIndexUsable(int row) {
  ORVEX_ASSERT_MSG(row >= 0, "Matrix44f row index is negative");
  return row >= 0 && row <= 3;
}

bool ColumnIndexUsable(int column) {
  ORVEX_ASSERT_MSG(column >= 0 && column <= 3, "Matrix44f column index is outside 0 to 3");
  return column >= 0 && column <= 3;
}

}  // namespace

Matrix44f::Matrix44f() { IdentityMatrix(); }

Matrix44f::Matrix44f(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                     float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                     float m15)
    : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

Matrix44f::Matrix44f(int s) { SetDiagonal(m, static_cast<float>(s)); }
Matrix44f::Matrix44f(float s) { SetDiagonal(m, s); }
Matrix44f::Matrix44f(double s) { SetDiagonal(m, static_cast<float>(s)); }
Matrix44f::Matrix44f(const int* values) { CopyConverted(m, values); }
Matrix44f::Matrix44f(const float* values) { CopyConverted(m, values); }
Matrix44f::Matrix44f(const double* values) { CopyConverted(m, values); }

Matrix44f::Matrix44f(const Matrix33f& other) {
  IdentityMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) At(r, c) = other.At(r, c);
}

// Takes three columns from other and writes the fourth as 0, 0, 0, 1, whatever other holds there.
Matrix44f::Matrix44f(const Matrix34f& other) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) At(r, c) = other.At(r, c);
    At(r, 3) = (r == 3) ? 1.0f : 0.0f;
  }
}

void Matrix44f::IdentityMatrix() { SetDiagonal(m, 1.0f); }

void Matrix44f::SetRow(int row, const Vector4f& v) {
  if (!RowIndexUsable(row)) return;
  for (int c = 0; c < 4; ++c) At(row, c) = v[c];
}

// The fourth entry becomes 0, which suits rows 0 to 2. A translation row needs the Vector4f
// overload with a 1 at the end, as Translate does.
void Matrix44f::SetRow(int row, const Vector3f& v) { SetRow(row, Vector4f(v, 0.0f)); }

// With an unusable index out keeps its former value.
void Matrix44f::GetRow(int row, Vector4f& out) const {
  if (!RowIndexUsable(row)) return;
  for (int c = 0; c < 4; ++c) out[c] = At(row, c);
}

void Matrix44f::SetColumn(int column, const Vector4f& v) {
  if (!ColumnIndexUsable(column)) return;
  for (int r = 0; r < 4; ++r) At(r, column) = v[r];
}

void Matrix44f::GetColumn(int column, Vector4f& out) const {
  if (!ColumnIndexUsable(column)) return;
  for (int r = 0; r < 4; ++r) out[r] = At(r, column);
}

void Matrix44f::SwapRows(int a, int b) {
  ORVEX_ASSERT_MSG(a >= 0 && b >= 0, "Matrix44f row index is negative");
  if (a < 0 || b < 0) return;
  // Both rows are copied before either is written, otherwise the first write would destroy the
  // other's source.
  Vector4f rowA, rowB;
  GetRow(a, rowA);
  GetRow(b, rowB);
  SetRow(a, rowB);
  SetRow(b, rowA);
}

void Matrix44f::RotateX(float angle) { MatrixRows::RotateRows(m, kStride44, 4, 0, angle); }
void Matrix44f::RotateY(float angle) { MatrixRows::RotateRows(m, kStride44, 4, 1, angle); }
void Matrix44f::RotateZ(float angle) { MatrixRows::RotateRows(m, kStride44, 4, 2, angle); }

void Matrix44f::GetTranslation(Vector3f& out) const {
  // Dividing by element 15 turns homogeneous values into plain ones: (4,6,8) with 2 in element 15
  // gives (2,3,4). Element 15 must not be 0.
  out = Vector3f(m[12], m[13], m[14]) / m[15];
}

// Resets the whole 3 by 3 block, so any scale or shear in it goes along with the rotation.
void Matrix44f::NoRotate() {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) At(r, c) = (r == c) ? 1.0f : 0.0f;
}

void Matrix44f::NoTranslate() { m[12] = m[13] = m[14] = 0.0f; }

// Touches the homogeneous scale only; scale held in the 3 by 3 block remains.
void Matrix44f::NoScale() { m[15] = 1.0f; }

void Matrix44f::Transpose() {
  for (int r = 0; r < 4; ++r)
    for (int c = r + 1; c < 4; ++c) std::swap(At(r, c), At(c, r));
}

void Matrix44f::Transpose(Matrix44f& out) const {
  out = *this;
  out.Transpose();
}

// Overwrites the whole matrix with a frame whose row 2 is v. The projection below removes the part
// of e along v only if v has unit length.
void Matrix44f::AlignToVector(const Vector3f& v) {
  Vector3f e;
  // Picks the coordinate axis least aligned with v, so that the remainder after projection cannot
  // vanish for a unit v. For (0,0,1) this is the y axis, giving row 0 = (0,1,0) and row 1 =
  // (1,0,0).
  e[v.MinComponent()] = 1.0f;
  const Vector3f row0 = Normalized(e - v * v.DotProd(e));
  SetRow(0, row0);
  SetRow(1, row0.CrossProd(v));
  SetRow(2, v);
  SetRow(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

void Matrix44f::CreateRotateAboutAxisByAngle(const Vector3f& axis, float angle) {
  Matrix33f rotation;
  rotation.CreateRotateAboutAxisByAngle(axis, angle);
  *this = Matrix44f(rotation);
}

void Matrix44f::RotateAboutAxisByAngle(const Vector3f& axis, float angle) {
  Matrix33f rotation;
  rotation.CreateRotateAboutAxisByAngle(axis, angle);
  // All 4 rows are multiplied, so the translation turns too; Matrix34f's function of the same name
  // leaves it in place.
  MatrixRows::MultiplyRows(m, kStride44, 4, rotation.m);
}

void Matrix44f::Translate(const Vector3f& t) {
  Matrix44f translation;
  // Multiplying on the right applies the move after the existing transform, so for an affine
  // matrix t is simply added to row 3, unrotated.
  translation.SetRow(3, Vector4f(t, 1.0f));
  *this = *this * translation;
}

void Matrix44f::Translate(float x, float y, float z) { Translate(Vector3f(x, y, z)); }

// Gauss-Jordan elimination in double precision: the steps that turn a into the identity turn b
// from the identity into the inverse. Results reach out only at the end, so out may be this matrix
// and is untouched when false is returned.
bool Matrix44f::Inverse(Matrix44f& out) const {
  double a[4][4], b[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = At(r, c);
      b[r][c] = (r == c) ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    // Taking the largest remaining entry of the column as pivot limits rounding error and avoids
    // dividing by a zero that a row swap can move away.
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-15) return false;
    std::swap(a[pivot], a[col]);
    std::swap(b[pivot], b[col]);
    const double k = 1.0 / a[col][col];
    for (int c = 0; c < 4; ++c) {
      a[col][c] *= k;
      b[col][c] *= k;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      // Saved first, because the loop below overwrites a[r][col]. Clearing rows above and below
      // the pivot makes a separate back-substitution unnecessary.
      const double f = a[r][col];
      for (int c = 0; c < 4; ++c) {
        a[r][c] -= f * a[col][c];
        b[r][c] -= f * b[col][c];
      }
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.At(r, c) = static_cast<float>(b[r][c]);
  return true;
}

// A singular matrix ends up as the identity: Inverse then leaves its output alone, and the local
// matrix starts as the identity.
void Matrix44f::Invert() {
  Matrix44f inverse;
  Inverse(inverse);
  *this = inverse;
}

Vector3f Matrix44f::VectorTransform(const Vector3f& v) const {
  // A fourth component of 0 keeps the translation row out of the result, so v is treated as a
  // direction.
  const Vector4f p = *this * Vector4f(v, 0.0f);
  const Vector3f out(p.x, p.y, p.z);
  // A w of 0 (every affine matrix) has nothing to divide by.
  if (p.w == 1.0f || p.w == 0.0f) return out;
  return out / p.w;
}

bool operator==(const Matrix44f& a, const Matrix44f& b) {
  for (int i = 0; i < 16; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

Matrix44f operator*(const Matrix44f& a, const Matrix44f& b) {
  Matrix44f out(0.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.At(r, k) * b.At(k, c);
      out.At(r, c) = sum;
    }
  return out;
}

// Despite the order of the operands this is the row vector v times m. With a translation of
// (5,0,0) in row 3, (0,0,0,1) becomes (5,0,0,1). The sums count on a default-constructed Vector4f
// being zero.
Vector4f operator*(const Matrix44f& m, const Vector4f& v) {
  Vector4f out;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[c] += v[r] * m.At(r, c);
  return out;
}

// The counterpart with v as a column: each result is a row of m dotted with v, so the translation
// row affects only the last component.
Vector4f operator*(const Vector4f& v, const Matrix44f& m) {
  Vector4f out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r] += m.At(r, c) * v[c];
  return out;
}

}  // namespace Orvex
