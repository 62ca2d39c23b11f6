#pragma once
// Operations shared by the three matrix types. Each works on the upper-left
// 3 × 3 block of a matrix stored row by row with `stride` floats per row
// (3 for Matrix33f, 4 for Matrix34f and Matrix44f).

#include <Orvex/Vector.h>

namespace Orvex::MatrixRows {

// The rotation about axis 0 (x), 1 (y) or 2 (z) for row vectors.
void AxisRotation(int axis, float angle, float out[9]);
// The rotation about an arbitrary axis (normalised here).
void AxisAngleRotation(const Vector3f& axis, float angle, float out[9]);
// Replaces the first three entries of each of `rows` rows by row · r.
void MultiplyRows(float* m, int stride, int rows, const float r[9]);
// MultiplyRows with the rotation about axis 0, 1 or 2.
void RotateRows(float* m, int stride, int rows, int axis, float angle);
// (row0 × row1) · row2 < 0
bool Parity(const float* m, int stride);
// Rows 0 to 2 of the block built around v; which < 0 lets the larger of
// |v.x| and |v.y| choose. Answers the construction taken.
int AlignRows(float* m, int stride, const Vector3f& v, int which);
// Adjugate over determinant into out (stride 3); false, with out untouched,
// for a singular block.
bool Invert3(const float* m, int stride, float out[9]);
void Transpose3(float* m, int stride);
// (a · b) for blocks of stride 3.
void Multiply3(const float* a, const float* b, float out[9]);
// The tagged text form with one line per row.
bool WriteFileForm(void* file, int indent, const char* tag, const float* values, int rows,
                   int columns);

}  // namespace Orvex::MatrixRows
