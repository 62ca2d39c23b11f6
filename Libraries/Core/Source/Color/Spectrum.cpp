/*
 * Stores sampled spectra, on an even wavelength grid or at arbitrary wavelengths, and interpolates
 * linearly between samples. InitSpectra sets the range and zeroed samples, after which a
 * constructor copies data in or a Create method computes it. An empty sample vector marks a
 * spectrum that failed to initialise, and GetInterpolated then returns 0. Outside their range the
 * two kinds differ: the uniform one gives 0, the irregular one its nearest end sample.
 */
#include <Orvex/Spectrum.h>

#include <cmath>
#include <limits>
#include <new>

#include <Orvex/ColorTables.h>

namespace Orvex {

namespace {

// Resizes to count zeroed floats; false (and empty) when memory runs out.
bool Resize(std::vector<float>& samples, int count) {
  try {
    samples.assign(static_cast<size_t>(count), 0.0f);
    return true;
  } catch (const std::bad_alloc&) {
    samples.clear();
    return false;
  }
}

}  // namespace

// samples must hold as many floats as InitSpectra derives from the range; null leaves the spectrum
// zeroed.
SpectrumUniform::SpectrumUniform(float min, float max, float step, const float* samples) {
  if (InitSpectra(min, max, step) && samples != nullptr)
    m_samples.assign(samples, samples + m_samples.size());
}

SpectrumUniform::SpectrumUniform(float min, float max, int count, const float* samples) {
  if (InitSpectra(min, max, count) && samples != nullptr)
    m_samples.assign(samples, samples + m_samples.size());
}

bool SpectrumUniform::Allocate(int count) { return Resize(m_samples, count); }

bool SpectrumUniform::InitSpectra(float min, float max, float step) {
  m_samples.clear();
  // Written as negations so that NaN is rejected too.
  if (!(step > 0.0f) || !(min < max)) return false;
  const float count = (max - min) / step;
  // Truncation to int must not overflow.
  if (!(count < static_cast<float>(std::numeric_limits<int>::max()))) return false;
  m_min = min, m_max = max, m_step = step;
  // The fraction is dropped and the end point not counted: 380 to 780 by 5 gives 80 samples, the
  // last at 775.
  return Allocate(static_cast<int>(count));
}

bool SpectrumUniform::InitSpectra(float min, float max, int count) {
  m_samples.clear();
  if (count < 2 || !(min < max)) return false;
  // Here both ends are samples, hence count - 1 intervals: 380 to 780 with 81 samples gives a step
  // of 5.
  m_min = min, m_max = max, m_step = (max - min) / static_cast<float>(count - 1);
  return Allocate(count);
}

// A temperature outside 4000 to 25000 returns false but leaves a zeroed spectrum over the standard
// range.
bool SpectrumUniform::Create_DT_Spectrum(float temperature) {
  InitSpectra(380.0f, 780.0f, 5.0f);
  if (!(temperature >= 4000.0f && temperature <= 25000.0f) || m_samples.empty()) return false;
  const double t = temperature;
  // Chromaticity of CIE daylight at this temperature; at 6500, xD is about 0.3128 and yD 0.3292.
  // m1 and m2 then weight the second and third basis curves.
  const double xD = t < 7000.0
                        ? -4.607e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                        : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.23704;
  const double yD = -3.0 * xD * xD + 2.87 * xD - 0.275;
  const double m = 0.0241 + 0.2562 * xD - 0.7341 * yD;
  const double m1 = (-1.3515 - 1.7703 * xD + 5.9114 * yD) / m;
  const double m2 = (0.03 - 31.4424 * xD + 30.0717 * yD) / m;
  const auto& basis = ColorTables::kDaylightBasis;
  for (size_t k = 0; k < m_samples.size(); ++k)
    m_samples[k] = static_cast<float>(basis[k][0] + m1 * basis[k][1] + m2 * basis[k][2]);
  return true;
}

bool SpectrumUniform::Create_BB_Spectrum(float temperature) {
  InitSpectra(380.0f, 780.0f, 5.0f);
  // Planck's law has no meaning at or below absolute zero.
  if (!(temperature > 0.0f)) return false;
  const double hc = 1.9864847851996e-25;  // J·m
  const double boltzmann = 1.38066e-23;   // J/K
  for (size_t k = 0; k < m_samples.size(); ++k) {
    // The same grid as in InitSpectra above, but in metres; the two must change together.
    const double lambda = 3.8e-7 + static_cast<double>(k) * 5e-9;
    const double denominator =
        (std::exp(hc / (lambda * boltzmann * temperature)) - 1.0) * std::pow(lambda, 5.0);
    m_samples[k] = static_cast<float>(1e-28 / denominator);
  }
  return true;
}

float SpectrumUniform::GetInterpolated(float waveLength) const {
  if (m_samples.empty() || waveLength < m_min || waveLength > m_max) return 0.0f;
  // With min 380 and step 5, 382 gives t = 0.4, so the result is 0.6 of sample 0 plus 0.4 of
  // sample 1.
  const float t = (waveLength - m_min) / m_step;
  const int i = static_cast<int>(t);
  // From the last sample up to m_max there is no right neighbour, so the last value is held.
  if (i + 1 >= GetNumData()) return m_samples.back();
  const float f = t - static_cast<float>(i);
  return m_samples[i] * (1.0f - f) + m_samples[i + 1] * f;
}

SpectrumIrregular::SpectrumIrregular(int count, const float* waveLengths, const float* amplitudes) {
  if (InitSpectra(count, waveLengths) && amplitudes != nullptr)
    m_amplitudes.assign(amplitudes, amplitudes + count);
}

bool SpectrumIrregular::InitSpectra(int count, const float* waveLengths) {
  m_waveLengths.clear();
  m_amplitudes.clear();
  // Only the two ends are compared; the order of the wavelengths between them is not checked.
  if (count <= 1 || waveLengths == nullptr || !(waveLengths[0] < waveLengths[count - 1])) return false;
  m_min = waveLengths[0];
  m_max = waveLengths[count - 1];
  if (!Resize(m_amplitudes, count) || !Resize(m_waveLengths, count)) {
    // GetInterpolated tests only the amplitudes for emptiness, so they must not outlive a failed
    // wavelength allocation.
    m_amplitudes.clear();
    return false;
  }
  m_waveLengths.assign(waveLengths, waveLengths + count);
  return true;
}

float SpectrumIrregular::GetInterpolated(float waveLength) const {
  if (m_amplitudes.empty()) return 0.0f;
  if (waveLength <= m_min) return m_amplitudes.front();
  if (waveLength >= m_max) return m_amplitudes.back();
  const size_t count = m_waveLengths.size();
  // The intervals searched below exclude their ends, so an exact hit must be caught here; among
  // duplicates the first wins.
  for (size_t i = 0; i < count; ++i)
    if (m_waveLengths[i] == waveLength) return m_amplitudes[i];
  for (size_t i = 0; i + 1 < count; ++i) {
    const float lo = m_waveLengths[i], hi = m_waveLengths[i + 1];
    if (lo < waveLength && waveLength < hi) {
      const float f = (waveLength - lo) / (hi - lo);
      return m_amplitudes[i] * (1.0f - f) + m_amplitudes[i + 1] * f;
    }
  }
  return m_amplitudes.back();
}

}  // namespace Orvex
