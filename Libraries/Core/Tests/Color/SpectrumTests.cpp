/*
 * Checks sampled light spectra: evenly spaced and irregular ones, generated daylight and
 * black-body curves, and the built-in illuminants. A spectrum is first given its range and
 * samples, then read through interpolation or straight from its sample pointer. The 380 to 780 nm
 * spectra hold 80 samples at 5 nm, so the last one lies at 775 nm. A refused set-up has to leave
 * the object empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <Orvex/ColorTables.h>
#include <Orvex/Spectrum.h>

using namespace Orvex;

namespace {

// Index of the 5 nm sample at that wavelength in the 380 nm tables.
int At(int waveLength) { return (waveLength - 380) / 5; }

}  // namespace

TEST(SpectrumUniform, InitSpectra) {
  SpectrumUniform s;
  EXPECT_EQ(s.GetNumData(), 0);
  EXPECT_EQ(s.GetMinWaveLen(), 370.0f);
  EXPECT_EQ(s.GetMaxWaveLen(), 870.0f);
  EXPECT_EQ(s.GetWaveLenStep(), 5.0f);
  // A range is set from the start, but without samples every lookup has to give 0.
  EXPECT_EQ(s.GetInterpolated(500), 0.0f);

  ASSERT_TRUE(s.InitSpectra(380.0f, 780.0f, 5.0f));
  // The step form leaves out the upper end: (780 - 380) / 5 = 80 samples, from 380 to 775 nm.
  EXPECT_EQ(s.GetNumData(), 80);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(s.GetDataPtr()[i], 0.0f);

  struct Refused {
    float min, max, step;
  };
  // In turn: zero step, reversed range, empty range, negative step, and a sample count of about
  // 1e60 that no integer type can hold.
  const Refused refused[] = {{380, 780, 0}, {780, 380, 5}, {380, 380, 5}, {380, 780, -5}, {0, 1e30f, 1e-30f}};
  for (const Refused& r : refused) {
    // A valid set-up comes first each time, so a refusal is seen to drop existing samples.
    s.InitSpectra(380.0f, 780.0f, 5.0f);
    EXPECT_FALSE(s.InitSpectra(r.min, r.max, r.step)) << r.min << " " << r.max << " " << r.step;
    EXPECT_EQ(s.GetNumData(), 0);
    EXPECT_EQ(s.GetDataPtr(), nullptr);
  }
  EXPECT_FALSE(s.InitSpectra(380.0f, 780.0f, 0));  // the count form
  // The integer third argument selects the count overload. One sample is too few, as the step is
  // the range divided by count - 1.
  EXPECT_FALSE(s.InitSpectra(380.0f, 780.0f, 1));
  EXPECT_FALSE(s.InitSpectra(780.0f, 380.0f, 5));

  // The count form includes both ends.
  ASSERT_TRUE(s.InitSpectra(0.0f, 10.0f, 11));
  EXPECT_EQ(s.GetWaveLenStep(), 1.0f);
}

TEST(SpectrumUniform, InterpolationAtTheEdges) {
  const float samples[] = {1, 3, 7};
  const SpectrumUniform s(400.0f, 410.0f, 3, samples);  // 400, 405, 410
  struct Case {
    float waveLength, value;
  };
  // Inside the range values are linear between neighbours: 409 lies 4/5 of the way from 405 to
  // 410, so 3 + 0.8 * (7 - 3) = 6.2. Outside it the result is 0, with both ends still inside.
  const Case cases[] = {{399.9f, 0}, {400, 1}, {402.5f, 2}, {405, 3}, {409, 6.2f}, {410, 7}, {410.1f, 0}};
  for (const Case& c : cases) EXPECT_NEAR(s.GetInterpolated(c.waveLength), c.value, 1e-5f) << c.waveLength;

  // A range that ends past the last sample gives the last sample there.
  const SpectrumUniform& d65 = Get_CIE_Light_D65();
  EXPECT_EQ(d65.GetNumData(), 80);
  // 777 nm lies between the last sample at 775 and the range's end at 780, with no right-hand
  // neighbour to interpolate towards.
  EXPECT_EQ(d65.GetInterpolated(777), d65.GetDataPtr()[79]);
  EXPECT_EQ(d65.GetInterpolated(780), d65.GetDataPtr()[79]);
  EXPECT_EQ(d65.GetInterpolated(379), 0.0f);
  EXPECT_EQ(d65.GetInterpolated(781), 0.0f);
  EXPECT_NEAR(d65.GetInterpolated(382.5f), (50.0f + 52.3f) / 2, 1e-4f);
}

TEST(SpectrumIrregular, Interpolation) {
  const float waveLengths[] = {400, 500, 650};
  const float amplitudes[] = {1, 3, 0};
  SpectrumIrregular s(3, waveLengths, amplitudes);
  EXPECT_EQ(s.GetMinWaveLen(), 400.0f);
  EXPECT_EQ(s.GetMaxWaveLen(), 650.0f);
  struct Case {
    float waveLength, value;
  };
  // Unlike the uniform spectrum, this one holds its end amplitudes outside the range: 300 nm gives
  // 1, the value at 400. At 575, halfway from 500 to 650, it gives (3 + 0) / 2 = 1.5.
  const Case cases[] = {{300, 1}, {400, 1}, {450, 2}, {500, 3}, {575, 1.5f}, {650, 0}, {900, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(s.GetInterpolated(c.waveLength), c.value) << c.waveLength;

  // Refused set-ups leave no samples, and a spectrum without samples gives 0.
  const float descending[] = {500, 400};
  EXPECT_FALSE(s.InitSpectra(2, descending));
  // The three samples from the constructor are gone too, not only the refused ones.
  EXPECT_EQ(s.GetAmplitudeDataPtr(), nullptr);
  EXPECT_EQ(s.GetInterpolated(450), 0.0f);
  EXPECT_FALSE(s.InitSpectra(1, waveLengths));
  EXPECT_EQ(SpectrumIrregular().GetInterpolated(500), 0.0f);

  // InitSpectra keeps the wavelengths; the caller fills the amplitudes.
  ASSERT_TRUE(s.InitSpectra(3, waveLengths));
  EXPECT_EQ(s.GetWaveLengthDataPtr()[1], 500.0f);
  s.GetAmplitudeDataPtr()[1] = 4;
  // 450 nm is halfway between 400 and 500, so 2 means (0 + 4) / 2: the new set-up has cleared the
  // old amplitude of 1 at 400.
  EXPECT_FLOAT_EQ(s.GetInterpolated(450), 2.0f);
}

TEST(SpectrumUniform, Daylight) {
  SpectrumUniform s;
  // The CIE daylight formula changes its chromaticity polynomial at 7000 K, hence the values on
  // both sides of it. 4000 and 25000 K are the accepted ends.
  for (float t : {4000.0f, 5003.0f, 6504.0f, 6999.0f, 7000.0f, 12000.0f, 25000.0f}) {
    ASSERT_TRUE(s.Create_DT_Spectrum(t)) << t;
    EXPECT_EQ(s.GetNumData(), 80);
    // At 560 nm the daylight basis is (100, 0, 0), so the temperature-dependent weights drop out
    // and the value is exactly 100.
    EXPECT_EQ(s.GetDataPtr()[At(560)], 100.0f) << t;
    EXPECT_EQ(s.GetInterpolated(560), 100.0f);
  }
  EXPECT_FALSE(s.Create_DT_Spectrum(3999));
  EXPECT_FALSE(s.Create_DT_Spectrum(25001));
  // NaN compares false with everything, so a check that only looks for values below or above the
  // limits would let it through.
  EXPECT_FALSE(s.Create_DT_Spectrum(std::numeric_limits<float>::quiet_NaN()));

  // 6504 K is the daylight of the D65 illuminant.
  ASSERT_TRUE(s.Create_DT_Spectrum(6504));
  const float* d65 = Get_CIE_Light_D65().GetDataPtr();
  for (int i = 0; i < 80; ++i) EXPECT_NEAR(s.GetDataPtr()[i], d65[i], 0.35f) << 380 + 5 * i;
  // A cold sky has more blue than a warm one.
  SpectrumUniform warm, cold;
  ASSERT_TRUE(warm.Create_DT_Spectrum(4000));
  ASSERT_TRUE(cold.Create_DT_Spectrum(25000));
  EXPECT_LT(warm.GetInterpolated(420), 100.0f);
  EXPECT_GT(cold.GetInterpolated(420), 150.0f);
}

TEST(SpectrumUniform, BlackBody) {
  SpectrumUniform s;
  for (float t : {0.0f, -300.0f, std::numeric_limits<float>::quiet_NaN()}) EXPECT_FALSE(s.Create_BB_Spectrum(t));

  // The peak follows Wien's law: 2.8978e-3 m·K / 5000 K = 579.6 nm.
  ASSERT_TRUE(s.Create_BB_Spectrum(5000));
  // Points into s, so s must not be set up again while v is in use; the hotter body below gets its
  // own object.
  const float* v = s.GetDataPtr();
  int peak = 0;
  for (int i = 1; i < s.GetNumData(); ++i)
    if (v[i] > v[peak]) peak = i;
  // 579.6 nm is nearest to the 580 nm sample, index (580 - 380) / 5 = 40.
  EXPECT_EQ(peak, At(580));
  // A hotter body emits more at every wavelength.
  SpectrumUniform hotter;
  ASSERT_TRUE(hotter.Create_BB_Spectrum(6000));
  for (int i = 0; i < 80; ++i) EXPECT_GT(hotter.GetDataPtr()[i], v[i]);
  // 1e-28 / ((exp(hc/(λkT)) − 1) λ⁵) at 560 nm and 5000 K.
  EXPECT_NEAR(v[At(560)], 10.7145f, 1e-3f);
}

TEST(Illuminants, AnchorsAndPlateaus) {
  struct Case {
    const SpectrumUniform* light;
    float at560, plateau;  // plateau: the value from 730 nm on
  };
  const Case cases[] = {{&Get_CIE_Light_A(), 0.4627f, 1.0f},
                        {&Get_CIE_Light_B(), 0.4757f, 0.4137f},
                        {&Get_CIE_Light_C(), 0.4872f, 0.298f}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.light->GetNumData(), 80);
    EXPECT_EQ(c.light->GetMinWaveLen(), 380.0f);
    EXPECT_EQ(c.light->GetMaxWaveLen(), 780.0f);
    EXPECT_EQ(c.light->GetInterpolated(560), c.at560);
    for (int wl = 730; wl <= 775; wl += 5) EXPECT_EQ(c.light->GetDataPtr()[At(wl)], c.plateau) << wl;
    // 725 nm must still differ, which pins the start of the plateau to exactly 730 nm.
    EXPECT_NE(c.light->GetDataPtr()[At(725)], c.plateau);
  }
  const float* d65 = Get_CIE_Light_D65().GetDataPtr();
  const float d65Start[] = {50, 52.3f, 54.6f, 68.7f, 82.8f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d65[i], d65Start[i]);
  EXPECT_EQ(d65[At(560)], 100.0f);
  EXPECT_EQ(d65[At(600)], 90.0062f);
  EXPECT_EQ(d65[At(775)], 65.0941f);

  const float* f = Get_CIE_Light_F().GetDataPtr();
  EXPECT_EQ(f[At(400)], 0.2431f);
  EXPECT_EQ(f[At(580)], 0.9966f);
  EXPECT_EQ(f[At(700)], 0.0527f);
  for (int wl = 705; wl <= 775; wl += 5) EXPECT_EQ(f[At(wl)], 0.0f);
  // The same object every time.
  EXPECT_EQ(&Get_CIE_Light_F(), &Get_CIE_Light_F());
}
