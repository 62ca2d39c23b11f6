#pragma once
// Colour value types: RGB (Color3f) and RGBA (Color4f, and Color4fSSE for
// image buffers, 16-byte aligned).

#include <cstddef>
#include <type_traits>

namespace Orvex {

struct Color3f {
  // How Scale treats its factor. Any other value leaves the colour unchanged.
  enum ScaleType {
    kScaleLinear = 0,            // every channel times k
    kScaleLinearValue = 1,       // the HSV value times k
    kScaleLogarithmic = 2,       // every channel c becomes log10(k·c + 1)
    kScaleLogarithmicValue = 3,  // the HSV value v becomes log10(k·v + 1)
  };

  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;

  Color3f() = default;
  Color3f(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}

  float& operator[](int i) { return (&r)[i]; }
  float operator[](int i) const { return (&r)[i]; }

  // (r + g + b) / 3; Average is the same function.
  float Intensity() const;
  float Average() const { return Intensity(); }
  // 0.299 r + 0.587 g + 0.114 b
  float Luminance() const;
  // Moves every channel away from (k > 1) or towards (k < 1) the average, or
  // the luminance for SaturationLum.
  void Saturation(float k);
  void SaturationLum(float k);
  // In-place conversions; HSV keeps h, s, v (each 0 to 1) in r, g, b. A grey
  // has hue 0. HSVToRGB leaves a hue outside [0, 1) unchanged.
  Color3f& RGBToHSV();
  Color3f& HSVToRGB();
  // Linear RGB and CIE XYZ with the fixed sRGB/D65 matrices.
  Color3f& RGBToXYZ();
  Color3f& XYZToRGB();
  void Scale(float k, ScaleType type);
};

struct Color4f {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  Color4f() = default;
  Color4f(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  float& operator[](int i) { return (&r)[i]; }
  float operator[](int i) const { return (&r)[i]; }

  // Memory for count colours, zero-filled (null when count is too large or
  // memory runs out); free it with Deallocate.
  static Color4f* Allocate(size_t count);
  static void Deallocate(Color4f* colours);
};

// RGBA kept on 16-byte boundaries: every single object, every array element
// and every allocation, so that four-lane vector code can load it directly.
// new[] and Allocate give zeroed colours. Its new and new[] answer null when
// memory runs out (no exception leaves the library).
struct alignas(16) Color4fSSE : Color4f {
  Color4fSSE() = default;
  Color4fSSE(float r_, float g_, float b_, float a_) : Color4f(r_, g_, b_, a_) {}
  explicit Color4fSSE(const Color4f& c) : Color4f(c) {}

  static Color4fSSE* Allocate(size_t count);
  static void Deallocate(Color4fSSE* colours);

  static void* operator new(size_t size) noexcept;
  static void* operator new[](size_t size) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete[](void* p) noexcept;
};

static_assert(sizeof(Color4f) == 16 && sizeof(Color4fSSE) == 16 && alignof(Color4fSSE) == 16);

// Channel-wise arithmetic and comparison, written once for the three colours.
// The product of two colours is channel by channel.
namespace ColorDetail {
template <typename C>
concept AnyColor =
    std::is_same_v<C, Color3f> || std::is_same_v<C, Color4f> || std::is_same_v<C, Color4fSSE>;
template <typename C>
constexpr int kChannels = std::is_same_v<C, Color3f> ? 3 : 4;
template <AnyColor C, typename Op>
C& Apply(C& x, const C& y, Op op) {
  for (int i = 0; i < kChannels<C>; ++i) x[i] = op(x[i], y[i]);
  return x;
}
}  // namespace ColorDetail

template <ColorDetail::AnyColor C>
C& operator+=(C& x, const C& y) { return ColorDetail::Apply(x, y, [](float p, float q) { return p + q; }); }
template <ColorDetail::AnyColor C>
C& operator-=(C& x, const C& y) { return ColorDetail::Apply(x, y, [](float p, float q) { return p - q; }); }
template <ColorDetail::AnyColor C>
C& operator*=(C& x, const C& y) { return ColorDetail::Apply(x, y, [](float p, float q) { return p * q; }); }
template <ColorDetail::AnyColor C>
C& operator*=(C& x, float k) { return ColorDetail::Apply(x, x, [k](float p, float) { return p * k; }); }
template <ColorDetail::AnyColor C>
C& operator/=(C& x, float k) { return ColorDetail::Apply(x, x, [k](float p, float) { return p / k; }); }
template <ColorDetail::AnyColor C>
C operator+(C x, const C& y) { return x += y; }
template <ColorDetail::AnyColor C>
C operator-(C x, const C& y) { return x -= y; }
template <ColorDetail::AnyColor C>
C operator*(C x, const C& y) { return x *= y; }
template <ColorDetail::AnyColor C>
C operator*(C x, float k) { return x *= k; }
template <ColorDetail::AnyColor C>
C operator*(float k, C x) { return x *= k; }
template <ColorDetail::AnyColor C>
C operator/(C x, float k) { return x /= k; }
template <ColorDetail::AnyColor C>
bool operator==(const C& x, const C& y) {
  for (int i = 0; i < ColorDetail::kChannels<C>; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

}  // namespace Orvex
