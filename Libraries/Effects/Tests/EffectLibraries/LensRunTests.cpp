// The standard lenses' ray generation run on the ray-tracing stand-in from
// the libraries' own code: a point at the edge of the field of view (or the
// ortho window) lands on the image edge, the fisheye crops to its circle,
// and each environment mapping reaches every direction from exactly one
// film point; every lens gives unit directions (the renderer does not
// normalise them again) and ignores the lens sample unless it says it reads
// it (the renderer reads none for it then). Each lens is prepared once, in the
// frame program's setup, as the renderers do: what Prepare keeps must reach
// every pixel.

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

enum Lens { kPerspective, kOrthographic, kSpherical, kPano, kEnvMapper };
enum Output { kDirection, kOrigin, kHasRay, kReadsLensSample };

constexpr const char* kEntry = R"(
void setup() {
  LensPerspective_Prepare();
  LensOrthographic_Prepare();
  LensSpherical_Prepare();
  LensPanoProjection_Prepare();
  LensEnvMapper_Prepare();
}
uniform vec4 q[64];
uniform ivec4 n[64];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  int k = n[i].x;
  vec2 vFilm = q[i].xy;
  vec2 vLens = q[i].zw;
  vec3 o = vec3(0.0);
  vec3 d = vec3(0.0);
  int ok = 0;
  bool reads = false;
  if (k == 0) { ok = LensPerspective_GenerateRay(vFilm, vLens, o, d); reads = LensPerspective_ReadsLensSample(); }
  if (k == 1) { ok = LensOrthographic_GenerateRay(vFilm, vLens, o, d); reads = LensOrthographic_ReadsLensSample(); }
  if (k == 2) { ok = LensSpherical_GenerateRay(vFilm, vLens, o, d); reads = LensSpherical_ReadsLensSample(); }
  if (k == 3) { ok = LensPanoProjection_GenerateRay(vFilm, vLens, o, d); reads = LensPanoProjection_ReadsLensSample(); }
  if (k == 4) { ok = LensEnvMapper_GenerateRay(vFilm, vLens, o, d); reads = LensEnvMapper_ReadsLensSample(); }
  vec3 r = d;
  if (n[i].y == 1) r = o;
  if (n[i].y == 2) r = vec3(float(ok));
  if (n[i].y == 3) r = vec3(reads ? 1.0 : 0.0);
  accumulate(0, r);
}
)";

using Vec3 = std::array<double, 3>;
using Film = std::array<double, 2>;

constexpr double kPi = 3.14159265358979;

class LensRun : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    std::vector<std::pair<std::string, std::string>> methods;
    for (const char* lens : {"LensPerspective", "LensOrthographic", "LensSpherical", "LensPanoProjection", "LensEnvMapper"})
      for (const char* method : {"Prepare", "ReadsLensSample", "GenerateRay"}) methods.push_back({lens, method});
    Use(code, methods, kEntry);
  }
  // What the lens gives for each film point (with the lens sample given, else
  // zero), 64 points per frame.
  std::vector<Vec3> Run(Lens lens, Output output, const std::vector<Film>& films, Film lensSample = {0.0, 0.0}) {
    std::vector<Vec3> results;
    for (size_t start = 0; start < films.size(); start += 64) {
      std::vector<std::array<float, 4>> q;
      std::vector<std::vector<int>> n;
      for (size_t i = start; i < std::min(films.size(), start + 64); ++i) {
        q.push_back({float(films[i][0]), float(films[i][1]), float(lensSample[0]), float(lensSample[1])});
        n.push_back({lens, output});
      }
      for (const auto& pixel : RunCases(q, n)) results.push_back({pixel[0], pixel[1], pixel[2]});
    }
    return results;
  }
};

double Length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Horizontal and vertical angles of a camera-space direction from -z.
double AngleX(const Vec3& d) { return std::atan2(d[0], -d[2]); }
double AngleY(const Vec3& d) { return std::atan2(d[1], -d[2]); }

TEST_F(LensRun, PerspectiveEdgesAreTheFieldOfView) {
  Set("LensPerspective_m_fFieldOfView", 1.2f);
  Set("LensPerspective_m_fProjWidth", 800.0f);
  Set("LensPerspective_m_fProjHeight", 400.0f);
  Set("LensPerspective_m_fPixelAspect", 1.0f);
  const std::vector<Vec3> d = Run(kPerspective, kDirection, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, 0}, {0.5, 0}});
  EXPECT_NEAR(AngleX(d[0]), 0.6, 1e-5);
  EXPECT_NEAR(AngleX(d[1]), -0.6, 1e-5);
  // The height is half the width: tan of the vertical half angle is half.
  EXPECT_NEAR(std::tan(AngleY(d[2])), 0.5 * std::tan(0.6), 1e-5);
  EXPECT_NEAR(std::tan(AngleY(d[3])), -0.5 * std::tan(0.6), 1e-5);
  EXPECT_NEAR(d[4][2], -1.0, 1e-6);
  // Film positions are linear in the tangent of the angle.
  EXPECT_NEAR(std::tan(AngleX(d[5])), 0.5 * std::tan(0.6), 1e-5);
  for (const Vec3& v : d) EXPECT_NEAR(Length(v), 1.0, 1e-5);
}

