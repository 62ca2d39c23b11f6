/*
 * Computes sunlight after its way through the air as 91 evenly spaced values. The zenith angle
 * gives the relative length of the path through the air, and for each wavelength the tabulated
 * solar value is multiplied by five transmittances, each an exponential that falls as the path
 * grows. The absorption tables have uneven wavelengths and are interpolated at each step.
 */
#include "SolarSpectrum.h"

#include <cmath>

namespace Orvex::Render {
namespace {

// Both ends count: (800 - 350) / 5 + 1 = 91.
constexpr int kSamples = 91;

constexpr float kSolar[kSamples] = {
    0.95795f, 1.1025f, 0.95006f, 1.0956f, 1.2197f, 0.98939f, 1.2184f, 0.93127f, 1.1703f, 0.98849f, 1.6004f, 1.6958f,
    1.7223f,  1.797f,  1.757f,   1.7179f, 1.5327f, 1.7342f,  1.8044f, 1.9489f,  2.051f,  2.0442f,  2.074f,  2.06f,
    2.0282f,  2.0725f, 2.103f,   1.9886f, 1.9488f, 2.0008f,  1.9669f, 1.9559f,  1.96f,   1.8789f,  1.8403f, 1.8926f,
    1.9116f,  1.9236f, 1.8961f,  1.8902f, 1.8926f, 1.8763f,  1.8487f, 1.8432f,  1.8465f, 1.8492f,  1.8436f, 1.8188f,
    1.7923f,  1.7813f, 1.7744f,  1.7532f, 1.7195f, 1.6973f,  1.6749f, 1.6634f,  1.6458f, 1.6311f,  1.6161f, 1.5869f,
    1.5603f,  1.5367f, 1.5255f,  1.5244f, 1.5207f, 1.5077f,  1.4904f, 1.4721f,  1.4527f, 1.4324f,  1.4124f, 1.3929f,
    1.3727f,  1.3624f, 1.3417f,  1.3228f, 1.3132f, 1.2954f,  1.2776f, 1.2694f,  1.2546f, 1.2385f,  1.2301f, 1.212f,
    1.2032f,  1.1869f, 1.1783f,  1.1609f, 1.1513f, 1.1414f,  1.1227f};

constexpr float kOzone[64] = {
    10.0f,  4.8f,   2.7f,   1.35f,  0.8f,   0.38f,  0.16f,  0.075f, 0.04f,  0.019f, 0.007f, 0.0f,   0.003f,
    0.003f, 0.004f, 0.006f, 0.008f, 0.009f, 0.012f, 0.014f, 0.017f, 0.021f, 0.025f, 0.03f,  0.035f, 0.04f,
    0.045f, 0.048f, 0.057f, 0.063f, 0.07f,  0.075f, 0.08f,  0.085f, 0.095f, 0.103f, 0.11f,  0.12f,  0.122f,
    0.12f,  0.118f, 0.115f, 0.12f,  0.125f, 0.13f,  0.12f,  0.105f, 0.09f,  0.079f, 0.067f, 0.057f, 0.048f,
    0.036f, 0.028f, 0.023f, 0.018f, 0.014f, 0.011f, 0.01f,  0.009f, 0.007f, 0.004f, 0.0f,   0.0f};

constexpr float kGasWaves[4] = {759, 760, 770, 771};
constexpr float kGas[4] = {0.0f, 3.0f, 0.21f, 0.0f};

constexpr float kWaterWaves[13] = {689, 690, 700, 710, 720, 730, 740, 750, 760, 770, 780, 790, 800};
constexpr float kWater[13] = {0.0f,  0.016f, 0.024f, 0.0125f,  1.0f,    0.87f,  0.061f,
                              0.001f, 0.00001f, 0.00001f, 0.0006f, 0.0175f, 0.036f};

// Ozone wavelengths: 300..355 by 5, 445..600 by 5, 605, 610..790 by 10.
SpectrumIrregular OzoneSpectrum() {
  // The loops must yield exactly as many entries as kOzone has, in the same order: 12 + 32 + 1 +
  // 19 = 64.
  float waves[64];
  int n = 0;
  for (int w = 300; w <= 355; w += 5) waves[n++] = static_cast<float>(w);
  for (int w = 445; w <= 600; w += 5) waves[n++] = static_cast<float>(w);
  waves[n++] = 605.0f;
  for (int w = 610; w <= 790; w += 10) waves[n++] = static_cast<float>(w);
  return SpectrumIrregular(n, waves, kOzone);
}

}  // namespace

SpectrumUniform ComputeSolarSpectrum(float thetaS, float turbidity) {
  float samples[kSamples] = {};
  // The limit is a right angle. It also keeps the base of the power below positive: at 90 degrees
  // 3.885 is left, while past 93.885 degrees the result would not be a number.
  if (thetaS < 1.5707964f) {
    // The three tables are built once, on the first call with the sun above the horizon, and
    // shared by later calls.
    static const SpectrumIrregular ozone = OzoneSpectrum();
    static const SpectrumIrregular gas(4, kGasWaves, kGas);
    static const SpectrumIrregular water(13, kWaterWaves, kWater);
    // The path length relative to a sun overhead: about 1 at zenith angle 0 and about 36 near the
    // horizon, where the added term keeps the division finite.
    const float m =
        1.0f / (std::cos(thetaS) + 0.15f * std::pow(93.885f - thetaS * 180.0f / 3.14159265f, -1.253f));
    // The aerosol amount grows linearly with turbidity: 1 gives about 0.0002, nearly none, and 2
    // gives about 0.046.
    const float beta = 0.04608366f * turbidity - 0.04586026f;
    for (int i = 0; i < kSamples; ++i) {
      const float lambda = 350.0f + 5.0f * static_cast<float>(i);
      // The power laws below take the wavelength in micrometres, while the tables are looked up in
      // nanometres.
      const float lm = lambda / 1000.0f;
      const float rayleigh = std::exp(-0.008735f * m * std::pow(lm, -4.08f));
      const float aerosol = std::exp(-beta * m * std::pow(lm, -1.3f));
      const float ozoneT = std::exp(-0.35f * ozone.GetInterpolated(lambda) * m);
      const float kg = gas.GetInterpolated(lambda);
      // Where the gas does not absorb, kg is 0 and the factor is 1; the water term behaves alike.
      const float gasT = std::exp(-1.41f * kg * m / std::pow(1.0f + 118.93f * kg * m, 0.45f));
      const float kwa = water.GetInterpolated(lambda);
      const float waterT = std::exp(-0.2385f * 2.0f * kwa * m / std::pow(1.0f + 20.07f * 2.0f * kwa * m, 0.45f));
      samples[i] = kSolar[i] * rayleigh * aerosol * ozoneT * gasT * waterT;
    }
  }
  return SpectrumUniform(350.0f, 800.0f, kSamples, samples);
}

}  // namespace Orvex::Render
