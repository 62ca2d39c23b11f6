#pragma once
// Float matrices for transforms.
//
// Convention: row vectors. A point p (fourth component 1) is transformed as
// p · M, so the translation sits in the last row and "A followed by B" is
// A · B. Angles are in radians. Every matrix starts as the identity.
//
//   Matrix33f  9 floats,  m[3r + c] is row r, column c (rotation and scale).
//   Matrix34f  16 floats laid out exactly like Matrix44f: rows 0 to 2 hold
//              the 3 × 3 part, row 3 the translation; the fourth column
//              (m[3], m[7], m[11], m[15]) is (0, 0, 0, 1) wherever an
//              operation sets it. Its 16 floats go to the ray-tracing API
//              unchanged.
//   Matrix44f  16 floats, m[4r + c] is row r, column c.

#include <iosfwd>
#include <sstream>

#include <Orvex/Vector.h>

namespace Orvex {

struct Matrix34f;
struct Matrix44f;

// Reports a row or column outside a rows × columns matrix to the assert
// handlers; name is the matrix kind.
void ReportMatrixIndexOutside(const char* name, int rows, int columns);
// Stands in for an element outside the matrix: 0 on every call, and what is
// written to it is dropped.
float& MatrixElementOutside();

// True for an element inside the matrix; anything else is reported.
inline bool MatrixIndexInside(const char* name, int row, int column, int rows, int columns) {
  if (row >= 0 && row < rows && column >= 0 && column < columns) return true;
  ReportMatrixIndexOutside(name, rows, columns);
  return false;
}

struct Matrix33f {
  float m[9];

  Matrix33f();
  Matrix33f(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
            float m8);
  // Rows 0 to 2, columns 0 to 2.
  explicit Matrix33f(const Matrix34f& other);
  explicit Matrix33f(const Matrix44f& other);

  // An index outside the matrix is reported: reads give 0 and writes change nothing.
  float& At(int row, int column) {
    return MatrixIndexInside("Matrix33f", row, column, 3, 3) ? m[3 * row + column] : MatrixElementOutside();
  }
  float At(int row, int column) const {
    return MatrixIndexInside("Matrix33f", row, column, 3, 3) ? m[3 * row + column] : 0.0f;
  }
  // Rows 0 to 2; any other is reported and reads as zeros.
  Vector3f GetRow(int row) const {
    if (!MatrixIndexInside("Matrix33f", row, 0, 3, 3)) return Vector3f();
    return Vector3f(m[3 * row], m[3 * row + 1], m[3 * row + 2]);
  }
  void IdentityMatrix();

  // M = M · R for the rotation about that axis.
  void RotateX(float angle);
  void RotateY(float angle);
  void RotateZ(float angle);
  // True for a mirroring matrix: (row0 × row1) · row2 < 0.
  bool Parity() const;
  // Makes row 2 = v and rows 0 and 1 perpendicular to it (v is not
  // normalised). Answers which of the two constructions was taken: 0 builds
  // row 0 from x and z, 1 from y and z.
  int AlignToVector(const Vector3f& v);
  // The same with the construction chosen by the caller (0 or not 0).
  void AlignToVector(const Vector3f& v, int which);
  void CreateRotateAboutAxisByAngle(const Vector3f& axis, float angle);
  void RotateAboutAxisByAngle(const Vector3f& axis, float angle);
  // A singular matrix (relative determinant below 1e-15) is left unchanged,
  // as is out; both answer whether they inverted.
  bool Invert();
  bool Inverse(Matrix33f& out) const;
  void Transpose();
  void Transpose(Matrix33f& out) const;
  // v · M
  Vector3f TransformVector(const Vector3f& v) const;

  // Writes the text form to a FILE* with indent tab characters (0 to 511)
  // before every line; false for a null file.
  bool WriteToFile(void* file, int indent) const;
  // The text form is write-only: reads nothing and answers false.
  bool ReadFromFile(void* file);
};

struct Matrix34f {
  float m[16];

  Matrix34f();
  // Rows 0 to 3, three floats each; the fourth column becomes (0, 0, 0, 1).
  Matrix34f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
            float m22, float tx, float ty, float tz);
  // The 3 × 3 part, the rest identity.
  explicit Matrix34f(const Matrix33f& other);
  // All sixteen floats copied.
  explicit Matrix34f(const Matrix44f& other);

  // Rows and columns 0 to 3 (the fourth column included); an index outside
  // is reported: reads give 0 and writes change nothing.
  float& At(int row, int column) {
    return MatrixIndexInside("Matrix34f", row, column, 4, 4) ? m[4 * row + column] : MatrixElementOutside();
  }
  float At(int row, int column) const {
    return MatrixIndexInside("Matrix34f", row, column, 4, 4) ? m[4 * row + column] : 0.0f;
  }
  // Rows 0 to 3; any other is reported and reads as zeros.
  Vector3f GetRow(int row) const {
    if (!MatrixIndexInside("Matrix34f", row, 0, 4, 4)) return Vector3f();
    return Vector3f(m[4 * row], m[4 * row + 1], m[4 * row + 2]);
  }
  Vector3f GetTranslation() const { return GetRow(3); }
  void IdentityMatrix();