TEST_F(LensRun, OrthographicEdgesAreTheWindow) {
  Set("LensOrthographic_m_fOrthoScaleX", 3.0f);
  Set("LensOrthographic_m_fOrthoScaleY", 2.0f);
  Set("LensOrthographic_m_fOrthoCamZ", 5.0f);
  const std::vector<Film> films = {{1, 1}, {-1, -1}, {1, -1}, {0, 0}, {0.25, -0.5}};
  const std::vector<Vec3> o = Run(kOrthographic, kOrigin, films);
  const std::vector<Vec3> d = Run(kOrthographic, kDirection, films);
  for (size_t i = 0; i < films.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(o[i][0], 3.0 * films[i][0], 1e-6);
    EXPECT_NEAR(o[i][1], 2.0 * films[i][1], 1e-6);
    EXPECT_NEAR(o[i][2], 5.0, 1e-6);
    EXPECT_EQ(d[i], (Vec3{0.0, 0.0, -1.0}));
  }
}

// The fisheye's circle spans the shorter side (the height here): the top
// edge is half the field of view from -z; beyond the circle no ray unless
// cropping is off.
TEST_F(LensRun, SphericalCropsToItsCircle) {
  Set("LensSpherical_m_fFieldOfView", float(kPi));
  Set("LensSpherical_m_fProjWidth", 640.0f);
  Set("LensSpherical_m_fProjHeight", 480.0f);
  const std::vector<Film> films = {{0, 1}, {0.75, 0}, {0.5, 0}, {1, 0}, {0.7, 0.7}, {0, 0}};
  std::vector<Vec3> has = Run(kSpherical, kHasRay, films);
  const std::vector<double> expectedHas = {1, 1, 1, 0, 0, 1};
  for (size_t i = 0; i < films.size(); ++i) EXPECT_EQ(has[i][0], expectedHas[i]) << i;
  const std::vector<Vec3> d = Run(kSpherical, kDirection, films);
  EXPECT_NEAR(d[0][1], 1.0, 1e-5);  // the top edge: 90 degrees from -z
  EXPECT_NEAR(d[0][2], 0.0, 1e-5);
  EXPECT_NEAR(d[1][0], 1.0, 1e-5);  // x 0.75 of the width is the circle's rim
  // Equidistant: the angle grows linearly with the radius.
  EXPECT_NEAR(std::acos(-d[2][2]), 0.5 * (640.0 / 480.0) * 0.5 * kPi, 1e-4);
  Set("LensSpherical_m_bCropCircle", 0);
  has = Run(kSpherical, kHasRay, {{1, 0}, {0.7, 0.7}});
  EXPECT_EQ(has[0][0], 1.0);
  EXPECT_EQ(has[1][0], 1.0);
}

TEST_F(LensRun, PanoramaSpansItsFieldOfViewAcrossTheWidth) {
  Set("LensPanoProjection_m_fFieldOfView", float(kPi));
  Set("LensPanoProjection_m_fProjWidth", 800.0f);
  Set("LensPanoProjection_m_fProjHeight", 400.0f);
  const std::vector<Vec3> d = Run(kPano, kDirection, {{1, 0}, {-0.5, 0}, {0, 1}});
  EXPECT_NEAR(AngleX(d[0]), 0.5 * kPi, 1e-5);
  EXPECT_NEAR(AngleX(d[1]), -0.25 * kPi, 1e-5);
  // Square pixels: the top edge is a quarter of the half azimuth span up the cylinder.
  EXPECT_NEAR(std::tan(AngleY(d[2])), 0.5 * 0.5 * kPi, 1e-4);
}

