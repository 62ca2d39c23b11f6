// Light sampling run on the ray-tracing stand-in from the libraries' own
// code, with the integrators' sample arrays uploaded by the test: the
// estimates of area and dome lights against closed forms, the dome's sky
// rotation and empty sampler, and photometric tables for every symmetry
// class. Every case is one pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The stratum midpoints of an s x s grid over [-1, 1]^2, sample-major.
std::vector<float> SquareGrid(int s) {
  std::vector<float> xy;
  for (int j = 0; j < s; ++j)
    for (int i = 0; i < s; ++i) {
      xy.push_back(float(-1.0 + (2.0 * i + 1.0) / s));
      xy.push_back(float(-1.0 + (2.0 * j + 1.0) / s));
    }
  return xy;
}

// The same points mapped onto the unit disc area-preservingly (as the disc
// integrator maps its sequences).
std::vector<float> DiscGrid(int s) {
  std::vector<float> square = SquareGrid(s), disc;
  for (size_t k = 0; k < square.size(); k += 2) {
    const double a = square[k], b = square[k + 1];
    double r, phi;
    if (std::abs(a) > std::abs(b)) {
      r = a;
      phi = kPi / 4.0 * (b / a);
    } else {
      r = b;
      phi = kPi / 2.0 - kPi / 4.0 * (a / b);
    }
    disc.push_back(float(r * std::cos(phi)));
    disc.push_back(float(r * std::sin(phi)));
  }
  return disc;
}

// Irradiance at a point at height h below the centre of a 2a x 2b
// Lambertian rectangle of radiance 1, facing it: pi x the four corner form
// factors.
double RectangleIrradiance(double a, double b, double h) {
  const double x = a / h, y = b / h;
  const double corner = (x / std::sqrt(1.0 + x * x) * std::atan(y / std::sqrt(1.0 + x * x)) +
                         y / std::sqrt(1.0 + y * y) * std::atan(x / std::sqrt(1.0 + y * y))) /
                        (2.0 * kPi);
  return kPi * 4.0 * corner;
}

// Area lights: per pixel a receiver (q.xyz) with its normal (0, 0, q.w); the
// pixel holds the mean of vLight x cos over the light's samples. Pixel x
// reads receiver x / copies.
std::string AreaEntry(const std::string& light, int copies = 1) {
  std::string entry = R"(
uniform vec4 q[256];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x / COPIES;
  vec3 vN = vec3(0.0, 0.0, q[i].w);
  int n = LIGHT_GetSampleCount();
  vec3 vSum = vec3(0.0);
  for (int k = 0; k < n; ++k) {
    vec3 vToLight;
    float fDistance;
    vec3 vLight;
    vec2 vIllum;
    if (LIGHT_Sample(q[i].xyz, k, vToLight, fDistance, vLight, vIllum) != 0)
      vSum += vLight * max(dot(vToLight, vN), 0.0);
  }
  accumulate(0, vSum / float(n));
}
)";
  for (size_t at = entry.find("LIGHT"); at != std::string::npos; at = entry.find("LIGHT", at)) entry.replace(at, 5, light);
  entry.replace(entry.find("COPIES"), 6, std::to_string(copies));
  return entry;
}

class AreaLight : public StandInRun, public ::testing::WithParamInterface<const char*> {
 protected:
  static constexpr int kSide = 24;
  void SetUp() override {
    StandInRun::SetUp();
    const std::string integrator = GetParam();
    ClassProgram code({{"LightPlanarArea.m_rShaderDecay", "LightDecayNull"},
                       {"LightPlanarArea.m_rShaderFocus", "LightFocusNull"},
                       {"LightPlanarArea.m_rShaderEmission", "EmissionNull"},
                       {"LightPlanarArea.m_rProjectorMap", "ProjectorMapNull"},
                       {"LightPlanarArea.m_rTexture", "TextureWhite"},
                       {"LightPlanarArea.m_rIntegrator", integrator}},
                      {{integrator + ".m_aSamples", kSide * kSide}});
    Use(code, {{"LightPlanarArea", "GetSampleCount"}, {"LightPlanarArea", "Sample"}}, AreaEntry("LightPlanarArea"));
    const int n = kSide * kSide;
    Set("UtilityIntegrators_m_iTotalBudget", n);
    Set("UtilityIntegrators_m_iSequenceLength", n);
    Set("LightPlanarArea_m_iMaxSamplesPerShade", n);
    Set("LightPlanarArea_m_vColor", kColor);
    SetVec2s(integrator + "_m_aSamples", integrator == "IntegratorDisc" ? DiscGrid(kSide) : SquareGrid(kSide));
  }
  // The receivers: below the centre at each height facing up, then above
  // the light at height 1 facing down.
  std::vector<std::array<float, 3>> Run(const std::vector<double>& heights) {
    std::vector<float> q;
    for (double h : heights) q.insert(q.end(), {0.0f, 0.0f, float(-h), 1.0f});
    q.insert(q.end(), {0.0f, 0.0f, 1.0f, -1.0f});
    SetVec4s("q", q);
    return Render(static_cast<int>(heights.size() + 1));
  }
  bool Disc() const { return std::string(GetParam()) == "IntegratorDisc"; }
  // Irradiance of a unit-radiance light of half sizes w, h (an ellipse's
  // only when w = h).
  double Expected(double w, double hh, double height) const {
    return Disc() ? kPi * w * w / (w * w + height * height) : RectangleIrradiance(w, hh, height);
  }

