#pragma once
// Standard colorimetric tables at 5 nm from 380 nm to 775 nm (80 samples):
// the colour-matching functions of both standard observers, the daylight
// basis functions and the samples of the five standard illuminants.

namespace Orvex::ColorTables {

constexpr int kColorTableSamples = 80;
constexpr float kColorTableFirstWaveLength = 380.0f;
constexpr float kColorTableStep = 5.0f;

// x̄, ȳ, z̄ per row.
extern const float kObserver1931[kColorTableSamples][3];
extern const float kObserver1964[kColorTableSamples][3];
// S0, S1, S2 per row.
extern const float kDaylightBasis[kColorTableSamples][3];
extern const float kIlluminantA[kColorTableSamples];
extern const float kIlluminantB[kColorTableSamples];
extern const float kIlluminantC[kColorTableSamples];
extern const float kIlluminantD65[kColorTableSamples];
extern const float kIlluminantF[kColorTableSamples];

}  // namespace Orvex::ColorTables
