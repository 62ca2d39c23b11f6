/*
 * Checks the conversion between linear RGB and CIE XYZ, the clipping of colours outside the gamut,
 * and the transfer functions. The matrix tests use a fixture that first computes the matrices from
 * the sRGB phosphors, since a new converter holds only zeros. Colours are mostly sent to XYZ and
 * back, so both matrices take part in a single comparison. The transfer functions are tested on a
 * converter that never had phosphors set, because they need no matrix.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <Orvex/ColorConverter.h>

using namespace Orvex;

namespace {

class SRGBConverter : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(converter.ComputeXYZ_to_RGB_Matrix(Get_sRGB_Phosphors())); }
  ColorConverter converter;
};

float Smallest(const Color3f& c) { return std::min({c.r, c.g, c.b}); }

}  // namespace

TEST(ColorConverter, StartsEmptyAndRefusesDegeneratePhosphors) {
  ColorConverter converter;
  double m[9];
  converter.GetXYZ2RGBMat(m);
  for (double v : m) EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(converter.GetWhitePoint() == Color3f(0, 0, 0));

  // Collinear primaries and a white point with y = 0 are refused, and the
  // converter keeps what it had.
  const Phosphors collinear = Phosphors::FromXY(0.2, 0.2, 0.3, 0.3, 0.4, 0.4, 0.3127, 0.329);
  // The three primaries all have x equal to y, so they lie on one line and span no triangle, which
  // leaves no matrix to invert.
  EXPECT_FALSE(converter.ComputeXYZ_to_RGB_Matrix(collinear));
  const Phosphors darkWhite = Phosphors::FromXY(0.64, 0.33, 0.3, 0.6, 0.15, 0.06, 0.3, 0.0);
  EXPECT_FALSE(converter.ComputeXYZ_to_RGB_Matrix(darkWhite));
  // The other matrix is read this time, so both are seen to be zero, this one after two refusals.
  converter.GetRGB2XYZMat(m);
  for (double v : m) EXPECT_EQ(v, 0.0);
}

TEST_F(SRGBConverter, WhitePointAndMatrices) {
  const Phosphors& p = Get_sRGB_Phosphors();
  EXPECT_DOUBLE_EQ(p.white[2], 1.0 - 0.3127 - 0.329);
  const Color_CIE_XYZ white = converter.LinearRGB_to_XYZ(Color3f(1, 1, 1));
  EXPECT_NEAR(white.Y, 1.0, 1e-12);
  // With Y scaled to 1, X is x / y, here 0.3127 / 0.329 or about 0.9505.
  EXPECT_NEAR(white.X / white.Y, 0.3127 / 0.329, 1e-9);
  EXPECT_NEAR(white.Z / white.Y, p.white[2] / 0.329, 1e-9);
  // The stored white is the chromaticity (Y = y) in linear RGB: equal channels.
  const Color3f& w = converter.GetWhitePoint();
  EXPECT_NEAR(w.r, 0.329f, 1e-6f);
  EXPECT_NEAR(w.g, 0.329f, 1e-6f);
  EXPECT_NEAR(w.b, 0.329f, 1e-6f);

  // Row-vector layout: entry (row i, column j) maps input i onto output j.
  double m[9];
  converter.GetXYZ2RGBMat(m);
  // The first three entries are what X adds to red, green and blue, so the familiar column-vector
  // matrix appears transposed. The values are rounded to four decimals, hence the wide tolerance.
  const double expected[9] = {3.2406, -0.9689, 0.0557, -1.5372, 1.8758, -0.2040, -0.4986, 0.0415, 1.0570};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[i], 2e-3) << i;
  converter.GetRGB2XYZMat(m);
  EXPECT_NEAR(m[0], 0.4124, 1e-3);  // red's X
  EXPECT_NEAR(m[1], 0.2126, 1e-3);  // red's Y
}

TEST_F(SRGBConverter, InGamutRoundTrip) {
  // Pure red and black lie on the edge of the gamut with channels at zero, and must come back
  // without being clipped.
  const Color3f colours[] = {{0.2f, 0.5f, 0.9f}, {1, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  for (const Color3f& c : colours) {
    const Color3f back = converter.XYZ_to_LinearRGB(converter.LinearRGB_to_XYZ(c));
    EXPECT_NEAR(back.r, c.r, 1e-6f);
    EXPECT_NEAR(back.g, c.g, 1e-6f);
    EXPECT_NEAR(back.b, c.b, 1e-6f);
  }
}

TEST_F(SRGBConverter, OutOfGamutColoursAreClippedTowardsWhite) {
  struct Case {
    Color3f wanted;
    int pinned;
  };
  // pinned is the index of the smallest channel, which ends at zero. For (0.5, -0.1, 0.2) and
  // white at 0.329, the factor is 0.329 / 0.429, about 0.767, giving roughly (0.460, 0, 0.230).
  const Case cases[] = {
      {{0.5f, -0.1f, 0.2f}, 1},
      {{0.3f, 0.4f, -0.3f}, 2},
      {{-0.1f, 0.6f, -0.4f}, 2},
      {{-0.2f, -0.2f, 0.5f}, 0},  // equal smallest channels: the first one
  };
  const Color3f& w = converter.GetWhitePoint();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pinned);
    const Color3f out = converter.XYZ_to_LinearRGB(converter.LinearRGB_to_XYZ(c.wanted));
    EXPECT_NEAR(out[c.pinned], 0.0f, 1e-6f);
    EXPECT_GE(Smallest(out), -1e-6f);
    // The result lies on the line from the white point through the colour.
    const float t = (out.r - w.r) / (c.wanted.r - w.r);
    // The factor t is taken from red, so a new case needs a red value that differs from the white
    // point's 0.329, or the division breaks down.
    EXPECT_NEAR(out.g, (c.wanted.g - w.g) * t + w.g, 1e-5f);
    EXPECT_NEAR(out.b, (c.wanted.b - w.b) * t + w.b, 1e-5f);
  }
}

TEST(ColorConverter, TransferFunctions) {
  const ColorConverter converter;
  struct Case {
    RGB_Methods method;
    float gamma, linear, nonLinear;
  };
  // The sRGB rows pass a gamma of 0, so their results cannot depend on it. 0.0031308 is the end of
  // the linear part, where 12.92 times the value gives 0.04045. A power law with gamma 2 turns
  // 0.25 into 0.25 to the power 1/2, or 0.5.
  const Case cases[] = {
      {kRGB_sRGB, 0, 0.001f, 0.01292f},        {kRGB_sRGB, 0, 1.0f, 1.0f},
      {kRGB_sRGB, 0, 0.0f, 0.0f},              {kRGB_sRGB, 0, 0.0031308f, 0.0404500f},
      {kRGB_sRGB, 0, 0.5f, 0.7353570f},        {kRGB_sRGB, 0, 0.2140411f, 0.5f},
      {kRGB_PowerLaw, 2.2f, 0.5f, 0.7297400f}, {kRGB_PowerLaw, 1.0f, 0.3f, 0.3f},
      {kRGB_PowerLaw, 2.0f, 0.25f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.method << " " << c.linear);
    const Color3f nonLinear = converter.LinRGB_to_nonLinRGB(Color3f(c.linear, c.linear, 0), c.method, c.gamma);
    EXPECT_NEAR(nonLinear.r, c.nonLinear, 2e-6f);
    EXPECT_EQ(nonLinear.g, nonLinear.r);
    const Color3f linear = converter.nonLinRGB_to_LinRGB(Color3f(c.nonLinear, 0, c.nonLinear), c.method, c.gamma);
    EXPECT_NEAR(linear.r, c.linear, 2e-6f);
    EXPECT_EQ(linear.b, linear.r);
  }
  const Color3f kept(0.1f, 0.2f, 0.3f);
  // 2 and -1 name no known method, and the colour comes back unchanged, even with a usable gamma.
  EXPECT_TRUE(converter.LinRGB_to_nonLinRGB(kept, 2, 2.2f) == kept);
  EXPECT_TRUE(converter.nonLinRGB_to_LinRGB(kept, -1, 2.2f) == kept);
}
