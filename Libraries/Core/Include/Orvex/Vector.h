#pragma once
// Small float and int vectors passed around by value everywhere in the SDK.
//
// Components are stored in the order x, y, z, w without gaps, so an array of
// vectors reads as an array of floats (or ints); the ray-tracing API receives
// them that way. Default construction gives the zero vector. Constructors,
// component access and the component-wise operators live here; the named
// operations are exported by the core library.

#include <iosfwd>
#include <sstream>
#include <type_traits>

namespace Orvex {

struct Vector3f;

struct Vector2f {
  float x = 0.0f;
  float y = 0.0f;

  Vector2f() = default;
  Vector2f(float x_, float y_) : x(x_), y(y_) {}
  // Takes x and y of the three-component vector.
  explicit Vector2f(const Vector3f& v);

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  float* Data() { return &x; }
  const float* Data() const { return &x; }

  void Origin() { x = y = 0.0f; }
  void Set(const Vector2f& v) { *this = v; }
  void Set(int x_, int y_) { x = static_cast<float>(x_), y = static_cast<float>(y_); }
  void Set(float x_, float y_) { x = x_, y = y_; }
  void Set(double x_, double y_) { x = static_cast<float>(x_), y = static_cast<float>(y_); }

  // Index of the component with the largest (smallest) absolute value; a tie
  // goes to the later index.
  int MaxComponent() const;
  int MinComponent() const;
  // The absolute value of the component the matching rule above picks.
  float MaxAbsValue() const;
  float MinAbsValue() const;
  // 0 unless the squared length is above 0.
  float Length() const;
  float LengthSquared() const;
  // The zero vector stays (and a vector whose squared length is not above 0
  // becomes) the zero vector.
  Vector2f Normalized() const;
  void Normalize();
  float DotProd(const Vector2f& b) const;
  // Components that are not a number become 0.
  void ClampNaN();
  // Raises components below lo to lo, then lowers components above hi to hi.
  void Clamp(float lo, float hi);

  Vector2f& operator+=(const Vector2f& b) { x += b.x, y += b.y; return *this; }
  Vector2f& operator-=(const Vector2f& b) { x -= b.x, y -= b.y; return *this; }
  Vector2f& operator*=(float s) { x *= s, y *= s; return *this; }
  Vector2f& operator/=(float s) { x /= s, y /= s; return *this; }
};

struct Vector3f {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Vector3f() = default;
  Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  float* Data() { return &x; }
  const float* Data() const { return &x; }

  int MaxComponent() const;
  int MinComponent() const;
  float MaxAbsValue() const;
  float MinAbsValue() const;
  float Length() const;
  float LengthSquared() const;
  Vector3f Normalized() const;
  void Normalize();
  float DotProd(const Vector3f& b) const;
  // (y·b.z − z·b.y, z·b.x − x·b.z, x·b.y − y·b.x)
  Vector3f CrossProd(const Vector3f& b) const;
  // (x + y + z) × 0.33333
  float Average() const;
  void ClampNaN();
  void Clamp(float lo, float hi);

  Vector3f& operator+=(const Vector3f& b) { x += b.x, y += b.y, z += b.z; return *this; }
  Vector3f& operator-=(const Vector3f& b) { x -= b.x, y -= b.y, z -= b.z; return *this; }
  Vector3f& operator*=(float s) { x *= s, y *= s, z *= s; return *this; }
  Vector3f& operator/=(float s) { x /= s, y /= s, z /= s; return *this; }
};

struct Vector4f {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  Vector4f() = default;
  Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  Vector4f(const Vector3f& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  float* Data() { return &x; }
  const float* Data() const { return &x; }

  Vector4f& operator+=(const Vector4f& b) { x += b.x, y += b.y, z += b.z, w += b.w; return *this; }
  Vector4f& operator-=(const Vector4f& b) { x -= b.x, y -= b.y, z -= b.z, w -= b.w; return *this; }
  Vector4f& operator*=(float s) { x *= s, y *= s, z *= s, w *= s; return *this; }
  Vector4f& operator/=(float s) { x /= s, y /= s, z /= s, w /= s; return *this; }
};

inline Vector2f::Vector2f(const Vector3f& v) : x(v.x), y(v.y) {}

struct Vector2i {
  int x = 0;
  int y = 0;

  Vector2i() = default;
  Vector2i(int x_, int y_) : x(x_), y(y_) {}
  int& operator[](int i) { return (&x)[i]; }
  int operator[](int i) const { return (&x)[i]; }
};

struct Vector3i {
  int x = 0;
  int y = 0;
  int z = 0;

