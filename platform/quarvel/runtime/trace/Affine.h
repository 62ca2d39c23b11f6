// Small vector and affine-transform arithmetic of the tracer: the object-to-world
// transform of an instance, its inverse and the matrix that carries normals.
#pragma once

#include <array>
#include <cmath>

namespace quarvel::trace {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline bool IsFinite(Vec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }
// The unit vector along a; zero stays zero.
inline Vec3 Normalize(Vec3 a) {
  const float length = std::sqrt(Dot(a, a));
  return length > 0.0f ? a * (1.0f / length) : Vec3{};
}

// A 3x3 matrix by columns.
struct Mat3 {
  std::array<Vec3, 3> column{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};

  Vec3 operator*(Vec3 v) const { return column[0] * v.x + column[1] * v.y + column[2] * v.z; }
  float Determinant() const { return Dot(column[0], Cross(column[1], column[2])); }
  Mat3 Transposed() const;
  // The inverse; a singular matrix gives the zero matrix.
  Mat3 Inverse() const;
};

// An affine transform x -> linear * x + translation, made from the API's 12
// transform floats (three host rotation rows, then the translation), which
// are the columns of the linear part.
struct Affine {
  Mat3 linear;
  Vec3 translation;

  static Affine FromHostRows(const std::array<float, 12>& rows);
  Vec3 Point(Vec3 p) const { return linear * p + translation; }
  Affine Inverse() const;
  // Column-major 4x4 matrix as the shading language sees it.
  std::array<float, 16> Matrix4() const;
};

// The 4x4 transpose of a column-major 4x4 matrix.
std::array<float, 16> Transposed4(const std::array<float, 16>& m);

}  // namespace quarvel::trace
