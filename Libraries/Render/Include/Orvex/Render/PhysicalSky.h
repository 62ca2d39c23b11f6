#pragma once
// Analytic daylight: the Perez sky-luminance distribution with the zenith
// values and coefficients of the turbidity model, a sun whose radiance comes
// from an attenuated solar spectrum, a movable horizon fading into a ground
// colour, a saturation factor and a red-blue shift. Directions are z up.
#include <memory>

#include <Orvex/Color.h>
#include <Orvex/Render/ImportanceSamplerSphere.h>
#include <Orvex/Vector.h>

namespace Orvex {
class IQVTexImage2D;
}

namespace Orvex::Render {

class PhysicalSky;

// Samples the sky, optionally together with the sun disc.
class PhysicalSkyImportanceSampler : public IImportanceSamplerDirColor {
 public:
  static constexpr int kResolution = 128;

  explicit PhysicalSkyImportanceSampler(PhysicalSky* sky) : m_sky(sky) {}
  bool WarpSamples(int numSequences, int fillLength, const Vector2f* samples, Vector3f* directions,
                   Color3f* colours) const override;
  // Rebuilds the sky image and its distribution from the sky's state.
  bool Update(float scale, bool includeSun, int zenithAxis, bool keepSign);
  ImportanceSamplerSphere& GetSphere() { return m_sphere; }

 private:
  void FinishColour(Color3f& c) const {
    if (!m_keepSign) c.r = -c.r;
  }

  PhysicalSky* m_sky;
  ImportanceSamplerSphere m_sphere;
  bool m_includeSun = false;
  int m_resolution = kResolution;
  float m_scale = 0.0f;
  Color3f m_colourSum;
  Color3f m_sunColour;
  Vector3f m_sunDirection;
  int m_zenithAxis = 2;
  bool m_keepSign = true;
};

class PhysicalSky {
 public:
  // kZenithY writes sampled directions (x, y, z) as (x, z, -y); any other
  // value keeps z up.
  enum ZenithAxis { kZenithY = 1, kZenithZ = 2 };

  void DeleteThis();
  void InitParams(const Vector3f& sunDirection, float turbidity, float horizonHeight, float horizonFade,
                  Color3f groundColour, float saturation, float shift);
  // Frees the sampler's tables; the sky is no longer initialised.
  void Shutdown();

  Vector3f GetSunDirection() const { return m_sunDirection; }
  Color3f GetZenithColor_xyY() const { return Color3f(m_zenith_x, m_zenith_y, m_zenith_Y); }
  // out[k] = (x, y, Y) coefficient k, for k = A, B, C, D, E.
  bool GetPerezConstants_xyY(Color3f* out) const;
  Color3f GetSolarRadiance_rgb() const { return m_solarRgb; }
  Color3f GetSolarRadiance_xyY() const { return m_solarSecond; }
  float GetSunAngularRadius() const;
  bool IsInitialized() const { return m_initialized; }

  // True only for a direction inside the sun disc with sunDisc set (the
  // solar radiance); false with the sky or ground colour otherwise.
  bool ComputeSkyColor(const Vector3f& direction, Color3f& colour, bool sunDisc) const;
  bool ComputeSkyColor(const Vector3f& direction, float turbidity, Color3f& colour, bool sunDisc) const;
  // A latitude-longitude RGB float image of the sky (no sun disc) times scale.
  bool BakeToTexture(IQVTexImage2D* texture, int width, int height, float scale, bool, ZenithAxis) const;

  IImportanceSamplerDirColor* GetImportanceSampler() { return m_sampler.get(); }
  bool UpdateImportanceSampler(float scale, bool includeSun, ZenithAxis axis, bool keepSign);

  // Remaps a height against the horizon: above it onto 0..1, below onto -1..0.
  float RemapHeight(float z) const;

  struct Coefficients {
    float zenith_Y, zenith_x, zenith_y;
    float perezY[5], perezX[5], perezYChroma[5];
  };

 private:
  friend PhysicalSky* CreateNewPhysicalSky();
  PhysicalSky() = default;
  ~PhysicalSky() = default;
  Coefficients ComputeCoefficients(float turbidity) const;
  bool ComputeColour(const Vector3f& direction, const Coefficients& k, const Color3f& groundRadiance, Color3f& colour,
                     bool sunDisc) const;

  float m_horizonHeight = 0.0f;
  float m_horizonFade = 0.0f;
  float m_turbidity = 2.5f;
  Vector3f m_sunDirection;
  Color3f m_groundColour;
  float m_saturation = 1.0f;
  float m_shift = 0.0f;
  bool m_initialized = false;
  float m_thetaS = 0.0f;
  float m_sunAzimuth = 0.0f;
  float m_thetaS2 = 0.0f;
  float m_thetaS3 = 0.0f;
  float m_cosThetaS = 0.0f;
  Color3f m_groundRadiance;
  float m_zenith_Y = 0.0f;
  float m_zenith_x = 0.0f;
  float m_zenith_y = 0.0f;
  float m_perezY[5] = {};
  float m_perezX[5] = {};
  float m_perezYChroma[5] = {};
  Color3f m_solarRgb;
  Color3f m_solarSecond;
  std::unique_ptr<PhysicalSkyImportanceSampler> m_sampler;
};

// Null when memory runs out. Free with DeleteThis.
PhysicalSky* CreateNewPhysicalSky();

}  // namespace Orvex::Render