  Vector3i() = default;
  Vector3i(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
  int& operator[](int i) { return (&x)[i]; }
  int operator[](int i) const { return (&x)[i]; }
};

struct Vector4i {
  int x = 0;
  int y = 0;
  int z = 0;
  int w = 0;

  Vector4i() = default;
  Vector4i(int x_, int y_, int z_, int w_) : x(x_), y(y_), z(z_), w(w_) {}
  int& operator[](int i) { return (&x)[i]; }
  int operator[](int i) const { return (&x)[i]; }
};

// Component-wise arithmetic and comparison, written once for every vector.
namespace VectorDetail {
template <typename V>
constexpr int kCount = static_cast<int>(sizeof(V) / sizeof(V{}.x));
template <typename V>
struct IsVector : std::false_type {};
template <> struct IsVector<Vector2f> : std::true_type {};
template <> struct IsVector<Vector3f> : std::true_type {};
template <> struct IsVector<Vector4f> : std::true_type {};
template <> struct IsVector<Vector2i> : std::true_type {};
template <> struct IsVector<Vector3i> : std::true_type {};
template <> struct IsVector<Vector4i> : std::true_type {};
template <typename V>
concept AnyVector = IsVector<V>::value;
template <typename V>
concept FloatVector = AnyVector<V> && requires(V v) { { v.Data() }; };

template <AnyVector V, typename Op>
V Combine(const V& a, const V& b, Op op) {
  V out;
  for (int i = 0; i < kCount<V>; ++i) out[i] = op(a[i], b[i]);
  return out;
}
}  // namespace VectorDetail

template <VectorDetail::AnyVector V>
bool operator==(const V& a, const V& b) {
  for (int i = 0; i < VectorDetail::kCount<V>; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
template <VectorDetail::AnyVector V>
bool operator!=(const V& a, const V& b) { return !(a == b); }

template <VectorDetail::AnyVector V>
V operator+(const V& a, const V& b) { return VectorDetail::Combine(a, b, [](auto p, auto q) { return p + q; }); }
template <VectorDetail::AnyVector V>
V operator-(const V& a, const V& b) { return VectorDetail::Combine(a, b, [](auto p, auto q) { return p - q; }); }
// Component-wise product and quotient (not the dot product).
template <VectorDetail::AnyVector V>
V operator*(const V& a, const V& b) { return VectorDetail::Combine(a, b, [](auto p, auto q) { return p * q; }); }
template <VectorDetail::AnyVector V>
V operator/(const V& a, const V& b) { return VectorDetail::Combine(a, b, [](auto p, auto q) { return p / q; }); }
template <VectorDetail::AnyVector V>
V operator-(const V& a) { return V() - a; }

template <VectorDetail::FloatVector V>
V operator*(const V& a, float s) {
  V out = a;
  for (int i = 0; i < VectorDetail::kCount<V>; ++i) out[i] *= s;
  return out;
}
template <VectorDetail::FloatVector V>
V operator*(float s, const V& a) { return a * s; }
template <VectorDetail::FloatVector V>
V operator/(const V& a, float s) {
  V out = a;
  for (int i = 0; i < VectorDetail::kCount<V>; ++i) out[i] /= s;
  return out;
}

float Length(const Vector2f& v);
float LengthSquared(const Vector2f& v);
Vector2f Normalized(const Vector2f& v);
float DotProd(const Vector2f& a, const Vector2f& b);
float Length(const Vector3f& v);
float LengthSquared(const Vector3f& v);
Vector3f Normalized(const Vector3f& v);
float DotProd(const Vector3f& a, const Vector3f& b);
Vector3f CrossProd(const Vector3f& a, const Vector3f& b);

// Text form "(x,y)", "(x,y,z)", "(x,y,z,w)": each number in the stream's own
// float (or int) formatting, no blanks. The string-stream overloads return the
// string stream so that its text can be taken straight from the expression.
std::ostream& operator<<(std::ostream& out, const Vector2f& v);
std::ostream& operator<<(std::ostream& out, const Vector3f& v);
std::ostream& operator<<(std::ostream& out, const Vector4f& v);
std::ostream& operator<<(std::ostream& out, const Vector2i& v);
std::ostream& operator<<(std::ostream& out, const Vector3i& v);
std::ostream& operator<<(std::ostream& out, const Vector4i& v);
template <VectorDetail::AnyVector V>
std::stringstream& operator<<(std::stringstream& out, const V& v) {
  static_cast<std::ostream&>(out) << v;
  return out;
}

}  // namespace Orvex
