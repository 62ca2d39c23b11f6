#pragma once
// Spectral power distributions: samples at a fixed wavelength step
// (SpectrumUniform) or at listed wavelengths (SpectrumIrregular), with linear
// interpolation, plus the CIE standard illuminants. Wavelengths in nm.

#include <vector>

namespace Orvex {

class SpectrumUniform {
 public:
  // No samples; range 370 to 870 nm, step 5.
  SpectrumUniform() = default;
  // Run the matching InitSpectra and copy its number of samples. Mind the
  // overloads: a whole-number third argument picks the count form, so write
  // a step as a float (5.0f).
  SpectrumUniform(float min, float max, float step, const float* samples);
  SpectrumUniform(float min, float max, int count, const float* samples);

  // (max − min) / step samples (truncated), the first at min; false, with no
  // samples, when step ≤ 0, min ≥ max or the count does not fit.
  bool InitSpectra(float min, float max, float step);
  // count samples with both ends included; false when count < 2 or min ≥ max.
  bool InitSpectra(float min, float max, int count);
  // A CIE daylight spectrum of that correlated colour temperature, 380 to
  // 780 nm at 5 nm; false for temperatures outside 4000 to 25000 K.
  bool Create_DT_Spectrum(float temperature);
  // Planck's law (scaled by 1e-28) at 380 to 780 nm, 5 nm; false for a
  // temperature that is not above 0.
  bool Create_BB_Spectrum(float temperature);

  // 0 without samples or outside [min, max]; past the last sample the last
  // sample; otherwise the linear blend of the two neighbours.
  float GetInterpolated(float waveLength) const;
  float GetMinWaveLen() const { return m_min; }
  float GetMaxWaveLen() const { return m_max; }
  float GetWaveLenStep() const { return m_step; }
  int GetNumData() const { return static_cast<int>(m_samples.size()); }
  // Null without samples. New samples start at 0.
  float* GetDataPtr() { return m_samples.empty() ? nullptr : m_samples.data(); }
  const float* GetDataPtr() const { return m_samples.empty() ? nullptr : m_samples.data(); }

 private:
  bool Allocate(int count);

  std::vector<float> m_samples;
  float m_min = 370.0f;
  float m_max = 870.0f;
  float m_step = 5.0f;
};

class SpectrumIrregular {
 public:
  // No samples; range 370 to 870 nm.
  SpectrumIrregular() = default;
  SpectrumIrregular(int count, const float* waveLengths, const float* amplitudes);

  // count samples at the given (ascending) wavelengths, amplitudes 0; false,
  // with no samples, when count ≤ 1 or the first wavelength is not below the
  // last.
  bool InitSpectra(int count, const float* waveLengths);
  // The first amplitude at or below the minimum, the last at or above the
  // maximum, else the linear blend inside the interval holding the
  // wavelength; 0 without samples.
  float GetInterpolated(float waveLength) const;
  float GetMinWaveLen() const { return m_min; }
  float GetMaxWaveLen() const { return m_max; }
  int GetNumData() const { return static_cast<int>(m_waveLengths.size()); }
  float* GetWaveLengthDataPtr() { return m_waveLengths.empty() ? nullptr : m_waveLengths.data(); }
  float* GetAmplitudeDataPtr() { return m_amplitudes.empty() ? nullptr : m_amplitudes.data(); }

 private:
  std::vector<float> m_waveLengths;
  std::vector<float> m_amplitudes;
  float m_min = 370.0f;
  float m_max = 870.0f;
};

// The CIE standard illuminants, 380 to 780 nm at 5 nm (80 samples), built on
// first use and kept for the process. A, B and C are divided by 216.12 and
// hold their 730 nm value from there on; D65 is 100 at 560 nm; F is a
// fluorescent lamp peaking near 1.
const SpectrumUniform& Get_CIE_Light_A();
const SpectrumUniform& Get_CIE_Light_B();
const SpectrumUniform& Get_CIE_Light_C();
const SpectrumUniform& Get_CIE_Light_D65();
const SpectrumUniform& Get_CIE_Light_F();

}  // namespace Orvex
