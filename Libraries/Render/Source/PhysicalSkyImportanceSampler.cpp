/*
 * Draws directions and colours for lighting from a PhysicalSky, splitting the samples between sky
 * and sun disc. Update must run first and again after the sky changes: it copies the sun's values
 * and renders the sky without its disc into an image for m_sphere. WarpSamples then weighs the
 * power of both sources, picks one at random per sample and divides the colour by the chance of
 * that pick.
 */
#include <cmath>
#include <vector>

#include <Orvex/Matrix.h>
#include <Orvex/PointMapper.h>

#include "Orvex/Render/MTRand.h"
#include "Orvex/Render/PhysicalSky.h"
#include "SunConstants.h"

namespace Orvex::Render {
namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr uint32_t kSunSeed = 0xc381d520u;

// For axis 1 this turns z-up into y-up: (0, 0, 1) becomes (0, 1, 0).
inline Vector3f ToZenithAxis(const Vector3f& d, int axis) { return axis == 1 ? Vector3f(d.x, d.z, -d.y) : d; }

}  // namespace

bool PhysicalSkyImportanceSampler::Update(float scale, bool includeSun, int zenithAxis, bool keepSign) {
  m_scale = scale;
  m_includeSun = includeSun;
  m_sunColour = m_sky->GetSolarRadiance_rgb();
  m_sunDirection = m_sky->GetSunDirection();
  m_zenithAxis = zenithAxis;
  m_keepSign = keepSign;

  const int n = m_resolution;
  std::vector<Color3f> image(static_cast<size_t>(n) * n);
  m_colourSum = Color3f();
  for (int i = 0; i < n; ++i) {
    // Rows are evenly spaced in height, not angle, so every pixel covers the same solid angle and
    // m_colourSum over the pixel count is a true average.
    const float height = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - height * height));
    for (int j = 0; j < n; ++j) {
      const float phi = kTwoPi * (1.0f - (static_cast<float>(j) + 0.5f) / static_cast<float>(n));
      Color3f c;
      m_sky->ComputeSkyColor(Vector3f(r * std::sin(phi), -r * std::cos(phi), height), c, false);
      c *= scale;
      image[static_cast<size_t>(i) * n + j] = c;
      m_colourSum += c;
    }
  }
  if (!m_sphere.Init(n, n, image.data(), false, n, n, ImportanceSamplerSphere::kEqualHeight)) return false;
  m_sphere.SetCoordinateSystem(zenithAxis == 1 ? ImportanceSamplerSphere::kYUp : ImportanceSamplerSphere::kZUp);
  return true;
}

bool PhysicalSkyImportanceSampler::WarpSamples(int numSequences, int fillLength, const Vector2f* samples,
                                               Vector3f* directions, Color3f* colours) const {
  const float omega = SunConstants::Get().solidAngle;
  const long long total = numSequences > 0 && fillLength > 0 ? static_cast<long long>(numSequences) * fillLength : 0;
  float u = 0.0f;
  if (m_includeSun && m_scale != 0.0f) {
    const float skyPower = m_colourSum.Intensity() / static_cast<float>(m_resolution * m_resolution) * (kTwoPi - omega);
    const float sunPower = m_sunColour.Intensity() * m_scale * omega;
    // The share of samples sent to the sun: a sun power of 3 against a sky power of 1 gives 0.75.
    u = sunPower / (sunPower + skyPower);
  }
  // Written as a negation so that NaN, from 0 / 0 when both powers are 0, also takes the path that
  // samples the sky alone.
  if (!(u >= 0.001f)) {
    if (!m_sphere.WarpSamples(numSequences, fillLength, samples, directions, colours)) return false;
    for (long long n = 0; n < total; ++n) FinishColour(colours[n]);
    return true;
  }

  const Color3f sunWeight = m_sunColour * m_scale / (u / (omega / kTwoPi));
  std::vector<Vector3f> skyDirections(static_cast<size_t>(total));
  std::vector<Color3f> skyColours(static_cast<size_t>(total));
  if (!m_sphere.WarpSamples(numSequences, fillLength, samples, skyDirections.data(), skyColours.data())) return false;
  Matrix34f sunTransform;
  sunTransform.IdentityMatrix();
  sunTransform.AlignToVector(m_sunDirection.Normalized());
  // Suns drawn so far in each sequence. Sun and sky each use up a sequence's samples from its
  // start, so neither skips any: picks of sun, sky, sun read sun sample 0, sky sample 0, sun
  // sample 1.
  std::vector<int> sunCount(static_cast<size_t>(numSequences), 0);
  MTRand rand;
  // The fixed seed repeats the same random numbers on every call.
  rand.Seed(kSunSeed);
  const float discScale = SunConstants::kRadius / SunConstants::kDistance;
  const float skyDivisor = (1.0f - u) / ((kTwoPi - omega) / kTwoPi);
  for (int i = 0; i < fillLength; ++i) {
    for (int j = 0; j < numSequences; ++j) {
      const size_t out = static_cast<size_t>(i) * numSequences + j;
      int& suns = sunCount[static_cast<size_t>(j)];
      if (rand.Rand() < u) {
        Vector2f p = samples[static_cast<size_t>(suns) * numSequences + j];
        PointMapper::MapDiscConcentric(&p, 1, 0.0f);
        // A point of the unit disc, shrunk to the sun's radius over its distance and set at depth
        // 1, gives a direction inside the sun's cone.
        const Vector3f local = Vector3f(p.x * discScale, p.y * discScale, 1.0f).Normalized();
        directions[out] = ToZenithAxis(sunTransform.TransformVector(local), m_zenithAxis);
        colours[out] = sunWeight;
        ++suns;
      } else {
        const size_t sky = static_cast<size_t>(i - suns) * numSequences + j;
        directions[out] = skyDirections[sky];
        colours[out] = skyColours[sky] / skyDivisor;
        FinishColour(colours[out]);
      }
    }
  }
  return true;
}

}  // namespace Orvex::Render
