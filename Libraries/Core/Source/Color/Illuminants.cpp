/*
 * Serves the standard illuminants as shared spectra, each built from its table on first use and
 * kept from then on.
 */
#include <Orvex/ColorTables.h>
#include <Orvex/Spectrum.h>

namespace Orvex {

namespace {

// Reads (780 - 380) / 5 = 80 floats, so a table needs at least that many. The literal 5.0f selects
// the step constructor; an int would be a count.
SpectrumUniform FromTable(const float* samples) {
  return SpectrumUniform(380.0f, 780.0f, 5.0f, samples);
}

}  // namespace

const SpectrumUniform& Get_CIE_Light_A() {
  static const SpectrumUniform light = FromTable(ColorTables::kIlluminantA);
  return light;
}

const SpectrumUniform& Get_CIE_Light_B() {
  static const SpectrumUniform light = FromTable(ColorTables::kIlluminantB);
  return light;
}

const SpectrumUniform& Get_CIE_Light_C() {
  static const SpectrumUniform light = FromTable(ColorTables::kIlluminantC);
  return light;
}

const SpectrumUniform& Get_CIE_Light_D65() {
  static const SpectrumUniform light = FromTable(ColorTables::kIlluminantD65);
  return light;
}

const SpectrumUniform& Get_CIE_Light_F() {
  static const SpectrumUniform light = FromTable(ColorTables::kIlluminantF);
  return light;
}

}  // namespace Orvex
