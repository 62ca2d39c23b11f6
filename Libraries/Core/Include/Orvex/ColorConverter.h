#pragma once
// Conversions between spectra, CIE XYZ and linear or non-linear RGB for a
// given set of phosphor (primary) chromaticities.

#include <Orvex/Color.h>

namespace Orvex {

class SpectrumUniform;

struct Color_CIE_XYZ {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

// The chromaticities (x, y, z) of the red, green and blue primaries and of
// the white point, twelve doubles in that order.
struct Phosphors {
  double red[3];
  double green[3];
  double blue[3];
  double white[3];

  // From the four (x, y) pairs, with z = 1 − x − y.
  static Phosphors FromXY(double rx, double ry, double gx, double gy, double bx, double by,
                          double wx, double wy);
};

const Phosphors& Get_NTSC_Phosphors();
const Phosphors& Get_sRGB_Phosphors();

// Which colour-matching functions SpectrumToXYZ integrates against: 0 the CIE
// 1931 2° standard observer, any other value the CIE 1964 10° one.
typedef int COLOR_MATCH_PROFILE;
constexpr COLOR_MATCH_PROFILE kColorMatch_CIE1931_2deg = 0;
constexpr COLOR_MATCH_PROFILE kColorMatch_CIE1964_10deg = 1;

// Transfer functions between linear and non-linear RGB; any other value
// leaves the colour unchanged.
typedef int RGB_Methods;
constexpr RGB_Methods kRGB_sRGB = 0;
constexpr RGB_Methods kRGB_PowerLaw = 1;

class ColorConverter {
 public:
  ColorConverter();

  // Builds both matrices and the white point for the phosphors; false (and
  // nothing changed) when the primaries are degenerate or the white point
  // has y = 0.
  bool ComputeXYZ_to_RGB_Matrix(const Phosphors& phosphors);
  // The nine doubles of each matrix, laid out for row vectors:
  // [r g b] = [X Y Z] · XYZ-to-RGB, entry (row i, column j) at 3i + j.
  void GetXYZ2RGBMat(double* out9) const;
  void GetRGB2XYZMat(double* out9) const;
  const Color3f& GetWhitePoint() const { return m_white; }

  // Integrates the spectrum against the chosen colour-matching functions in
  // 5 nm steps from 380 to 775 nm, in photometric units (× 5 × 683.002).
  Color_CIE_XYZ SpectrumToXYZ(const SpectrumUniform& spectrum, COLOR_MATCH_PROFILE profile) const;

  // A colour outside the gamut (a negative channel) is moved towards the
  // white point until its smallest channel is 0.
  Color3f XYZ_to_LinearRGB(const Color_CIE_XYZ& xyz) const;
  Color_CIE_XYZ LinearRGB_to_XYZ(const Color3f& rgb) const;
  Color3f LinRGB_to_nonLinRGB(const Color3f& rgb, RGB_Methods method, float gamma) const;
  Color3f nonLinRGB_to_LinRGB(const Color3f& rgb, RGB_Methods method, float gamma) const;

 private:
  double m_xyzToRgb[9];
  double m_rgbToXyz[9];
  Phosphors m_phosphors;
  Color3f m_white;
};

}  // namespace Orvex
