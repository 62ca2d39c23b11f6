// The dome light over an importance sampler of its sky image, lighting the
// scene through shadow rays alone (no GI rays, a black environment):
// - a white Lambertian unit sphere under a white dome of radiance 1 over the
//   whole sphere of directions renders 1 everywhere; under the upper
//   hemisphere only, a point whose normal leans alpha from the zenith sees
//   the sky's share (1 + cos alpha) / 2; the dome's tint and the albedo scale
//   both;
// - a sky that is black but for one cell of radiance L lights open ground
//   with albedo x L x (the cell's integral of the cosine) / pi, and the
//   shadow of a ball on the ground points away from the cell, turning with
//   the sky rotation m_mSkyTM.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/Render/ImportanceSamplerSphere.h>

#include "CaseName.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kWidth = 32;
constexpr int kHeight = 24;
// Dome samples per shade and passes of every picture.
constexpr int kSamples = 8;
constexpr int kPasses = 4;

// A sky image of width x height cells (rows equally spaced in height, as the
// sampler's lookup grid), black but for the cells given.
struct SkyImage {
  int width;
  int height;
  std::vector<Color3f> cells;
};

SkyImage UniformSky(int width, int height, const Color3f& radiance) {
  return {width, height, std::vector<Color3f>(static_cast<size_t>(width) * height, radiance)};
}

// The sky turned about the zenith (z) by the angle, as a row-vector matrix.
Matrix33f TurnAboutZenith(float degrees) {
  const float a = degrees * kPi / 180.0f;
  return Matrix33f(std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1);
}

class DomeLightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
  }

  // A "LightDome" of the sky image (z up, over the upper hemisphere or the
  // whole sphere), tinted, with sharp shadows and samples per shade, added
  // at the world's origin.
  void AddDome(const SkyImage& sky, bool hemisphere, const Vector3f& tint, const Matrix33f& skyTM = Matrix33f()) {
    sampler.SetCoordinateSystem(Render::ImportanceSamplerSphere::kZUp);
    ASSERT_TRUE(sampler.Init(sky.width, sky.height, sky.cells.data(), hemisphere, sky.width, sky.height,
                             Render::ImportanceSamplerSphere::kEqualHeight));
    Effects::IShader* integrator = scene.Integrator(Render::IMgrIntegrators::kIntegrator_DirColor, kSamples, &sampler);
    ASSERT_NE(integrator, nullptr);
    Effects::IShader* dome = scene.Make("LightDome", {{"m_vColor", tint},
                                                      {"m_rShadow", scene.Shadow()},
                                                      {"m_iMaxSamplesPerShade", kSamples},
                                                      {"m_mSkyTM", skyTM},
                                                      {"m_rIntegrator", integrator}});
    ASSERT_NE(dome, nullptr);
    ASSERT_NE(scene.AddLight(dome, Matrix44f()), nullptr);
  }

  // Lambert of the albedo lit by the lights alone.
  Entities::MaterialEffect* DirectOnly(const Vector3f& albedo) {
    return scene.AddMaterial(scene.Lambert(albedo), {{"m_iMaxGIRays", 0}});
  }

  Render::ImportanceSamplerSphere sampler;  // outlives the scene's integrator
  SceneBuilder scene;
};

struct FurnaceCase {
  const char* name;
  bool hemisphere;
  Vector3f albedo;
  Vector3f tint;
};

const FurnaceCase kFurnaceCases[] = {
    {"WhiteSphereOfSky", false, Vector3f(1, 1, 1), Vector3f(1, 1, 1)},
    {"WhiteUpperHemisphere", true, Vector3f(1, 1, 1), Vector3f(1, 1, 1)},
    {"TintedGreySphereOfSky", false, Vector3f(0.5f, 0.5f, 0.5f), Vector3f(1.0f, 0.25f, 1.5f)},
};

class DomeFurnaceTest : public DomeLightTest, public ::testing::WithParamInterface<FurnaceCase> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, DomeFurnaceTest, ::testing::ValuesIn(kFurnaceCases), CaseName<FurnaceCase>);

// Seen from above, the unit sphere covers the unit disc; a pixel at distance
// r from its centre sees the normal whose z is sqrt(1 - r^2).
TEST_P(DomeFurnaceTest, SphereShowsAlbedoTimesTheSkyItSees) {
  const FurnaceCase& c = GetParam();
  const TopDownView view{1.6f, 1.2f, kWidth, kHeight};
  ASSERT_TRUE(view.Apply(scene));
  ASSERT_NO_FATAL_FAILURE(AddDome(UniformSky(4, 2, Color3f(1, 1, 1)), c.hemisphere, c.tint));
  ASSERT_NE(scene.AddMesh(MakeSphere(1.0f, 48, 24), DirectOnly(c.albedo)), nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(kPasses));

  // A sample of the whole sphere of sky weighs 4 cos+ (the hemisphere's
  // 2 cos+) around a mean of at most 1: a standard deviation of at most 1.3
  // per sample. The sphere's rings (and the whole sphere) average n samples
  // each, so each lies within 3 x 1.3 / sqrt(n) of its expected share.
  const float bands[] = {0.0f, 0.5f, 0.75f, 0.92f};
  constexpr int kBands = 3;
  Vector3f sum[kBands], expectedSum[kBands];
  int count[kBands] = {};
  const float margin = 1.5f * view.PixelWidth();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Vector3f p = view.Centre(x, y);
      const float r = std::sqrt(p.x * p.x + p.y * p.y);
      const Color4f mean = scene.Mean(x, y);
      if (r > 1.0f + margin) {
        EXPECT_EQ(mean.g, 0.0f) << "beside the sphere: " << x << ", " << y;
      }
      for (int b = 0; b < kBands; ++b) {
        if (r < bands[b] || r >= bands[b + 1]) continue;
        const float share = c.hemisphere ? 0.5f * (1.0f + std::sqrt(1.0f - r * r)) : 1.0f;
        sum[b] += Vector3f(mean.r, mean.g, mean.b);
        expectedSum[b] += Vector3f(c.albedo.x * c.tint.x, c.albedo.y * c.tint.y, c.albedo.z * c.tint.z) * share;
        ++count[b];
      }
    }
  }
  Vector3f all, expectedAll;
  int samples = 0;
  for (int b = 0; b < kBands; ++b) {
    ASSERT_GT(count[b], 40) << "ring " << b;
    const float tolerance = 3.0f * 1.3f / std::sqrt(static_cast<float>(count[b] * kSamples * kPasses));
    EXPECT_NEAR(sum[b].y / expectedSum[b].y, 1.0f, tolerance) << "ring " << b;
    all += sum[b];
    expectedAll += expectedSum[b];
    samples += count[b] * kSamples * kPasses;
  }
  const float tolerance = 3.0f * 1.3f / std::sqrt(static_cast<float>(samples));
  EXPECT_NEAR(all.x / expectedAll.x, 1.0f, tolerance);
  EXPECT_NEAR(all.y / expectedAll.y, 1.0f, tolerance);
  EXPECT_NEAR(all.z / expectedAll.z, 1.0f, tolerance);
}

