/*
 * Converts between spectra, CIE XYZ and linear or gamma-encoded RGB for a chosen set of phosphors.
 * ComputeXYZ_to_RGB_Matrix has to succeed first: it derives the two matrices and the white point
 * that the XYZ conversions read. The matrices are row-major and multiply row vectors from the
 * right, so code using column vectors must transpose them. The transfer functions between linear
 * and non-linear RGB use none of this state.
 */
#include <Orvex/ColorConverter.h>

#include <cmath>

#include <Orvex/ColorTables.h>
#include <Orvex/Spectrum.h>

namespace Orvex {

namespace {

// out = the inverse of the 3 × 3 matrix m (adjugate over determinant);
// false for a determinant of exactly 0.
bool Invert(const double* m, double* out) {
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (det == 0.0) return false;
  const double adjugate[9] = {
      m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
      m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
      m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3],
  };
  for (int i = 0; i < 9; ++i) out[i] = adjugate[i] / det;
  return true;
}

// [a b c] · m for a row vector.
void RowTimes(const double* v, const double* m, double* out) {
  for (int j = 0; j < 3; ++j) out[j] = v[0] * m[j] + v[1] * m[3 + j] + v[2] * m[6 + j];
}

// A triple that sums to 0 is left alone, which avoids a division by zero.
void Normalize(double* triple) {
  const double sum = triple[0] + triple[1] + triple[2];
  if (sum == 0.0) return;
  for (int i = 0; i < 3; ++i) triple[i] /= sum;
}

// For sRGB the gamma argument is ignored; the straight segment near black also keeps negative
// input away from pow.
float ToNonLinear(float c, RGB_Methods method, float gamma) {
  if (method == kRGB_sRGB)
    return c < 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 0.41666666f) - 0.055f;
  return std::pow(c, 1.0f / gamma);
}

float ToLinear(float c, RGB_Methods method, float gamma) {
  if (method == kRGB_sRGB) return c < 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  return std::pow(c, gamma);
}

template <typename Transfer>
Color3f PerChannel(const Color3f& c, RGB_Methods method, float gamma, Transfer transfer) {
  // Methods other than these two pass the colour through unchanged.
  if (method != kRGB_sRGB && method != kRGB_PowerLaw) return c;
  return Color3f(transfer(c.r, method, gamma), transfer(c.g, method, gamma),
                 transfer(c.b, method, gamma));
}

}  // namespace

Phosphors Phosphors::FromXY(double rx, double ry, double gx, double gy, double bx, double by,
                            double wx, double wy) {
  return Phosphors{{rx, ry, 1.0 - rx - ry},
                   {gx, gy, 1.0 - gx - gy},
                   {bx, by, 1.0 - bx - by},
                   {wx, wy, 1.0 - wx - wy}};
}

const Phosphors& Get_NTSC_Phosphors() {
  static const Phosphors phosphors = Phosphors::FromXY(0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.313, 0.329);
  return phosphors;
}

const Phosphors& Get_sRGB_Phosphors() {
  static const Phosphors phosphors = Phosphors::FromXY(0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3127, 0.329);
  return phosphors;
}

// Until a matrix has been computed both are zero, so finite input converts to black or to zero
// XYZ.
ColorConverter::ColorConverter() : m_xyzToRgb{}, m_rgbToXyz{}, m_phosphors{} {}

// Members are written only after both inversions succeed, so a failed call keeps the previous
// conversion.
bool ColorConverter::ComputeXYZ_to_RGB_Matrix(const Phosphors& phosphors) {
  Phosphors p = phosphors;
  for (double* triple : {p.red, p.green, p.blue, p.white}) Normalize(triple);
  // The white point is divided by its y below.
  if (p.white[1] == 0.0) return false;

  const double primaries[9] = {p.red[0],   p.red[1],   p.red[2],  p.green[0], p.green[1],
                               p.green[2], p.blue[0],  p.blue[1], p.blue[2]};
  double inverse[9];
  // Primaries lying on one line in the chromaticity diagram span no gamut, and their matrix has no
  // inverse.
  if (!Invert(primaries, inverse)) return false;
  // Scale each primary so that the three sum to the white point with Y = 1.
  const double white[3] = {p.white[0] / p.white[1], 1.0, p.white[2] / p.white[1]};
  double scale[3];
  RowTimes(white, inverse, scale);
  double rgbToXyz[9], xyzToRgb[9];
  // Each row is one primary, so i / 3 picks its scale: entries 3 to 5 are green and take scale[1].
  for (int i = 0; i < 9; ++i) rgbToXyz[i] = primaries[i] * scale[i / 3];
  if (!Invert(rgbToXyz, xyzToRgb)) return false;

  for (int i = 0; i < 9; ++i) m_rgbToXyz[i] = rgbToXyz[i], m_xyzToRgb[i] = xyzToRgb[i];
  m_phosphors = p;
  // The white point itself lies inside the gamut, so no clipping is involved.
  m_white = XYZ_to_LinearRGB(Color_CIE_XYZ{p.white[0], p.white[1], p.white[2]});
  return true;
}

