/*
 * Computes the colour of the daylight sky in a direction from the sun's position, the turbidity
 * and the horizon settings, using the Perez sky model. InitParams has to run first, since it
 * stores the sun angles, coefficients, and solar and ground radiance that later calls read. Both
 * ComputeSkyColor overloads end in ComputeColour, which answers with the sun disc or builds the
 * sky from chromaticity and luminance and blends it into the ground. BakeToTexture calls this once
 * per pixel, and the importance sampler created with the sky calls back into it to fill its own
 * image.
 */
#include "Orvex/Render/PhysicalSky.h"

#include <cmath>
#include <new>
#include <vector>

#include <Orvex/ColorConverter.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IQVTexImage2D.h>

#include "SolarSpectrum.h"
#include "SunConstants.h"

namespace Orvex::Render {
namespace {

// (a, b) pairs of the Perez coefficients a T + b, for A to E.
constexpr float kPerezY[5][2] = {
    {0.17872f, -1.46303f}, {-0.3554f, 0.42749f}, {-0.02266f, 5.32505f}, {0.12064f, -2.57705f}, {-0.06696f, 0.37027f}};
constexpr float kPerezX[5][2] = {
    {-0.01925f, -0.25922f}, {-0.06651f, 0.00081f}, {-0.00041f, 0.21247f}, {-0.06409f, -0.89887f}, {-0.00325f, 0.04517f}};
constexpr float kPerezYChroma[5][2] = {
    {-0.01669f, -0.26078f}, {-0.09495f, 0.00921f}, {-0.00792f, 0.21023f}, {-0.04405f, -1.65369f}, {-0.01092f, 0.05291f}};

// Scales the zenith value by the Perez function of the direction over the same function at the
// zenith, where the cosine is 1 and the angle to the sun is thetaS. Looking straight up therefore
// gives back zenith itself. cosTheta is a divisor and must not be 0; ComputeColour passes at least
// 0.001.
float PerezRatio(const float* p, float cosTheta, float gamma, float cosGamma, float thetaS, float cosThetaS, float zenith) {
  const float num = (1.0f + p[0] * std::exp(p[1] / cosTheta)) * (1.0f + p[2] * std::exp(p[3] * gamma) + p[4] * cosGamma * cosGamma);
  const float den =
      (1.0f + p[0] * std::exp(p[1])) * (1.0f + p[2] * std::exp(p[3] * thetaS) + p[4] * cosThetaS * cosThetaS);
  return zenith * num / den;
}

float ClampOrDefault(float v, float lo, float hi, float nanValue) {
  // Tested first because both comparisons below are false for NaN, which would otherwise pass
  // through unclamped.
  if (std::isnan(v)) return nanValue;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// The sampler is given a pointer back to the sky it belongs to. If it cannot be allocated, the sky
// is deleted too, so a caller gets either a complete pair or null.
PhysicalSky* CreateNewPhysicalSky() {
  PhysicalSky* sky = new (std::nothrow) PhysicalSky;
  if (!sky) return nullptr;
  sky->m_sampler.reset(new (std::nothrow) PhysicalSkyImportanceSampler(sky));
  if (!sky->m_sampler) {
    delete sky;
    return nullptr;
  }
  return sky;
}

void PhysicalSky::DeleteThis() { delete this; }

float PhysicalSky::RemapHeight(float z) const {
  const float h = m_horizonHeight;
  if (z > h && h < 1.0f) return 1.0f - (1.0f - z) / (1.0f - h);
  if (h <= -1.0f) return -1.0f;  // only z = -1 reaches here: the lowest height
  return (z + 1.0f) / (h + 1.0f) - 1.0f;
}

// Reads the stored sun angle and its powers, so InitParams sets those before calling. Only the
// turbidity comes from the caller, which lets one ComputeSkyColor overload try another turbidity
// without touching the stored state.
PhysicalSky::Coefficients PhysicalSky::ComputeCoefficients(float t) const {
  Coefficients k{};
  const float th = m_thetaS, th2 = m_thetaS2, th3 = m_thetaS3;
  const float chi = (0.44444445f - t / 120.0f) * (3.14159265f - 2.0f * th);
  k.zenith_Y = 1000.0f * ((4.0453f * t - 4.971f) * std::tan(chi) - 0.2155f * t) + 2419.2f;
  k.zenith_x = t * t * (0.00165f * th3 - 0.00375f * th2 + 0.00208f * th + 0.0f) +
               t * (-0.02902f * th3 + 0.06377f * th2 - 0.03202f * th + 0.00394f) +
               (0.11693f * th3 - 0.21196f * th2 + 0.06052f * th + 0.25885f);
  k.zenith_y = t * t * (0.00275f * th3 - 0.0061f * th2 + 0.00316f * th + 0.0f) +
               t * (-0.04214f * th3 + 0.0897f * th2 - 0.04153f * th + 0.00515f) +
               (0.15346f * th3 - 0.26756f * th2 + 0.0669f * th + 0.26688f);
  for (int i = 0; i < 5; ++i) {
    k.perezY[i] = kPerezY[i][0] * t + kPerezY[i][1];
    k.perezX[i] = kPerezX[i][0] * t + kPerezX[i][1];
    k.perezYChroma[i] = kPerezYChroma[i][0] * t + kPerezYChroma[i][1];
  }
  return k;
}

void PhysicalSky::InitParams(const Vector3f& sunDirection, float turbidity, float horizonHeight, float horizonFade,
                             Color3f groundColour, float saturation, float shift) {
  m_sunDirection = sunDirection;
  m_turbidity = turbidity;
  // A NaN height becomes -1, which puts the horizon at the lowest point and leaves no direction
  // below it. This has to be set before RemapHeight is used on the sun further down.
  m_horizonHeight = ClampOrDefault(horizonHeight, -1.0f, 1.0f, -1.0f);
  m_horizonFade = ClampOrDefault(horizonFade, 0.0f, 1.0f, 0.0f);
  m_groundColour = groundColour;
  m_saturation = std::isnan(saturation) ? 0.0f : std::fmax(saturation, 0.0f);
  m_shift = shift;

  // The sun's height goes through the same remapping as the viewed directions, so its zenith angle
  // is measured against the moved horizon.
  m_cosThetaS = RemapHeight(sunDirection.z);
  m_sunAzimuth = std::atan2(sunDirection.y, sunDirection.x);
  m_thetaS = std::acos(m_cosThetaS);
  m_thetaS2 = m_thetaS * m_thetaS;
  m_thetaS3 = m_thetaS2 * m_thetaS;

  const Coefficients k = ComputeCoefficients(turbidity);
  m_zenith_Y = k.zenith_Y;
  m_zenith_x = k.zenith_x;
  m_zenith_y = k.zenith_y;
  for (int i = 0; i < 5; ++i) {
    m_perezY[i] = k.perezY[i];
    m_perezX[i] = k.perezX[i];
    m_perezYChroma[i] = k.perezYChroma[i];
  }

  const Color_CIE_XYZ xyz = ColorConverter().SpectrumToXYZ(ComputeSolarSpectrum(m_thetaS, turbidity), 1);
  // Dividing by the solid angle of the disc spreads the sun's total over it, giving the radiance
  // seen in each direction inside the disc.
  const float omega = SunConstants::Get().solidAngle;
  Color3f rgb(static_cast<float>(xyz.X), static_cast<float>(xyz.Y), static_cast<float>(xyz.Z));
  rgb.XYZToRGB();
  m_solarRgb = rgb / omega;
  // A sun below the horizon has Y = 0: its chromaticity form stays black
  // instead of 0 / 0.
  m_solarSecond = xyz.Y > 0.0 ? Color3f(static_cast<float>(xyz.X / xyz.Y), static_cast<float>(xyz.Z / xyz.Y),
                                        static_cast<float>(xyz.Y)) /
                                    omega
                              : Color3f();
  m_groundRadiance = m_groundColour * m_zenith_Y;
  m_initialized = true;
}

// Releases the sampler's sphere but keeps the sampler object, which lives as long as the sky.
void PhysicalSky::Shutdown() {
  if (m_sampler) m_sampler->GetSphere().Shutdown();
  m_initialized = false;
}

bool PhysicalSky::GetPerezConstants_xyY(Color3f* out) const {
  for (int i = 0; i < 5; ++i) out[i] = Color3f(m_perezX[i], m_perezYChroma[i], m_perezY[i]);
  return true;
}

float PhysicalSky::GetSunAngularRadius() const { return SunConstants::Get().angularDiameter * 0.5f; }

bool PhysicalSky::ComputeSkyColor(const Vector3f& direction, Color3f& colour, bool sunDisc) const {
  Coefficients k{m_zenith_Y, m_zenith_x, m_zenith_y, {}, {}, {}};
  for (int i = 0; i < 5; ++i) {
    k.perezY[i] = m_perezY[i];
    k.perezX[i] = m_perezX[i];
    k.perezYChroma[i] = m_perezYChroma[i];
  }
  return ComputeColour(direction, k, m_groundRadiance, colour, sunDisc);
}

bool PhysicalSky::ComputeSkyColor(const Vector3f& direction, float turbidity, Color3f& colour, bool sunDisc) const {
  const Coefficients k = ComputeCoefficients(turbidity);
  return ComputeColour(direction, k, m_groundColour * k.zenith_Y, colour, sunDisc);
}

// Returns true only when the direction hit the sun disc. That colour is returned at once, without
// ground blending, saturation or shift.
bool PhysicalSky::ComputeColour(const Vector3f& direction, const Coefficients& k, const Color3f& groundRadiance,
                                Color3f& colour, bool sunDisc) const {
  const float cosGamma = direction.DotProd(m_sunDirection);
  if (sunDisc && cosGamma >= SunConstants::Get().discCosine) {
    colour = m_solarRgb;
    return true;
  }
  // Rounding can take the dot product of two unit vectors slightly past 1, for which acos gives
  // NaN.
  const float gamma = std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosGamma)));
  const float z = RemapHeight(direction.z);
  const float fade = m_horizonFade;
  // At and above the horizon, and within the fade below it, the sky colour.
  if (z >= 0.0f || z > -fade) {
    // The floor keeps the division in PerezRatio finite, and gives directions in the fade band
    // below the horizon the colour found just above it.
    const float c = std::fmax(z, 0.001f);
    const float y = PerezRatio(k.perezYChroma, c, gamma, cosGamma, m_thetaS, m_cosThetaS, k.zenith_y);
    // y is a divisor in the conversion below, so a value that is not positive gives black.
    if (y > 0.0f) {
      const float x = PerezRatio(k.perezX, c, gamma, cosGamma, m_thetaS, m_cosThetaS, k.zenith_x);
      const float Y = PerezRatio(k.perezY, c, gamma, cosGamma, m_thetaS, m_cosThetaS, k.zenith_Y);
      // From chromaticity and luminance to XYZ: x = 0.3, y = 0.3, Y = 600 gives X = 600 and Z =
      // 0.4 / 0.3 * 600 = 800.
      colour = Color3f(x / y * Y, Y, (1.0f - x - y) / y * Y);
      colour.XYZToRGB();
      for (int i = 0; i < 3; ++i)
        if (!(colour[i] >= 0.0f)) colour[i] = 0.0f;
    } else {
      colour = Color3f();
    }
  }
  if (z < 0.0f) {
    // Smooth blend from sky at the horizon to ground at the fade depth. With fade 0.2 and z =
    // -0.05, t is 0.25 and the ground's weight is 2.5 * 0.0625, about 0.16. A fade of 0 never
    // enters this branch, so t never divides by 0.
    if (z > -fade) {
      const float t = z / -fade;
      const float w = (3.0f - 2.0f * t) * t * t;
      colour = groundRadiance * w + colour * (1.0f - w);
    } else {
      colour = groundRadiance;
    }
  }
  if (m_saturation != 1.0f) colour.SaturationLum(m_saturation);
  // A positive shift warms the colour: 0.1 multiplies red by 1.1 and blue by 0.9, leaving green
  // alone.
  if (m_shift != 0.0f) {
    colour.r *= 1.0f + m_shift;
    colour.b *= 1.0f - m_shift;
  }
  return false;
}

