/*
 * Implements a rotation-and-translation matrix stored as four rows of four floats, with the
 * translation in elements 12 to 14 and a fourth column meant to stay 0, 0, 0, 1. The 3 by 3 block
 * goes through MatrixRows or a temporary Matrix33f, and the translation row is then handled
 * separately. Points are row vectors: the block is applied first and the translation added after.
 */
#include <Orvex/Matrix.h>

#include "Math/MatrixRows.h"

namespace Orvex {

namespace {

constexpr int kStride34 = 4;

void SetFourthColumnAffine(float* m) {
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
}

void SetRow3(float* m, int row, const Vector3f& v) {
  m[4 * row] = v.x;
  m[4 * row + 1] = v.y;
  m[4 * row + 2] = v.z;
}

}  // namespace

Matrix34f::Matrix34f() { IdentityMatrix(); }

Matrix34f::Matrix34f(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                     float m21, float m22, float tx, float ty, float tz)
    : m{m00, m01, m02, 0.0f, m10, m11, m12, 0.0f, m20, m21, m22, 0.0f, tx, ty, tz, 1.0f} {}

Matrix34f::Matrix34f(const Matrix33f& other) {
  IdentityMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) At(r, c) = other.At(r, c);
}

// Copies all 16 values, the fourth column included, without forcing it to 0, 0, 0, 1.
Matrix34f::Matrix34f(const Matrix44f& other) {
  for (int i = 0; i < 16; ++i) m[i] = other.m[i];
}

void Matrix34f::IdentityMatrix() {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Passing 4 rows turns the translation as well, so the whole frame swings around the origin:
// RotateZ by a quarter turn takes a translation of (1,0,0) to (0,1,0).
void Matrix34f::RotateX(float angle) { MatrixRows::RotateRows(m, kStride34, 4, 0, angle); }
void Matrix34f::RotateY(float angle) { MatrixRows::RotateRows(m, kStride34, 4, 1, angle); }
void Matrix34f::RotateZ(float angle) { MatrixRows::RotateRows(m, kStride34, 4, 2, angle); }

bool Matrix34f::Parity() const { return MatrixRows::Parity(m, kStride34); }

int Matrix34f::AlignToVector(const Vector3f& v) { return MatrixRows::AlignRows(m, kStride34, v, -1); }

void Matrix34f::AlignToVector(const Vector3f& v, int which) {
  MatrixRows::AlignRows(m, kStride34, v, which != 0 ? 1 : 0);
}

void Matrix34f::CreateRotateAboutAxisByAngle(const Vector3f& axis, float angle) {
  Matrix33f rotation;
  rotation.CreateRotateAboutAxisByAngle(axis, angle);
  *this = Matrix34f(rotation);
}

void Matrix34f::RotateAboutAxisByAngle(const Vector3f& axis, float angle) {
  Matrix33f rotation;
  rotation.CreateRotateAboutAxisByAngle(axis, angle);
  // Only 3 rows are multiplied here, so the orientation turns and the translation stays in place,
  // unlike in RotateX, RotateY and RotateZ.
  MatrixRows::MultiplyRows(m, kStride34, 3, rotation.m);
  SetFourthColumnAffine(m);
}

bool Matrix34f::Invert() { return Inverse(*this); }

bool Matrix34f::Inverse(Matrix34f& out) const {
  float inverse[9];
  if (!MatrixRows::Invert3(m, kStride34, inverse)) return false;
  const Matrix33f rotation(inverse[0], inverse[1], inverse[2], inverse[3], inverse[4], inverse[5],
                           inverse[6], inverse[7], inverse[8]);
  // From p' = p · R + t follows p = p' · R⁻¹ - t · R⁻¹, hence the negated, transformed
  // translation. It must be read before out is assigned, because Invert passes this same matrix as
  // out.
  const Vector3f translation = -rotation.TransformVector(GetTranslation());
  out = Matrix34f(rotation);
  SetRow3(out.m, 3, translation);
  return true;
}

// Transposes the 3 by 3 block only; the translation row stays where it is.
void Matrix34f::Transpose() { MatrixRows::Transpose3(m, kStride34); }

void Matrix34f::Transpose(Matrix34f& out) const {
  out = *this;
  out.Transpose();
}

// Builds a frame at eye with row 2 along the view direction and row 1 towards up. With eye at the
// origin, target (0,0,1) and up (0,1,0) the block is the identity. The direction to the target
// must be non-zero and not parallel to up, or the cross product vanishes and rows 0 and 1 become
// zero.
void Matrix34f::CreateLookAt(const Vector3f& eye, const Vector3f& target, const Vector3f& up,
                             bool flip) {
  const Vector3f d = Normalized(target - eye);
  const Vector3f s = Normalized(Normalized(up).CrossProd(d));
  // Flipping negates rows 0 and 2 together, a half turn about row 1, so the handedness is kept.
  SetRow3(m, 0, flip ? -s : s);
  SetRow3(m, 1, d.CrossProd(s));
  SetRow3(m, 2, flip ? -d : d);
  SetRow3(m, 3, eye);
}

Vector3f Matrix34f::TransformVector(const Vector3f& v) const {
  return GetRow(0) * v.x + GetRow(1) * v.y + GetRow(2) * v.z;
}

Vector3f Matrix34f::TransformPoint(const Vector3f& p) const {
  return TransformVector(p) + GetTranslation();
}

bool Matrix34f::WriteToFile(void* file, int indent) const {
  return MatrixRows::WriteFileForm(file, indent, "Matrix34f", m, 4, 4);
}

bool Matrix34f::ReadFromFile(void*) { return false; }

bool operator==(const Matrix34f& a, const Matrix34f& b) {
  for (int i = 0; i < 16; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

Matrix34f operator*(const Matrix34f& a, const Matrix34f& b) {
  const Matrix33f rotation = Matrix33f(a) * Matrix33f(b);
  Matrix34f out(rotation);
  // The translation of a is carried through b, giving t_a · R_b + t_b, which matches applying a
  // first and b second.
  SetRow3(out.m, 3, b.TransformPoint(a.GetTranslation()));
  return out;
}

}  // namespace Orvex