  static constexpr std::array<float, 3> kColor = {2.0f, 1.0f, 0.5f};
  const std::vector<double> heights = {0.5, 1.0, 2.0, 5.0};
};

std::string IntegratorName(const ::testing::TestParamInfo<const char*>& info) {
  return std::string(info.param) == "IntegratorDisc" ? "Disc" : "Rectangle";
}

// The samples average to the closed-form irradiance (rectangle: the corner
// form factors; disc: pi L r^2 / (r^2 + h^2)); nothing reaches the side the
// light does not face unless it is two-sided.
TEST_P(AreaLight, SamplesAverageToTheClosedFormIrradiance) {
  for (bool twoSided : {false, true}) {
    SCOPED_TRACE(twoSided ? "two-sided" : "one-sided");
    Set("LightPlanarArea_m_bTwoSided", twoSided ? 1 : 0);
    const auto pixels = Run(heights);
    for (size_t i = 0; i < heights.size(); ++i)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixels[i][c], kColor[c] * Expected(0.5, 0.5, heights[i]), 0.01 * kColor[c] * Expected(0.5, 0.5, heights[i]))
            << "height " << heights[i] << " channel " << c;
    const double above = twoSided ? Expected(0.5, 0.5, 1.0) : 0.0;
    EXPECT_NEAR(pixels.back()[0], kColor[0] * above, 0.01 * kColor[0] * Expected(0.5, 0.5, 1.0));
  }
}

TEST_P(AreaLight, SizeScalesTheEmitter) {
  const double w = Disc() ? 1.5 : 1.0, hh = Disc() ? 1.5 : 0.25;
  Set("LightPlanarArea_m_fWidthHalf", float(w));
  Set("LightPlanarArea_m_fHeightHalf", float(hh));
  const auto pixels = Run(heights);
  for (size_t i = 0; i < heights.size(); ++i)
    EXPECT_NEAR(pixels[i][1], kColor[1] * Expected(w, hh, heights[i]), 0.01 * kColor[1] * Expected(w, hh, heights[i]))
        << "height " << heights[i];
}

// With a budget of one sample every sample index clamps to sample 0: the
// estimate is that one sample's L A cos cos / d^2.
TEST_P(AreaLight, SamplesBeyondTheBudgetReadTheLastSampleOfTheBudget) {
  Set("UtilityIntegrators_m_iTotalBudget", 1);
  const std::vector<float> grid = Disc() ? DiscGrid(kSide) : SquareGrid(kSide);
  const double x = 0.5 * grid[0], y = 0.5 * grid[1], area = (Disc() ? kPi : 4.0) * 0.25;
  const auto pixels = Run(heights);
  for (size_t i = 0; i < heights.size(); ++i) {
    const double h = heights[i], d2 = x * x + y * y + h * h;
    const double expected = kColor[0] * area * h * h / (d2 * d2);
    EXPECT_NEAR(pixels[i][0], expected, 1e-4 * expected) << "height " << h;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AreaLight, ::testing::Values("IntegratorRect", "IntegratorDisc"), IntegratorName);

// Point light: per pixel a receiver (q.xyz) facing +z; the pixel holds the
// one sample's vLight x cos.
constexpr const char* kPointEntry = R"(
uniform vec4 q[16];
void main() {
  StaticInit();
  vec3 vToLight;
  float fDistance;
  vec3 vLight;
  vec2 vIllum;
  vec3 r = vec3(0.0);
  if (LightPoint_Sample(q[qv_PixelCoord.x].xyz, 0, vToLight, fDistance, vLight, vIllum) != 0)
    r = vLight * max(vToLight.z, 0.0);
  accumulate(0, r);
}
)";

