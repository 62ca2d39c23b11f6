#include <gtest/gtest.h>

#include <vector>

#include <Orvex/ColorConverter.h>
#include <Orvex/ColorTables.h>
#include <Orvex/Spectrum.h>

using namespace Orvex;
using namespace Orvex::ColorTables;

namespace {

double ColumnSum(const float (&table)[kColorTableSamples][3], int column) {
  double sum = 0.0;
  for (int k = 0; k < kColorTableSamples; ++k) sum += table[k][column];
  return sum;
}

}  // namespace

// Check sums of the transcribed colour-matching functions (four-decimal
// values, so sums are exact to within float rounding). The 1931 ȳ column is
// the photopic luminous efficiency rounded to four decimals: 21.3711.
TEST(ColorTables, ColumnSums) {
  struct Case {
    const float (*table)[kColorTableSamples][3];
    int column;
    double sum;
  };
  const Case cases[] = {
      {&kObserver1931, 0, 21.3713}, {&kObserver1931, 1, 21.3711}, {&kObserver1931, 2, 21.3715},
      {&kObserver1964, 0, 23.3294}, {&kObserver1964, 1, 23.3324}, {&kObserver1964, 2, 23.3343},
  };
  for (const Case& c : cases) EXPECT_NEAR(ColumnSum(*c.table, c.column), c.sum, 2e-5) << "column " << c.column;
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(kObserver1931[kColorTableSamples - 1][column], 0.0f);
    EXPECT_EQ(kObserver1964[kColorTableSamples - 1][column], 0.0f);
  }
  // ȳ peaks at 1 at 555 nm; the daylight basis is (100, 0, 0) at 560 nm.
  EXPECT_EQ(kObserver1931[35][1], 1.0f);
  EXPECT_EQ(kDaylightBasis[36][0], 100.0f);
  EXPECT_EQ(kDaylightBasis[36][1], 0.0f);
  EXPECT_EQ(kDaylightBasis[36][2], 0.0f);
  EXPECT_EQ(kDaylightBasis[0][0], 63.4f);
}

TEST(ColorTables, SpectrumToXYZOfAConstantSpectrum) {
  const std::vector<float> ones(81, 1.0f);  // 380 to 780 nm in 5 nm steps
  const SpectrumUniform flat(380.0f, 780.0f, 81, ones.data());
  const ColorConverter converter;
  const double scale = 5.0 * static_cast<double>(683.002f);
  struct Case {
    COLOR_MATCH_PROFILE profile;
    const float (*table)[kColorTableSamples][3];
  };
  const Case cases[] = {{kColorMatch_CIE1931_2deg, &kObserver1931},
                        {kColorMatch_CIE1964_10deg, &kObserver1964},
                        {7, &kObserver1964}};
  for (const Case& c : cases) {
    const Color_CIE_XYZ xyz = converter.SpectrumToXYZ(flat, c.profile);
    const auto& table = *c.table;
    EXPECT_NEAR(xyz.X, scale * ColumnSum(table, 0), 1e-9 * xyz.X);
    EXPECT_NEAR(xyz.Y, scale * ColumnSum(table, 1), 1e-9 * xyz.Y);
    EXPECT_NEAR(xyz.Z, scale * ColumnSum(table, 2), 1e-9 * xyz.Z);
  }
  EXPECT_NEAR(converter.SpectrumToXYZ(flat, 0).Y, 5 * 683.002 * 21.3711, 0.5);
  // Half the spectrum gives half the colour.
  const float halves[2] = {0.5f, 0.5f};
  const Color_CIE_XYZ half = converter.SpectrumToXYZ(SpectrumUniform(300.0f, 900.0f, 2, halves), 0);
  EXPECT_NEAR(half.Y, converter.SpectrumToXYZ(flat, 0).Y / 2, 1e-6);
}
