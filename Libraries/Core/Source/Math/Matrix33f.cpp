/*
 * Implements a 3 by 3 matrix held as nine floats, row by row, mostly by handing its array to the
 * MatrixRows functions with a stride of 3. Vectors are rows multiplied from the left, so in a * b
 * the effect of a comes first. The rotate members multiply onto the right of the current matrix
 * and so act after what it already holds, while the create and align members replace its contents.
 */
#include <Orvex/Matrix.h>

#include "Math/MatrixRows.h"

namespace Orvex {

namespace {
constexpr int kStride33 = 3;
}

Matrix33f::Matrix33f() { IdentityMatrix(); }

Matrix33f::Matrix33f(float m0, float m1, float m2, float m3, float m4, float m5, float m6,
                     float m7, float m8)
    : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

// Keeps only the upper-left block; the translation is dropped.
Matrix33f::Matrix33f(const Matrix34f& other) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) At(r, c) = other.At(r, c);
}

Matrix33f::Matrix33f(const Matrix44f& other) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) At(r, c) = other.At(r, c);
}

void Matrix33f::IdentityMatrix() {
  // The diagonal sits at indices 0, 4 and 8, the multiples of 4.
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

void Matrix33f::RotateX(float angle) { MatrixRows::RotateRows(m, kStride33, 3, 0, angle); }
void Matrix33f::RotateY(float angle) { MatrixRows::RotateRows(m, kStride33, 3, 1, angle); }
void Matrix33f::RotateZ(float angle) { MatrixRows::RotateRows(m, kStride33, 3, 2, angle); }

bool Matrix33f::Parity() const { return MatrixRows::Parity(m, kStride33); }

int Matrix33f::AlignToVector(const Vector3f& v) { return MatrixRows::AlignRows(m, kStride33, v, -1); }

// Any non-zero choice, negative ones included, becomes 1, so only the overload without a choice
// lets AlignRows pick.
void Matrix33f::AlignToVector(const Vector3f& v, int which) {
  MatrixRows::AlignRows(m, kStride33, v, which != 0 ? 1 : 0);
}

void Matrix33f::CreateRotateAboutAxisByAngle(const Vector3f& axis, float angle) {
  MatrixRows::AxisAngleRotation(axis, angle, m);
}

void Matrix33f::RotateAboutAxisByAngle(const Vector3f& axis, float angle) {
  float r[9];
  MatrixRows::AxisAngleRotation(axis, angle, r);
  MatrixRows::MultiplyRows(m, kStride33, 3, r);
}

bool Matrix33f::Invert() { return MatrixRows::Invert3(m, kStride33, m); }

// On a singular matrix this returns false and leaves out as it was. Passing the matrix itself as
// out works, which is what Invert relies on.
bool Matrix33f::Inverse(Matrix33f& out) const { return MatrixRows::Invert3(m, kStride33, out.m); }

void Matrix33f::Transpose() { MatrixRows::Transpose3(m, kStride33); }

void Matrix33f::Transpose(Matrix33f& out) const {
  out = *this;
  out.Transpose();
}

// Computes v · M as a sum of rows weighted by the components of v.
Vector3f Matrix33f::TransformVector(const Vector3f& v) const {
  return GetRow(0) * v.x + GetRow(1) * v.y + GetRow(2) * v.z;
}

bool Matrix33f::WriteToFile(void* file, int indent) const {
  return MatrixRows::WriteFileForm(file, indent, "Matrix33f", m, 3, 3);
}

bool Matrix33f::ReadFromFile(void*) { return false; }

// Exact comparison without tolerance; a matrix holding a NaN is not equal even to itself.
bool operator==(const Matrix33f& a, const Matrix33f& b) {
  for (int i = 0; i < 9; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

Matrix33f operator*(const Matrix33f& a, const Matrix33f& b) {
  Matrix33f out;
  MatrixRows::Multiply3(a.m, b.m, out.m);
  return out;
}

}  // namespace Orvex