bool PhysicalSky::BakeToTexture(IQVTexImage2D* texture, int width, int height, float scale, bool, ZenithAxis) const {
  if (!texture || width < 1 || height < 1) return false;
  std::vector<Color3f> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Rows run from straight up to straight down and columns once around, sampled at pixel centres.
  // The sun disc is left out, and the last two parameters are ignored.
  for (int i = 0; i < height; ++i) {
    const float theta = (static_cast<float>(i) + 0.5f) / static_cast<float>(height) * 3.14159265f;
    for (int j = 0; j < width; ++j) {
      const float phi = (1.0f - (static_cast<float>(j) + 0.5f) / static_cast<float>(width)) * 6.2831853f;
      const Vector3f dir(std::sin(phi) * std::sin(theta), -std::cos(phi) * std::sin(theta), std::cos(theta));
      Color3f c;
      ComputeSkyColor(dir, c, false);
      pixels[static_cast<size_t>(i) * width + j] = c * scale;
    }
  }
  return texture->SetImage(width, height, IQVTexImage::kTF_RGBFloat, 0x2901, 0x2703, 0x2601,
                           pixels.data(), false);
}

bool PhysicalSky::UpdateImportanceSampler(float scale, bool includeSun, ZenithAxis axis, bool keepSign) {
  if (!m_sampler) return false;
  if (!m_initialized)
    ORVEX_ASSERT_AT(false, "_bInitialized", __FILE__, __LINE__, "Physical sky is being used before initialized");
  return m_sampler->Update(scale, includeSun, axis, keepSign);
}

}  // namespace Orvex::Render
