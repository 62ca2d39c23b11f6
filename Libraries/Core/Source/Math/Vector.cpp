/*
 * Implements the arithmetic, clamping and printing of the small vector types. Templates loop over
 * the number of components and the members forward to them; the free functions in turn forward to
 * the members, so both spellings give the same result. Component pickers return an index, not a
 * value, and the absolute-value members read through that index. Lengths and normalising are
 * guarded so that a zero vector gives zeros instead of a division by zero.
 */
#include <Orvex/Vector.h>

#include <cmath>
#include <ostream>

namespace Orvex {

namespace {

// Shared by every float vector: the named operations only differ in the
// number of components, except the component pickers below.
template <typename V>
float SumOfSquares(const V& v) {
  float sum = 0.0f;
  for (int i = 0; i < VectorDetail::kCount<V>; ++i) sum += v[i] * v[i];
  return sum;
}

template <typename V>
float LengthOf(const V& v) {
  const float sum = SumOfSquares(v);
  // The comparison is false for NaN as well, so a vector containing NaN has length 0.
  return sum > 0.0f ? std::sqrt(sum) : 0.0f;
}

template <typename V>
V NormalizedOf(const V& v) {
  const float sum = SumOfSquares(v);
  // Zero vectors and ones containing NaN come back as the default vector. So do very small ones: a
  // component of 1e-30 squares to less than a float can hold and the sum is 0. Callers that need a
  // unit vector must allow for this.
  if (!(sum > 0.0f)) return V();
  return v * (1.0f / std::sqrt(sum));
}

template <typename V>
float Dot(const V& a, const V& b) {
  float sum = 0.0f;
  for (int i = 0; i < VectorDetail::kCount<V>; ++i) sum += a[i] * b[i];
  return sum;
}

// Replaces NaN by 0 and leaves infinities alone.
template <typename V>
void ClampNaNOf(V& v) {
  for (int i = 0; i < VectorDetail::kCount<V>; ++i)
    if (std::isnan(v[i])) v[i] = 0.0f;
}

// NaN fails both comparisons and passes through, so ClampNaN has to be called separately where NaN
// can occur. The upper limit is applied last and therefore wins if lo is greater than hi.
template <typename V>
void ClampOf(V& v, float lo, float hi) {
  for (int i = 0; i < VectorDetail::kCount<V>; ++i)
    if (v[i] < lo) v[i] = lo;
  for (int i = 0; i < VectorDetail::kCount<V>; ++i)
    if (v[i] > hi) v[i] = hi;
}

// Also serves the integer vectors; a vector of 1, 2 and 3 is written as (1,2,3).
template <typename V>
std::ostream& Write(std::ostream& out, const V& v) {
  out << '(';
  for (int i = 0; i < VectorDetail::kCount<V>; ++i) {
    if (i > 0) out << ',';
    out << v[i];
  }
  return out << ')';
}

}  // namespace

// Equal magnitudes give index 1 here and in MinComponent, so the two can name the same component.
int Vector2f::MaxComponent() const { return std::fabs(x) > std::fabs(y) ? 0 : 1; }
int Vector2f::MinComponent() const { return std::fabs(x) < std::fabs(y) ? 0 : 1; }
float Vector2f::MaxAbsValue() const { return std::fabs((*this)[MaxComponent()]); }
float Vector2f::MinAbsValue() const { return std::fabs((*this)[MinComponent()]); }
float Vector2f::Length() const { return LengthOf(*this); }
float Vector2f::LengthSquared() const { return SumOfSquares(*this); }
Vector2f Vector2f::Normalized() const { return NormalizedOf(*this); }
void Vector2f::Normalize() { *this = NormalizedOf(*this); }
float Vector2f::DotProd(const Vector2f& b) const { return Dot(*this, b); }
void Vector2f::ClampNaN() { ClampNaNOf(*this); }
void Vector2f::Clamp(float lo, float hi) { ClampOf(*this, lo, hi); }

// Compares magnitudes, so (-5,2,3) gives 0. Ties go to the higher index: (1,1,1) gives 2.
int Vector3f::MaxComponent() const {
  const float a = std::fabs(x), b = std::fabs(y), c = std::fabs(z);
  if (a > b) return a > c ? 0 : 2;
  return b > c ? 1 : 2;
}

// Mirrors MaxComponent, ties again going to the higher index. Matrix44f::AlignToVector uses it to
// find the axis furthest from a vector.
int Vector3f::MinComponent() const {
  const float a = std::fabs(x), b = std::fabs(y), c = std::fabs(z);
  if (b > a) return a < c ? 0 : 2;
  return b < c ? 1 : 2;
}

float Vector3f::MaxAbsValue() const { return std::fabs((*this)[MaxComponent()]); }
float Vector3f::MinAbsValue() const { return std::fabs((*this)[MinComponent()]); }
float Vector3f::Length() const { return LengthOf(*this); }
float Vector3f::LengthSquared() const { return SumOfSquares(*this); }
Vector3f Vector3f::Normalized() const { return NormalizedOf(*this); }
void Vector3f::Normalize() { *this = NormalizedOf(*this); }
float Vector3f::DotProd(const Vector3f& b) const { return Dot(*this, b); }

// Order matters, as swapping the operands negates the result: (1,0,0) with (0,1,0) gives (0,0,1).
Vector3f Vector3f::CrossProd(const Vector3f& b) const {
  return Vector3f(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
}

// The factor is a rounded third, so (3,3,3) averages to about 2.99997 and exact comparisons with
// the mean will fail.
float Vector3f::Average() const { return (x + y + z) * 0.33333f; }
void Vector3f::ClampNaN() { ClampNaNOf(*this); }
void Vector3f::Clamp(float lo, float hi) { ClampOf(*this, lo, hi); }

float Length(const Vector2f& v) { return v.Length(); }
float LengthSquared(const Vector2f& v) { return v.LengthSquared(); }
Vector2f Normalized(const Vector2f& v) { return v.Normalized(); }
float DotProd(const Vector2f& a, const Vector2f& b) { return a.DotProd(b); }
float Length(const Vector3f& v) { return v.Length(); }
float LengthSquared(const Vector3f& v) { return v.LengthSquared(); }
Vector3f Normalized(const Vector3f& v) { return v.Normalized(); }
float DotProd(const Vector3f& a, const Vector3f& b) { return a.DotProd(b); }
Vector3f CrossProd(const Vector3f& a, const Vector3f& b) { return a.CrossProd(b); }

std::ostream& operator<<(std::ostream& out, const Vector2f& v) { return Write(out, v); }
std::ostream& operator<<(std::ostream& out, const Vector3f& v) { return Write(out, v); }
std::ostream& operator<<(std::ostream& out, const Vector4f& v) { return Write(out, v); }
std::ostream& operator<<(std::ostream& out, const Vector2i& v) { return Write(out, v); }
std::ostream& operator<<(std::ostream& out, const Vector3i& v) { return Write(out, v); }
std::ostream& operator<<(std::ostream& out, const Vector4i& v) { return Write(out, v); }

}  // namespace Orvex
