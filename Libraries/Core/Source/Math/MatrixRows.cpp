/*
 * Does the arithmetic the matrix classes share, on raw float arrays whose rows lie stride floats
 * apart. Rotations are first built as a packed 3 by 3 array and then multiplied onto the right of
 * the target rows, following the row-vector convention. With a stride of 4 the block functions
 * skip the fourth entry of each row, so callers look after that column themselves. Angles are in
 * radians.
 */
#include "Math/MatrixRows.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Orvex::MatrixRows {

namespace {

Vector3f Row(const float* m, int stride, int r) {
  return Vector3f(m[stride * r], m[stride * r + 1], m[stride * r + 2]);
}

void SetRow(float* m, int stride, int r, const Vector3f& v) {
  m[stride * r] = v.x;
  m[stride * r + 1] = v.y;
  m[stride * r + 2] = v.z;
}

constexpr int kMaxIndent = 511;

}  // namespace

// A positive angle turns axis a towards axis b. For axis 2 these are x and y, so a quarter turn
// takes (1,0,0) to (0,1,0).
void AxisRotation(int axis, float angle, float out[9]) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Rows of the rotation; the rotated plane is the pair of axes other than `axis`.
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  for (int i = 0; i < 9; ++i) out[i] = 0.0f;
  out[3 * axis + axis] = 1.0f;
  out[3 * a + a] = c;
  out[3 * a + b] = s;
  out[3 * b + a] = -s;
  out[3 * b + b] = c;
}

// Rodrigues' formula, laid out for row vectors; with the z axis it gives the same rows as
// AxisRotation(2). The axis must be non-zero: a zero one stays zero through Normalized and leaves
// cos(angle) times the identity, which is no rotation.
void AxisAngleRotation(const Vector3f& axis, float angle, float out[9]) {
  const Vector3f n = Normalized(axis);
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float rows[9] = {
      n.x * n.x * t + c,       n.x * n.y * t + n.z * s, n.x * n.z * t - n.y * s,
      n.x * n.y * t - n.z * s, n.y * n.y * t + c,       n.y * n.z * t + n.x * s,
      n.x * n.z * t + n.y * s, n.y * n.z * t - n.x * s, n.z * n.z * t + c,
  };
  for (int i = 0; i < 9; ++i) out[i] = rows[i];
}

void MultiplyRows(float* m, int stride, int rows, const float r[9]) {
  for (int row = 0; row < rows; ++row) {
    float* p = m + stride * row;
    // The three entries are saved because p is overwritten while they are still needed. For the
    // same reason r must not overlap m.
    const float x = p[0], y = p[1], z = p[2];
    for (int c = 0; c < 3; ++c) p[c] = x * r[c] + y * r[3 + c] + z * r[6 + c];
  }
}

void RotateRows(float* m, int stride, int rows, int axis, float angle) {
  float r[9];
  AxisRotation(axis, angle, r);
  MultiplyRows(m, stride, rows, r);
}

// A negative triple product means the rows form a mirrored frame; a flat block, with a product of
// 0, answers false.
bool Parity(const float* m, int stride) {
  return Row(m, stride, 0).CrossProd(Row(m, stride, 1)).DotProd(Row(m, stride, 2)) < 0.0f;
}

// Row 2 is v itself and row 1 takes on its length, so v should have unit length if the block is to
// be a rotation. For (0,0,1) construction 1 is chosen, with row 0 = (0,1,0) and row 1 = (-1,0,0).
int AlignRows(float* m, int stride, const Vector3f& v, int which) {
  // Going by the larger component keeps the length below from being 0 unless v is zero. A forced
  // choice lacks that protection: 0 needs x or z to be non-zero, 1 needs y or z.
  if (which < 0) which = std::fabs(v.x) > std::fabs(v.y) ? 0 : 1;
  Vector3f row0;
  if (which == 0) {
    const float length = std::sqrt(v.z * v.z + v.x * v.x);
    row0 = Vector3f(-v.z, 0.0f, v.x) / length;
  } else {
    const float length = std::sqrt(v.y * v.y + v.z * v.z);
    row0 = Vector3f(0.0f, v.z, -v.y) / length;
  }
  SetRow(m, stride, 0, row0);
  SetRow(m, stride, 1, v.CrossProd(row0));
  SetRow(m, stride, 2, v);
  return which;
}