namespace {

// A sky of 8 x 3 cells over the upper hemisphere, black but for the middle
// row's first cell (heights 1/3 to 2/3 above the horizon, an eighth of the
// way round) of radiance 24: the cell spans 2 pi / 24 of solid angle and
// its cosine integral is pi / 24, so open ground of albedo 1 renders 1.
constexpr int kSkyWidth = 8;
constexpr int kSkyHeight = 3;
constexpr float kCellRadiance = 24.0f;

SkyImage OneBrightCell() {
  SkyImage sky = UniformSky(kSkyWidth, kSkyHeight, Color3f(0, 0, 0));
  sky.cells[kSkyWidth] = Color3f(kCellRadiance, kCellRadiance, kCellRadiance);
  return sky;
}

struct TurnCase {
  const char* name;
  float degrees;  // the sky's turn about the zenith
};

const TurnCase kTurnCases[] = {{"Unturned", 0.0f}, {"TurnedAQuarter", 90.0f}, {"TurnedPastHalf", 200.0f}};

class DomeShadowTest : public DomeLightTest, public ::testing::WithParamInterface<TurnCase> {};

float Degrees(float radians) { return radians * 180.0f / kPi; }

// The difference of two angles in degrees, in (-180, 180].
float AngleBetween(float a, float b) {
  float d = std::fmod(a - b, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, DomeShadowTest, ::testing::ValuesIn(kTurnCases), CaseName<TurnCase>);

// A ball of radius 0.4 rests on the ground at the origin. The shadow (the
// ground's darkness outside the ball's footprint) lies on the side away from
// the bright cell's direction, which the sampler gives for the cell's centre
// and the sky rotation turns; the ground on the cell's side is lit fully.
TEST_P(DomeShadowTest, ShadowPointsAwayFromTheTurnedCell) {
  const TurnCase& c = GetParam();
  const TopDownView view{2.0f, 1.5f, kWidth, kHeight};
  ASSERT_TRUE(view.Apply(scene));
  ASSERT_NO_FATAL_FAILURE(AddDome(OneBrightCell(), true, Vector3f(1, 1, 1), TurnAboutZenith(c.degrees)));
  Entities::MaterialEffect* matte = DirectOnly(Vector3f(1, 1, 1));
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), matte), nullptr);
  constexpr float kRadius = 0.4f;
  ASSERT_NE(scene.AddMesh(MakeSphere(kRadius, 24, 12), matte, Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, kRadius)),
            nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(kPasses));

  // Whatever the sample, the one bright cell is drawn: the sample (0, 0)
  // lands on its centre.
  const Vector2f centreSample(0.0f, 0.0f);
  Vector3f cell;
  Color3f weight;
  ASSERT_TRUE(sampler.WarpSamples(1, 1, &centreSample, &cell, &weight));
  const float cellDegrees = Degrees(std::atan2(cell.y, cell.x)) + c.degrees;

  Vector3f darkness;
  float lit = 0.0f;
  int litCount = 0;
  const float margin = 1.5f * view.PixelWidth();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Vector3f p = view.Centre(x, y);
      const float r = std::sqrt(p.x * p.x + p.y * p.y);
      if (r < kRadius + margin) continue;
      const float value = scene.Mean(x, y).g;
      if (value < 0.5f) darkness += p * (1.0f - value);
      // Towards the cell, beyond the ball, nothing is in the way.
      if (std::cos((Degrees(std::atan2(p.y, p.x)) - cellDegrees) * kPi / 180.0f) > 0.5f) {
        lit += value;
        ++litCount;
      }
    }
  }
  ASSERT_GT(darkness.x * darkness.x + darkness.y * darkness.y, 1.0f) << "no shadow";
  EXPECT_NEAR(AngleBetween(Degrees(std::atan2(darkness.y, darkness.x)), cellDegrees + 180.0f), 0.0f, 5.0f);
  // One sample weighs 2 h (h the height of its direction, 1/3 to 2/3): a
  // deviation below 0.2 per sample.
  ASSERT_GT(litCount, 50);
  EXPECT_NEAR(lit / static_cast<float>(litCount), 1.0f,
              3.0f * 0.2f / std::sqrt(static_cast<float>(litCount * kSamples * kPasses)));
}
