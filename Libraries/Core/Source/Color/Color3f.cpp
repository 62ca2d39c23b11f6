/*
 * Converts and adjusts an RGB colour in place. The HSV form reuses the same three fields, r for
 * hue, g for saturation and b for value, so between RGBToHSV and HSVToRGB the fields do not mean
 * red, green and blue. The value modes of Scale depend on this: they convert, change b alone and
 * convert back, which keeps hue and saturation.
 */
#include <Orvex/Color.h>

#include <cmath>

namespace Orvex {

namespace {

// Row-vector products with the fixed sRGB (D65) matrices, single precision.
Color3f Mix(const Color3f& c, const float (&rows)[3][3]) {
  return Color3f(rows[0][0] * c.r + rows[0][1] * c.g + rows[0][2] * c.b,
                 rows[1][0] * c.r + rows[1][1] * c.g + rows[1][2] * c.b,
                 rows[2][0] * c.r + rows[2][1] * c.g + rows[2][2] * c.b);
}

constexpr float kRgbToXyz[3][3] = {{0.412453f, 0.35758f, 0.180423f},
                                   {0.212671f, 0.71516f, 0.072169f},
                                   {0.019334f, 0.119193f, 0.950227f}};
constexpr float kXyzToRgb[3][3] = {{3.240479f, -1.53715f, -0.498535f},
                                   {-0.969256f, 1.875992f, 0.041556f},
                                   {0.055648f, -0.204043f, 1.057311f}};

// k = 0 collapses the colour to grey at centre, 1 leaves it as it is, and above 1 pushes the
// channels apart.
void MoveAround(Color3f& c, float centre, float k) {
  c.r = (c.r - centre) * k + centre;
  c.g = (c.g - centre) * k + centre;
  c.b = (c.b - centre) * k + centre;
}

}  // namespace

float Color3f::Intensity() const { return (r + g + b) * (1.0f / 3.0f); }

float Color3f::Luminance() const { return 0.299f * r + 0.587f * g + 0.114f * b; }

void Color3f::Saturation(float k) { MoveAround(*this, Intensity(), k); }

void Color3f::SaturationLum(float k) { MoveAround(*this, Luminance(), k); }

Color3f& Color3f::RGBToHSV() {
  int maxChannel = 0;
  float v = r;
  // Strict comparisons let the earlier channel win a tie.
  if (g > v) maxChannel = 1, v = g;
  if (b > v) maxChannel = 2, v = b;
  const float d = v - std::fmin(r, std::fmin(g, b));
  float h = 0.0f, s = 0.0f;
  // A grey (d = 0) has no hue: it stays 0 rather than 0/0.
  if (v != 0.0f && d != 0.0f) {
    s = d / v;
    if (maxChannel == 0) h = (g - b) / d;
    if (maxChannel == 1) h = (b - r) / d + 2.0f;
    if (maxChannel == 2) h = (r - g) / d + 4.0f;
    h /= 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, wrapped to
    // 0.917.
    if (h < 0.0f) h += 1.0f;
  }
  r = h, g = s, b = v;
  return *this;
}

Color3f& Color3f::HSVToRGB() {
  const float h = r, s = g, v = b;
  if (s == 0.0f) {
    r = g = b = v;
    return *this;
  }
  const float scaled = 6.0f * h;
  const float i = std::floor(scaled);
  const float f = scaled - i;
  const float p = v * (1.0f - s), q = v * (1.0f - f * s), t = v * (1.0f - (1.0f - f) * s);
  // One entry per sixth of the hue circle. For h = 0.5, s = v = 1: i = 3, f = 0, p = 0, q = 1, so
  // entry 3 gives (0, 1, 1).
  const Color3f sextants[6] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  if (i >= 0.0f && i < 6.0f) *this = sextants[static_cast<int>(i)];
  return *this;
}

Color3f& Color3f::RGBToXYZ() { return *this = Mix(*this, kRgbToXyz); }

Color3f& Color3f::XYZToRGB() { return *this = Mix(*this, kXyzToRgb); }

void Color3f::Scale(float k, ScaleType type) {
  switch (type) {
    case kScaleLinear:
      *this *= k;
      break;
    case kScaleLinearValue:
      RGBToHSV();
      b *= k;
      HSVToRGB();
      break;
    case kScaleLogarithmic:
      // Zero stays zero, and with k = 9 a channel of 1 stays 1, since log10(10) = 1.
      r = std::log10(k * r + 1.0f), g = std::log10(k * g + 1.0f), b = std::log10(k * b + 1.0f);
      break;
    case kScaleLogarithmicValue:
      RGBToHSV();
      b = std::log10(k * b + 1.0f);
      HSVToRGB();
      break;
  }
}

}  // namespace Orvex