bool Invert3(const float* m, int stride, float out[9]) {
  auto a = [&](int r, int c) { return static_cast<double>(m[stride * r + c]); };
  // The determinant's six products, positive and negative ones summed apart
  // so that its size can be judged against the products' own size.
  const double products[6] = {
      a(0, 0) * a(1, 1) * a(2, 2),  a(1, 0) * a(2, 1) * a(0, 2),  a(2, 0) * a(0, 1) * a(1, 2),
      -a(2, 0) * a(1, 1) * a(0, 2), -a(1, 0) * a(0, 1) * a(2, 2), -a(0, 0) * a(2, 1) * a(1, 2),
  };
  double pos = 0.0, neg = 0.0;
  for (double p : products) (p >= 0.0 ? pos : neg) += p;
  const double det = pos + neg;
  // The difference pos - neg is the sum of the products' magnitudes, so the test is relative: a
  // diagonal of 0.001 has a determinant of 1e-9 but a ratio of 1 and is inverted. Testing for 0
  // first avoids 0 / 0 on an all-zero block.
  if (det == 0.0 || std::fabs(det / (pos - neg)) < 1e-15) return false;
  const double k = 1.0 / det;
  // Computed apart first: out may be the matrix itself.
  float result[9];
  result[0] = static_cast<float>((a(1, 1) * a(2, 2) - a(2, 1) * a(1, 2)) * k);
  result[1] = static_cast<float>(-(a(0, 1) * a(2, 2) - a(2, 1) * a(0, 2)) * k);
  result[2] = static_cast<float>((a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2)) * k);
  result[3] = static_cast<float>(-(a(1, 0) * a(2, 2) - a(2, 0) * a(1, 2)) * k);
  result[4] = static_cast<float>((a(0, 0) * a(2, 2) - a(2, 0) * a(0, 2)) * k);
  result[5] = static_cast<float>(-(a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2)) * k);
  result[6] = static_cast<float>((a(1, 0) * a(2, 1) - a(2, 0) * a(1, 1)) * k);
  result[7] = static_cast<float>(-(a(0, 0) * a(2, 1) - a(2, 0) * a(0, 1)) * k);
  result[8] = static_cast<float>((a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1)) * k);
  for (int i = 0; i < 9; ++i) out[i] = result[i];
  return true;
}

void Transpose3(float* m, int stride) {
  // Starting c at r + 1 visits each pair once; a second visit would swap it back.
  for (int r = 0; r < 3; ++r)
    for (int c = r + 1; c < 3; ++c) {
      const float t = m[stride * r + c];
      m[stride * r + c] = m[stride * c + r];
      m[stride * c + r] = t;
    }
}

void Multiply3(const float* a, const float* b, float out[9]) {
  // The product is gathered apart so that out may be a or b.
  float result[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      result[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
  for (int i = 0; i < 9; ++i) out[i] = result[i];
}

bool WriteFileForm(void* file, int indent, const char* tag, const float* values, int rows,
                   int columns) {
  FILE* out = static_cast<FILE*>(file);
  if (out == nullptr) return false;
  // Clamped to 0 to 511, since a negative count would turn into a huge string length.
  if (indent < 0) indent = 0;
  if (indent > kMaxIndent) indent = kMaxIndent;
  const std::string tabs(static_cast<size_t>(indent), '\t');
  fprintf(out, "%s<%s>\n", tabs.c_str(), tag);
  // Values are read as packed rows, so columns must equal the matrix's stride. %g keeps six
  // significant digits, so the text may not restore a float exactly.
  for (int r = 0; r < rows; ++r) {
    fprintf(out, "%s\t", tabs.c_str());
    for (int c = 0; c < columns; ++c)
      fprintf(out, c + 1 < columns ? "%g " : "%g\n", static_cast<double>(values[columns * r + c]));
  }
  fprintf(out, "%s</%s>\n", tabs.c_str(), tag);
  return true;
}

}  // namespace Orvex::MatrixRows