// Every lens, in each of its modes, gives unit directions across the film,
// and a lens that says it does not read the lens sample gives the same ray
// (origin and direction, bit for bit) whatever the sample; the perspective
// lens with depth of field says it reads it, and its rays follow the sample.
TEST_F(LensRun, UnitDirectionsAndTheLensSampleReadOnlyWhenSaid) {
  Set("LensPerspective_m_fFieldOfView", 1.2f);
  Set("LensPerspective_m_fFocusDistance", 10.0f);
  Set("LensPerspective_m_fFocusRadius", 5000.0f);
  Set("LensSpherical_m_bCropCircle", 0);
  Set("LensPanoProjection_m_fFieldOfView", float(kPi));
  struct Case {
    Lens lens;
    const char* mode;  // an int input set before the run, or null
    int value;
  };
  const Case cases[] = {{kPerspective, "LensPerspective_m_bDoDepthOfField", 0},
                        {kPerspective, "LensPerspective_m_bDoDepthOfField", 1},
                        {kOrthographic, nullptr, 0},
                        {kSpherical, nullptr, 0},
                        {kPano, nullptr, 0},
                        {kEnvMapper, "LensEnvMapper_m_eEnvMapperType", 0},
                        {kEnvMapper, "LensEnvMapper_m_eEnvMapperType", 1},
                        {kEnvMapper, "LensEnvMapper_m_eEnvMapperType", 2},
                        {kEnvMapper, "LensEnvMapper_m_eEnvMapperType", 3}};
  const std::vector<Film> films = {{0.0, 0.0}, {0.9, -0.3}, {-0.37, 0.61}, {0.13, 0.2}, {-0.8, -0.55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lens " << c.lens << ", mode " << c.value);
    if (c.mode != nullptr) Set(c.mode, c.value);
    const bool reads = Run(c.lens, kReadsLensSample, {{0.0, 0.0}})[0][0] != 0.0;
    EXPECT_EQ(reads, c.lens == kPerspective && c.value == 1);
    const std::vector<Vec3> has = Run(c.lens, kHasRay, films);
    const std::vector<Vec3> d = Run(c.lens, kDirection, films, {0.0, 0.0});
    const std::vector<Vec3> o = Run(c.lens, kOrigin, films, {0.0, 0.0});
    const std::vector<Vec3> dOther = Run(c.lens, kDirection, films, {0.6, -0.4});
    const std::vector<Vec3> oOther = Run(c.lens, kOrigin, films, {0.6, -0.4});
    bool followed = false;
    for (size_t i = 0; i < films.size(); ++i) {
      if (has[i][0] == 0.0) continue;
      EXPECT_NEAR(Length(d[i]), 1.0, 1e-6) << i;
      EXPECT_NEAR(Length(dOther[i]), 1.0, 1e-6) << i;
      if (!reads) {
        EXPECT_EQ(d[i], dOther[i]) << i;
        EXPECT_EQ(o[i], oOther[i]) << i;
      }
      followed = followed || d[i] != dOther[i] || o[i] != oOther[i];
    }
    EXPECT_EQ(followed, reads);
  }
}

// The film point each mapping gives a direction (the inverse of the lens).
Film EnvFilm(int type, const Vec3& d) {
  const double azimuth = std::atan2(d[0], -d[2]) / kPi;
  if (type == 3) return {azimuth, d[1]};
  if (type == 1 || type == 2) {
    Vec3 v = d;
    if (type == 2) v = {d[0], d[1], d[2] + 1.0};  // the ball's normal halves the turn from the view
    const double planar = std::hypot(v[0], v[1]);
    if (planar < 1e-9) return {0.0, 0.0};  // straight ahead: the centre
    double r = type == 1 ? std::acos(std::clamp(-d[2], -1.0, 1.0)) / kPi : planar / Length(v);
    return {r * v[0] / planar, r * v[1] / planar};
  }
  return {azimuth, std::asin(std::clamp(d[1], -1.0, 1.0)) / (0.5 * kPi)};
}

class EnvMapperRun : public LensRun, public ::testing::WithParamInterface<int> {};

// Film points across the image (inside the circle for the disc maps) give
// unit directions whose inverse is the same point (no direction twice), and
// directions all around, the poles included, are reached from
// their inverse film point (every direction).
TEST_P(EnvMapperRun, EveryDirectionOnce) {
  const int type = GetParam();
  Set("LensEnvMapper_m_eEnvMapperType", type);
  std::vector<Film> films;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const Film film = {(x + 0.5) / 4.5 - 1.0, (y + 0.5) / 4.5 - 1.0};
      if ((type == 1 || type == 2) && std::hypot(film[0], film[1]) > 0.98) continue;
      films.push_back(film);
    }
  const std::vector<Vec3> d = Run(kEnvMapper, kDirection, films);
  for (size_t i = 0; i < films.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "film (" << films[i][0] << ", " << films[i][1] << ")");
    EXPECT_NEAR(Length(d[i]), 1.0, 1e-4);
    const Film back = EnvFilm(type, d[i]);
    EXPECT_NEAR(back[0], films[i][0], 2e-3);
    EXPECT_NEAR(back[1], films[i][1], 2e-3);
  }
  std::vector<Vec3> directions = {{0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}};
  for (int b = -4; b <= 4; ++b)
    for (int a = 0; a < 12; ++a) {
      const double elevation = b * 0.37, azimuth = (a + 0.3) * kPi / 6.0;
      directions.push_back({std::cos(elevation) * std::sin(azimuth), std::sin(elevation), -std::cos(elevation) * std::cos(azimuth)});
    }
  std::vector<Film> inverse;
  for (const Vec3& v : directions) inverse.push_back(EnvFilm(type, v));
  const std::vector<Vec3> reached = Run(kEnvMapper, kDirection, inverse);
  for (size_t i = 0; i < directions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(std::abs(inverse[i][0]), 1.0 + 1e-9);
    EXPECT_LE(std::abs(inverse[i][1]), 1.0 + 1e-9);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(reached[i][k], directions[i][k], 2e-3);
  }
}

std::string EnvMapperName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"LatitudeLongitude", "Angular", "MirrorBall", "Cylindrical"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Types, EnvMapperRun, ::testing::Values(0, 1, 2, 3), EnvMapperName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