// With the inverse-square decay (start 0, scale 1, no cap in reach) a point
// light of intensity I gives I cos / d^2 on a plane at every distance.
TEST_F(StandInRun, APointLightWithInverseSquareDecayGivesIntensityCosineOverDistanceSquared) {
  ClassProgram code({{"LightPoint.m_rShaderDecay", "LightDecayInvSquare"},
                     {"LightPoint.m_rShaderFocus", "LightFocusNull"},
                     {"LightPoint.m_rShaderEmission", "EmissionNull"},
                     {"LightPoint.m_rProjectorMap", "ProjectorMapNull"},
                     {"LightPoint.m_rTexture", "TextureWhite"}},
                    {});
  Use(code, {{"LightPoint", "Sample"}}, kPointEntry);
  const std::array<float, 3> intensity = {3.0f, 2.0f, 0.5f};
  Set("LightPoint_m_vColor", intensity);
  Set("LightDecayInvSquare_m_fLimit", 1.0e30f);
  const std::vector<std::array<double, 2>> receivers = {{0, 0.5}, {0, 1}, {0, 2}, {1, 1}, {3, 1}, {0.5, 4}, {-2, 0.25}};
  std::vector<float> q;
  for (const auto& r : receivers) q.insert(q.end(), {float(r[0]), 0.0f, float(-r[1]), 0.0f});
  SetVec4s("q", q);
  const auto pixels = Render(static_cast<int>(receivers.size()));
  for (size_t i = 0; i < receivers.size(); ++i) {
    const double d = std::hypot(receivers[i][0], receivers[i][1]), cosine = receivers[i][1] / d;
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(pixels[i][c], intensity[c] * cosine / (d * d), 1e-5 * intensity[c] * cosine / (d * d))
          << "receiver " << i << " channel " << c;
  }
}

// Irradiance at p (normal n) from a tube of unit radiance along x (half
// length l, radius r) with its caps, by fine quadrature over the surface.
double TubeIrradiance(const std::array<double, 3>& p, const std::array<double, 3>& n, double l, double r) {
  double sum = 0.0;
  auto add = [&](const std::array<double, 3>& x, const std::array<double, 3>& normal, double area) {
    const std::array<double, 3> d = {x[0] - p[0], x[1] - p[1], x[2] - p[2]};
    const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2], len = std::sqrt(d2);
    const double emitter = -(d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2]) / len;
    const double receiver = (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / len;
    if (emitter > 0.0 && receiver > 0.0) sum += emitter * receiver / d2 * area;
  };
  const int along = 400, around = 400, radial = 100;
  for (int i = 0; i < along; ++i)
    for (int j = 0; j < around; ++j) {
      const double x = -l + (i + 0.5) * 2.0 * l / along, phi = -kPi + (j + 0.5) * 2.0 * kPi / around;
      add({x, r * std::cos(phi), r * std::sin(phi)}, {0, std::cos(phi), std::sin(phi)}, (2.0 * l / along) * (r * 2.0 * kPi / around));
    }
  for (double end : {-1.0, 1.0})
    for (int i = 0; i < radial; ++i)
      for (int j = 0; j < around; ++j) {
        const double rho = (i + 0.5) * r / radial, phi = (j + 0.5) * 2.0 * kPi / around;
        add({end * l, rho * std::cos(phi), rho * std::sin(phi)}, {end, 0, 0}, rho * (r / radial) * (2.0 * kPi / around));
      }
  return sum;
}