void ColorConverter::GetXYZ2RGBMat(double* out9) const {
  for (int i = 0; i < 9; ++i) out9[i] = m_xyzToRgb[i];
}

void ColorConverter::GetRGB2XYZMat(double* out9) const {
  for (int i = 0; i < 9; ++i) out9[i] = m_rgbToXyz[i];
}

Color_CIE_XYZ ColorConverter::SpectrumToXYZ(const SpectrumUniform& spectrum,
                                            COLOR_MATCH_PROFILE profile) const {
  using namespace ColorTables;
  // Any profile but the 1931 one selects the 1964 observer.
  const float(*table)[3] = profile == kColorMatch_CIE1931_2deg ? kObserver1931 : kObserver1964;
  double sum[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < kColorTableSamples; ++k) {
    // Wavelengths outside the spectrum's own range contribute 0.
    const double v = spectrum.GetInterpolated(kColorTableFirstWaveLength + kColorTableStep * k);
    for (int i = 0; i < 3; ++i) sum[i] += v * table[k][i];
  }
  // The sum times the sample step approximates the integral over wavelength. The constant is
  // rounded to float first, so writing it as a double would shift results slightly.
  const double scale = kColorTableStep * static_cast<double>(683.002f);
  return Color_CIE_XYZ{sum[0] * scale, sum[1] * scale, sum[2] * scale};
}

Color3f ColorConverter::XYZ_to_LinearRGB(const Color_CIE_XYZ& xyz) const {
  const double in[3] = {xyz.X, xyz.Y, xyz.Z};
  double c[3];
  RowTimes(in, m_xyzToRgb, c);
  if (c[0] < 0.0 || c[1] < 0.0 || c[2] < 0.0) {
    // Pin the smallest channel (the first of equals) to 0 by moving the
    // colour along the line towards the white point.
    int pin = 0;
    if (c[1] < c[pin]) pin = 1;
    if (c[2] < c[pin]) pin = 2;
    // m_white was converted from chromaticities summing to 1, not from the white with Y = 1, so
    // its channels are each about the white's y: 0.329 for sRGB.
    const double w = m_white[pin];
    if (w - c[pin] != 0.0) {
      // Solves (c - w) * t + w = 0 for the pinned channel. With w = 0.329 and c = -0.1, t = 0.329
      // / 0.429 = 0.767, and -0.429 * 0.767 + 0.329 is 0 up to rounding.
      const double t = static_cast<float>(w / (w - c[pin]));
      for (int i = 0; i < 3; ++i) c[i] = (c[i] - m_white[i]) * t + m_white[i];
    }
  }
  return Color3f(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
}

Color_CIE_XYZ ColorConverter::LinearRGB_to_XYZ(const Color3f& rgb) const {
  const double in[3] = {rgb.r, rgb.g, rgb.b};
  double out[3];
  RowTimes(in, m_rgbToXyz, out);
  return Color_CIE_XYZ{out[0], out[1], out[2]};
}

Color3f ColorConverter::LinRGB_to_nonLinRGB(const Color3f& rgb, RGB_Methods method,
                                            float gamma) const {
  return PerChannel(rgb, method, gamma, ToNonLinear);
}

Color3f ColorConverter::nonLinRGB_to_LinRGB(const Color3f& rgb, RGB_Methods method,
                                            float gamma) const {
  return PerChannel(rgb, method, gamma, ToLinear);
}

}  // namespace Orvex