  // M = M · R over all four rows: the translation row is rotated too.
  void RotateX(float angle);
  void RotateY(float angle);
  void RotateZ(float angle);
  bool Parity() const;
  int AlignToVector(const Vector3f& v);
  void AlignToVector(const Vector3f& v, int which);
  void CreateRotateAboutAxisByAngle(const Vector3f& axis, float angle);
  // Rotates rows 0 to 2 only; the translation row stays.
  void RotateAboutAxisByAngle(const Vector3f& axis, float angle);
  // The affine inverse. A singular 3 × 3 part leaves the matrix (or out)
  // unchanged; both answer whether they inverted.
  bool Invert();
  bool Inverse(Matrix34f& out) const;
  // Transposes the 3 × 3 part only.
  void Transpose();
  void Transpose(Matrix34f& out) const;
  // A camera at eye looking at target: row 2 the viewing direction, row 0
  // the side vector, row 1 the upward vector, row 3 the eye. flip negates
  // rows 0 and 2. The fourth column is left as it was.
  void CreateLookAt(const Vector3f& eye, const Vector3f& target, const Vector3f& up, bool flip);
  // p · M with p = (x, y, z, 1), and the direction form without translation.
  Vector3f TransformPoint(const Vector3f& p) const;
  Vector3f TransformVector(const Vector3f& v) const;

  bool WriteToFile(void* file, int indent) const;
  bool ReadFromFile(void* file);
};

struct Matrix44f {
  float m[16];

  Matrix44f();
  Matrix44f(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
            float m9, float m10, float m11, float m12, float m13, float m14, float m15);
  // s on the diagonal, 0 elsewhere.
  explicit Matrix44f(int s);
  explicit Matrix44f(float s);
  explicit Matrix44f(double s);
  // Sixteen values in storage order.
  explicit Matrix44f(const int* values);
  explicit Matrix44f(const float* values);
  explicit Matrix44f(const double* values);
  // The 3 × 3 part, the rest identity.
  explicit Matrix44f(const Matrix33f& other);
  // Columns 0 to 2 of every row; the fourth column becomes (0, 0, 0, 1).
  explicit Matrix44f(const Matrix34f& other);

  // An index outside the matrix is reported: reads give 0 and writes change nothing.
  float& At(int row, int column) {
    return MatrixIndexInside("Matrix44f", row, column, 4, 4) ? m[4 * row + column] : MatrixElementOutside();
  }
  float At(int row, int column) const {
    return MatrixIndexInside("Matrix44f", row, column, 4, 4) ? m[4 * row + column] : 0.0f;
  }
  void Set(const Matrix44f& other) { *this = other; }
  void IdentityMatrix();

  // Row indices above 3 are ignored; negative indices and columns outside 0
  // to 3 are reported to the assert handlers and ignored.
  void SetRow(int row, const Vector4f& v);
  // The fourth entry becomes 0.
  void SetRow(int row, const Vector3f& v);
  void GetRow(int row, Vector4f& out) const;
  void SetColumn(int column, const Vector4f& v);
  void GetColumn(int column, Vector4f& out) const;
  // A row above 3 reads as zeros and is not written back.
  void SwapRows(int a, int b);

  // M = M · R over all four rows.
  void RotateX(float angle);
  void RotateY(float angle);
  void RotateZ(float angle);
  // (m[12], m[13], m[14]) / m[15]
  void GetTranslation(Vector3f& out) const;
  // The 3 × 3 part becomes the identity.
  void NoRotate();
  // m[12..14] become 0.
  void NoTranslate();
  // m[15] becomes 1.
  void NoScale();
  void Transpose();
  void Transpose(Matrix44f& out) const;
  // Row 2 = v, rows 0 and 1 perpendicular to it, row 3 = (0, 0, 0, 1).
  void AlignToVector(const Vector3f& v);
  void CreateRotateAboutAxisByAngle(const Vector3f& axis, float angle);
  void RotateAboutAxisByAngle(const Vector3f& axis, float angle);
  // M = M · T with T the translation by t.
  void Translate(const Vector3f& t);
  void Translate(float x, float y, float z);
  // Gauss-Jordan elimination with the largest pivot. A singular matrix (a
  // pivot below 1e-15) leaves out as it was and answers false.
  bool Inverse(Matrix44f& out) const;
  // Inverts in place; a singular matrix becomes the identity.
  void Invert();
  // (x, y, z, 0) · M, divided by the resulting w unless w is 0 or 1.
  Vector3f VectorTransform(const Vector3f& v) const;
  // Always false.
  bool Parity() const { return false; }
};

bool operator==(const Matrix33f& a, const Matrix33f& b);
bool operator==(const Matrix34f& a, const Matrix34f& b);
bool operator==(const Matrix44f& a, const Matrix44f& b);

// The product A · B ("A followed by B"). For Matrix34f the fourth column of
// the result is (0, 0, 0, 1).
Matrix33f operator*(const Matrix33f& a, const Matrix33f& b);
Matrix34f operator*(const Matrix34f& a, const Matrix34f& b);
Matrix44f operator*(const Matrix44f& a, const Matrix44f& b);
// Read these two with care: M * v is the row-vector product v · M
// (component c = Σr v[r]·M[r][c]), and v * M is the column-vector product
// M · v (component r = Σc M[r][c]·v[c]).
Vector4f operator*(const Matrix44f& m, const Vector4f& v);
Vector4f operator*(const Vector4f& v, const Matrix44f& m);

// "((m0,m1,m2), (m3,m4,m5), (m6,m7,m8))" and the same with four rows of four,
// numbers in the stream's own float formatting.
std::ostream& operator<<(std::ostream& out, const Matrix33f& matrix);
std::ostream& operator<<(std::ostream& out, const Matrix44f& matrix);
inline std::stringstream& operator<<(std::stringstream& out, const Matrix33f& matrix) {
  static_cast<std::ostream&>(out) << matrix;
  return out;
}
inline std::stringstream& operator<<(std::stringstream& out, const Matrix44f& matrix) {
  static_cast<std::ostream&>(out) << matrix;
  return out;
}

}  // namespace Orvex