// The tube's samples (side or cap chosen by area) average to the
// irradiance of its surface, near the middle and beyond an end.
TEST_F(StandInRun, ALinearLightAveragesToTheIrradianceOfItsTubeAndCaps) {
  const int side = 32, n = side * side, copies = 1000;
  ClassProgram code({{"LightCylindricalCapped.m_rShaderDecay", "LightDecayNull"},
                     {"LightCylindricalCapped.m_rShaderFocus", "LightFocusNull"},
                     {"LightCylindricalCapped.m_rShaderEmission", "EmissionNull"},
                     {"LightCylindricalCapped.m_rProjectorMap", "ProjectorMapNull"},
                     {"LightCylindricalCapped.m_rTexture", "TextureWhite"},
                     {"LightCylindricalCapped.m_rRectIntegrator", "IntegratorRect"},
                     {"LightCylindricalCapped.m_rDiskIntegrator", "IntegratorDisc"}},
                    {{"IntegratorRect.m_aSamples", n}, {"IntegratorDisc.m_aSamples", n}});
  Use(code, {{"LightCylindricalCapped", "GetSampleCount"}, {"LightCylindricalCapped", "Sample"}}, AreaEntry("LightCylindricalCapped", copies));
  Set("UtilityIntegrators_m_iTotalBudget", n);
  Set("UtilityIntegrators_m_iSequenceLength", n);
  Set("LightCylindricalCapped_m_iMaxSamplesPerShade", n);
  Set("LightCylindricalCapped_m_fRadius", 0.2f);
  SetVec2s("IntegratorRect_m_aSamples", SquareGrid(side));
  SetVec2s("IntegratorDisc_m_aSamples", DiscGrid(side));
  const std::vector<std::array<double, 4>> receivers = {{0, 0, -0.5, 1}, {0, 0, -2, 1}, {0.3, 0.1, -1, 1}, {0.9, 0, -0.3, 1}, {-0.8, 0.1, -0.2, 1}, {0, 0, 1, -1}};
  // Each receiver on many pixels, whose random part choices differ: the
  // mean of their estimates is the receiver's, its standard error (measured
  // from the spread of the pixels) a quarter of the tolerance or less.
  std::vector<float> q;
  for (const auto& r : receivers) q.insert(q.end(), {float(r[0]), float(r[1]), float(r[2]), float(r[3])});
  SetVec4s("q", q);
  const auto pixels = Render(static_cast<int>(receivers.size()) * copies);
  for (size_t i = 0; i < receivers.size(); ++i) {
    double sum = 0.0, squares = 0.0;
    for (int c = 0; c < copies; ++c) {
      const double x = pixels[i * copies + c][0];
      sum += x;
      squares += x * x;
    }
    const double mean = sum / copies, error = std::sqrt((squares / copies - mean * mean) / (copies - 1));
    const double expected = TubeIrradiance({receivers[i][0], receivers[i][1], receivers[i][2]}, {0, 0, receivers[i][3]}, 0.5, 0.2);
    EXPECT_LE(error, 0.005 * expected) << "receiver " << i;
    EXPECT_NEAR(mean, expected, 0.02 * expected) << "receiver " << i;
  }
}

// Dome: kind 0 (n.x) gives the Lambertian (albedo q.w) radiance of a
// receiver of normal q.xyz; kind 1 the direction of sample n.y; kind 2 the
// sample's answer, the length of its light and its distance.
constexpr const char* kDomeEntry = R"(
uniform vec4 q[16];
uniform ivec4 n[16];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  vec3 vToLight;
  float fDistance;
  vec3 vLight;
  vec2 vIllum;
  if (n[i].x == 1) {
    LightDome_Sample(vec3(0.0), n[i].y, vToLight, fDistance, vLight, vIllum);
    accumulate(0, vToLight);
    return;
  }
  if (n[i].x == 2) {
    int iLit = LightDome_Sample(vec3(0.0), n[i].y, vToLight, fDistance, vLight, vIllum);
    accumulate(0, vec3(float(iLit), length(vLight), fDistance));
    return;
  }
  int iSamples = LightDome_GetSampleCount();
  vec3 vSum = vec3(0.0);
  for (int k = 0; k < iSamples; ++k)
    if (LightDome_Sample(vec3(0.0), k, vToLight, fDistance, vLight, vIllum) != 0)
      vSum += vLight * q[i].w / 3.14159265 * max(dot(vToLight, q[i].xyz), 0.0);
  accumulate(0, vSum / float(iSamples));
}
)";

class DomeLight : public StandInRun {
 protected:
  static constexpr int kSide = 24;
  void UseDome(const std::string& integrator) {
    ClassProgram code({{"LightDome.m_rIntegrator", integrator}},
                      {{"IntegratorDirColor.m_aSamplesA", kSide * kSide}, {"IntegratorDirColor.m_aSamplesB", kSide * kSide}});
    Use(code, {{"LightDome", "GetSampleCount"}, {"LightDome", "Sample"}}, kDomeEntry);
    Set("UtilityIntegrators_m_iTotalBudget", kSide * kSide);
    Set("UtilityIntegrators_m_iSequenceLength", kSide * kSide);
    Set("LightDome_m_iMaxSamplesPerShade", kSide * kSide);
    SetMatrix3("LightDome_m_mSkyTM", {1, 0, 0, 0, 1, 0, 0, 0, 1});
  }
  // A constant dome of radiance 1 as the importance sampler gives it:
  // directions in equal-area strata, colours radiance / (pi pdf) = 4.
  void UploadUniformDome() {
    std::vector<float> directions, colours;
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) {
        const double z = 1.0 - 2.0 * (j + 0.5) / kSide, phi = 2.0 * kPi * (i + 0.5) / kSide;
        const double r = std::sqrt(1.0 - z * z);
        directions.insert(directions.end(), {float(r * std::cos(phi)), float(r * std::sin(phi)), float(z)});
        colours.insert(colours.end(), {4.0f, 4.0f, 4.0f});
      }
    SetVec3s("IntegratorDirColor_m_aSamplesA", directions);
    SetVec3s("IntegratorDirColor_m_aSamplesB", colours);
  }
};

// The dome furnace: under a constant dome of radiance L a Lambertian
// receiver of albedo rho facing any way reflects rho L (with the tint).
TEST_F(DomeLight, AConstantDomeGivesAlbedoTimesRadianceInEveryDirection) {
  UseDome("IntegratorDirColor");
  UploadUniformDome();
  const std::array<float, 3> tint = {0.5f, 1.0f, 2.0f};
  Set("LightDome_m_vColor", tint);
  const std::vector<std::array<float, 4>> receivers = {
      {0, 0, 1, 1.0f}, {0, 0, -1, 1.0f}, {1, 0, 0, 0.5f}, {0.6f, 0, 0.8f, 0.8f}, {0, -0.28f, 0.96f, 1.0f}};
  const auto pixels = RunCases(receivers, {});
  for (size_t i = 0; i < receivers.size(); ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(pixels[i][c], receivers[i][3] * tint[c], 0.01 * tint[c]) << "receiver " << i << " channel " << c;
}

// Sample directions are turned by the sky rotation as row vectors.
TEST_F(DomeLight, TheSkyRotationTurnsTheSampleDirections) {
  UseDome("IntegratorDirColor");
  UploadUniformDome();
  const double c = std::cos(0.5), s = std::sin(0.5);
  // About z by a quarter turn (x goes to y), then a turn about x.
  const std::array<std::array<float, 9>, 2> rotations = {
      std::array<float, 9>{0, 1, 0, -1, 0, 0, 0, 0, 1},
      std::array<float, 9>{1, 0, 0, 0, float(c), float(s), 0, float(-s), float(c)}};
  const std::vector<int> samples = {0, 7, 100, 300};
  for (const auto& rows : rotations) {
    SetMatrix3("LightDome_m_mSkyTM", rows);
    std::vector<std::vector<int>> n;
    for (int k : samples) n.push_back({1, k});
    const auto pixels = RunCases(std::vector<std::array<float, 4>>(samples.size()), n);
    for (size_t i = 0; i < samples.size(); ++i) {
      const int k = samples[i], row = k / kSide, column = k % kSide;
      const double z = 1.0 - 2.0 * (row + 0.5) / kSide, phi = 2.0 * kPi * (column + 0.5) / kSide;
      const double v[3] = {std::sqrt(1.0 - z * z) * std::cos(phi), std::sqrt(1.0 - z * z) * std::sin(phi), z};
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(pixels[i][a], v[0] * rows[a] + v[1] * rows[3 + a] + v[2] * rows[6 + a], 1e-5) << "sample " << k;
    }
  }
}

// A sampler never built gives zero directions and colours (or the null
// integrator's zero colour): such samples add nothing and are not lit.
TEST_F(DomeLight, AnEmptySamplerAddsNothing) {
  for (const char* integrator : {"IntegratorDirColor", "Integrator6Null"}) {
    SCOPED_TRACE(integrator);
    UseDome(integrator);
    if (std::string(integrator) == "IntegratorDirColor") {
      const std::vector<float> zeros(3 * kSide * kSide, 0.0f);
      SetVec3s("IntegratorDirColor_m_aSamplesA", zeros);
      SetVec3s("IntegratorDirColor_m_aSamplesB", zeros);
    }
    const auto pixels = RunCases({{0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {{0, 0}, {2, 0}, {2, 5}});
    EXPECT_EQ(pixels[0], (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(pixels[1][0], 0.0f);
    EXPECT_EQ(pixels[1][1], 0.0f);
    EXPECT_EQ(pixels[2][0], 0.0f);
  }
}

// A material's light loop: case i shades the receiver at the origin (normal
// and view +z) with the weight q[i].xyz, its contributions going straight to
// the image (no shadows). The check's own light manager has two lights; its
// uniforms give each light's sample count, light l's sample s (the direction
// to it and its light, element 6 l + s) and each light's diffuse and
// specular factors.
constexpr const char* kLightLoopLights = R"(
uniform ivec4 lightCounts;
uniform vec4 lightDirections[12];
uniform vec4 lightColours[12];
uniform vec4 lightFactors;
int SampledLights_GetLightCount() { return 2; }
int SampledLights_GetSampleCount(int l) { return l == 0 ? lightCounts.x : lightCounts.y; }
int SampledLights_Sample(int l, int s, out vec3 vToLight, out float fDistance, out vec3 vLight, out vec2 vIllum) {
  vToLight = lightDirections[6 * l + s].xyz;
  fDistance = 10.0;
  vLight = lightColours[6 * l + s].xyz;
  vIllum = l == 0 ? lightFactors.xy : lightFactors.zw;
  return 1;
}
void SampledLights_Shadow(int l, vec3 vToLight, float fDistance, vec3 vWeight) { }
int SampledLights_GetRayCount() { return 0; }
)";

constexpr const char* kLightLoopEntry = R"(
uniform vec4 q[16];
uniform ivec4 n[16];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  vec3 vN = vec3(0.0, 0.0, 1.0);
  UtilityShading_SetHit(vec3(0.0), vN, vN, vN, -vN, 1.0, true);
  UtilityShading_SetReceiveShadows(false);
  SurfaceAssembly_ShadeWeighted(q[i].xyz);
}
)";

// The surface's two Lambertian lobes (white; the highlight at its own level)
// under two lights: every sample in front of the surface adds the weight
// times the lobes, each lobe weighted and times its light's own factor for
// it, times the sample's light and cosine / pi, and times 1 / n of its light,
// whether n is a power of two (where the share is a product) or not (a
// division).
TEST_F(StandInRun, EachLightSampleAddsItsShareOfTheWeightedLobes) {
  ClassProgram code({{"SurfaceAssembly.m_rAccumColor", "AccumulatorColorStd"},
                     {"SurfaceAssembly.m_rBRDFBase", "BRDFLambert"},
                     {"SurfaceAssembly.m_rBRDFHighlight", "BRDFLambert"},
                     {"SurfaceAssembly.m_rBaseLevel", "TextureWhite"},
                     {"SurfaceAssembly.m_rHighlightLevel", "TextureConstantColor"},
                     {"SurfaceAssembly.m_rLuminosityColor", "TextureBlack"},
                     {"SurfaceAssembly.m_rReflectColor", "TextureBlack"},
                     {"SurfaceAssembly.m_rRefractColor", "TextureBlack"},
                     {"SurfaceAssembly.m_rBump", "TextureBlack"},
                     {"SurfaceAssembly.m_rReflectProbe", "RayProbeNull"},
                     {"SurfaceAssembly.m_rRefractProbe", "RayProbeNull"},
                     {"SurfaceAssembly.m_rLightManager", "SampledLights"},
                     {"BRDFLambert.m_rColor", "TextureWhite"}},
                    {});
  Use(code,
      {{"UtilityShading", "SetHit"}, {"UtilityShading", "SetReceiveShadows"}, {"SurfaceAssembly", "ShadeWeighted"}},
      kLightLoopEntry, kLightLoopLights);
  if (HasFatalFailure()) return;
  const std::array<float, 3> level = {0.5f, 0.25f, 0.125f};
  Set("TextureConstantColor_m_vColor", level);
  const std::array<float, 4> factors = {0.75f, 0.5f, 1.0f, 0.25f};
  SetVec4s("lightFactors", {factors.begin(), factors.end()});
  // Unit directions, one of each light's behind the surface (it adds
  // nothing), and their lights.
  const std::array<float, 3> directions[12] = {
      {0, 0, 1},    {0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}, {0, -0.28f, 0.96f}, {0, 0.6f, 0.8f}, {-0.6f, 0, 0.8f},
      {0.28f, 0, 0.96f}, {0, 0, -1},  {0, 0.8f, 0.6f},  {-0.8f, 0, 0.6f},   {0, 0, 1},       {0.6f, 0, 0.8f}};
  const std::array<float, 3> colours[12] = {
      {1, 2, 0.5f},     {0.25f, 1, 1},  {1, 1, 1},  {2, 0.5f, 1}, {0.5f, 0.5f, 3}, {1.5f, 1, 0.25f},
      {0.5f, 1, 2},     {1, 1, 1},      {3, 0.5f, 1}, {1, 0.25f, 0.5f}, {2, 2, 0.5f}, {0.75f, 1.5f, 1}};
  std::vector<float> d, c;
  for (int k = 0; k < 12; ++k) {
    d.insert(d.end(), {directions[k][0], directions[k][1], directions[k][2], 0.0f});
    c.insert(c.end(), {colours[k][0], colours[k][1], colours[k][2], 0.0f});
  }
  SetVec4s("lightDirections", d);
  SetVec4s("lightColours", c);
  const std::vector<std::array<float, 4>> weights = {{1, 1, 1, 0}, {0.5f, 0.25f, 2, 0}, {0, 3, 0.125f, 0}};
  const std::array<int, 2> counts[] = {{1, 2}, {3, 4}, {4, 3}, {6, 5}, {0, 6}};
  for (const auto& count : counts) {
    SCOPED_TRACE("samples " + std::to_string(count[0]) + " and " + std::to_string(count[1]));
    SetIVec4s("lightCounts", {count[0], count[1], 0, 0});
    const auto pixels = RunCases(weights, {});
    // The lobes scaled together so that their albedos (1 and the level) sum
    // to at most 1.
    const double scale = 1.0 / (1.0 + level[0]);
    for (size_t i = 0; i < weights.size(); ++i)
      for (int a = 0; a < 3; ++a) {
        double expected = 0.0;
        for (int l = 0; l < 2; ++l) {
          const double lobes = scale * factors[2 * l] + scale * level[a] * factors[2 * l + 1];
          double sum = 0.0;
          for (int s = 0; s < count[l]; ++s) sum += std::max(0.0f, directions[6 * l + s][2]) * colours[6 * l + s][a];
          if (count[l] > 0) expected += lobes * sum / kPi / count[l];
        }
        expected *= weights[i][a];
        EXPECT_NEAR(pixels[i][a], expected, 1e-5 * std::max(1.0, expected)) << "weight " << i << " channel " << a;
      }
  }
}

// One photometric table and probes of it: each probe's angles build the
// direction (type C: vertical from -z, horizontal around it from +x; type
// B: the angle out of the yz plane and the turn about x from -z), and the
// folded angles are where the table must be read (outside: no light).
struct Probe {
  double vertical, horizontal;
  double foldedVertical, foldedHorizontal;
  bool outside = false;
};

struct PhotometricTable {
  const char* name;
  int type, symmetry;
  std::vector<double> vertical, horizontal;
  std::vector<std::vector<float>> rows;  // one row of intensities per horizontal angle
  std::vector<Probe> probes;
};

// Bilinear in the table at the folded angles.
double TableAt(const PhotometricTable& table, double v, double h) {
  auto locate = [](const std::vector<double>& angles, double a, int& low, double& t) {
    low = 0;
    t = 0.0;
    for (size_t i = 1; i < angles.size(); ++i)
      if (a <= angles[i] || i + 1 == angles.size()) {
        low = int(i - 1);
        t = std::clamp((a - angles[i - 1]) / (angles[i] - angles[i - 1]), 0.0, 1.0);
        return;
      }
  };
  int v0, h0;
  double tv, th;
  locate(table.vertical, v, v0, tv);
  locate(table.horizontal, h, h0, th);
  const int v1 = std::min<int>(v0 + 1, int(table.vertical.size()) - 1);
  const int h1 = std::min<int>(h0 + 1, int(table.horizontal.size()) - 1);
  auto at = [&](int vi, int hi) { return double(table.rows[hi][vi]); };
  const double low = at(v0, h0) + tv * (at(v1, h0) - at(v0, h0));
  const double high = at(v0, h1) + tv * (at(v1, h1) - at(v0, h1));
  return low + th * (high - low);
}

std::vector<PhotometricTable> Tables() {
  const double q = kPi / 4.0, hp = kPi / 2.0;
  return {
      {"None", 1, 0, {0, hp, kPi}, {0, hp, kPi, 3 * hp, 2 * kPi},
       {{1.0f, 0.5f, 0.1f}, {0.9f, 0.4f, 0.0f}, {0.8f, 0.6f, 0.2f}, {0.7f, 0.3f, 0.1f}, {1.0f, 0.5f, 0.1f}},
       {{q, q, q, q}, {q, 7 * q, q, 7 * q}, {3 * q, 5 * q, 3 * q, 5 * q}, {0.3, 2.0, 0.3, 2.0}}},
      {"Rotational", 1, 1, {0, q, hp}, {0}, {{1.0f, 0.6f, 0.2f}},
       {{q / 2, 2.0, q / 2, 0}, {1.2, 5.0, 1.2, 0}, {3 * q, 0, 0, 0, true}}},
      {"Quadrant", 1, 2, {0, q, hp}, {0, hp}, {{1.0f, 0.5f, 0.0f}, {0.8f, 0.4f, 0.2f}},
       {{q / 2, q, q / 2, q}, {q / 2, 3 * q, q / 2, q}, {q / 2, 5 * q, q / 2, q}, {0.5, 7 * q + 0.1, 0.5, q - 0.1}}},
      {"Half0To180", 1, 3, {0, hp}, {0, hp, kPi}, {{1.0f, 0.2f}, {0.6f, 0.4f}, {0.3f, 0.1f}},
       {{0.4, 3 * hp, 0.4, hp}, {0.4, 5 * q, 0.4, 3 * q}, {1.0, 0.5, 1.0, 0.5}}},
      {"Half90To270", 1, 4, {0, hp}, {hp, kPi, 3 * hp}, {{1.0f, 0.2f}, {0.6f, 0.4f}, {0.3f, 0.1f}},
       {{0.4, q, 0.4, 3 * q}, {0.4, 7 * q, 0.4, 5 * q}, {0.4, kPi, 0.4, kPi}, {0.7, 2.0, 0.7, 2.0}}},
      {"TypeBQuadrant", 2, 5, {-hp, 0, hp}, {0, q, hp}, {{0.2f, 1.0f, 0.3f}, {0.1f, 0.8f, 0.2f}, {0.0f, 0.5f, 0.1f}},
       {{0.3, -0.5, 0.3, 0.5}, {-0.6, 0.2, -0.6, 0.2}, {0.1, 1.2, 0.1, 1.2}}},
      {"TypeBNone", 2, 0, {-hp, 0, hp}, {-hp, 0, hp}, {{0.2f, 1.0f, 0.3f}, {0.1f, 0.8f, 0.2f}, {0.0f, 0.5f, 0.1f}},
       {{0.3, -0.5, 0.3, -0.5}, {-0.2, 1.0, -0.2, 1.0}, {0.0, 2.5, 0, 0, true}}},
  };
}

std::string TableName(const ::testing::TestParamInfo<PhotometricTable>& info) { return info.param.name; }
void PrintTo(const PhotometricTable& table, std::ostream* out) { *out << table.name; }

constexpr const char* kEmissionEntry = R"(
uniform vec4 q[16];
void main() {
  StaticInit();
  accumulate(0, vec3(EmissionGoniophotometric_Emission(q[qv_PixelCoord.x].xyz), 0.0, 0.0));
}
)";

class Photometric : public StandInRun, public ::testing::WithParamInterface<PhotometricTable> {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    Use(code, {{"EmissionGoniophotometric", "Emission"}}, kEmissionEntry);
    const PhotometricTable& table = GetParam();
    const int nv = int(table.vertical.size()), nh = int(table.horizontal.size());
    SetTable("EmissionGoniophotometric_m_sAnglesVert", nv, 1, std::vector<float>(table.vertical.begin(), table.vertical.end()));
    SetTable("EmissionGoniophotometric_m_sAnglesHorz", nh, 1,
             std::vector<float>(table.horizontal.begin(), table.horizontal.end()));
    std::vector<float> intensities;
    for (const auto& row : table.rows) intensities.insert(intensities.end(), row.begin(), row.end());
    SetTable("EmissionGoniophotometric_m_sIntensities", nv, nh, intensities);
    Set("EmissionGoniophotometric_m_iNumAnglesVert", nv);
    Set("EmissionGoniophotometric_m_iNumAnglesHorz", nh);
    Set("EmissionGoniophotometric_m_iType", table.type);
    Set("EmissionGoniophotometric_m_iSymmetryHorz", table.symmetry);
  }
  std::vector<std::array<float, 3>> Run() {
    std::vector<float> q;
    for (const Probe& probe : GetParam().probes) {
      const double a = probe.vertical, b = probe.horizontal;
      if (GetParam().type == 2)
        q.insert(q.end(), {float(std::sin(a)), float(std::cos(a) * std::sin(b)), float(-std::cos(a) * std::cos(b)), 0.0f});
      else
        q.insert(q.end(), {float(std::sin(a) * std::cos(b)), float(std::sin(a) * std::sin(b)), float(-std::cos(a)), 0.0f});
    }
    SetVec4s("q", q);
    return Render(static_cast<int>(GetParam().probes.size()));
  }
};

TEST_P(Photometric, TheTableIsReadBilinearlyAtTheFoldedAngles) {
  Set("EmissionGoniophotometric_m_bEnabled", 1);
  const auto pixels = Run();
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Probe& probe = GetParam().probes[i];
    const double expected = probe.outside ? 0.0 : TableAt(GetParam(), probe.foldedVertical, probe.foldedHorizontal);
    EXPECT_NEAR(pixels[i][0], expected, 1e-4) << "probe " << i << " at " << probe.vertical << ", " << probe.horizontal;
  }
}

TEST_P(Photometric, ADisabledProfileIsOne) {
  for (const auto& pixel : Run()) EXPECT_EQ(pixel[0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Symmetries, Photometric, ::testing::ValuesIn(Tables()), TableName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
