// Soft shadows: a long box on a Lambertian plane, lit at 45 degrees either by
// a disc-shaped "LightPlanarArea" or by a point light whose
// "ShadowAreaPlanar" aims its rays at a disc of the same radius around the
// light. The box's far edge throws a penumbra onto the plane whose profile
// the test integrates itself (the emitter or the shadow's target disc in
// many points, each ray tested against the box); the rendered columns follow
// that profile, so the penumbra widens with the radius the same way for
// both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include "CaseName.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kSamples = 4;  // light or shadow samples per shade
constexpr int kPasses = 8;
const TopDownView kView{1.25f, 0.9375f, kWidth, kHeight};

// The box spans x in [-1.5, -0.5] and y in [-1.5, 1.5] (past the picture's
// top and bottom), height 1; its far top edge (x = -0.5, z = 1) shades the
// plane beyond x = -0.5. The light's centre lies 2 sqrt(2) from that edge,
// up and back at 45 degrees, and shines along (1, 0, -1).
const Vector3f kBoxMin(-1.5f, -1.5f, 0.0f);
const Vector3f kBoxMax(-0.5f, 1.5f, 1.0f);
const Vector3f kLightCentre(-2.5f, 0.0f, 3.0f);
const Vector3f kLightDirection = Normalized(Vector3f(1.0f, 0.0f, -1.0f));

enum class Source { kAreaLight, kPointWithAreaShadow };

struct PenumbraCase {
  const char* name;
  Source source;
  float radius;  // of the emitting disc or of the shadow's target disc
};

const PenumbraCase kPenumbraCases[] = {
    {"SmallDiscLight", Source::kAreaLight, 0.2f},
    {"LargeDiscLight", Source::kAreaLight, 0.6f},
    {"PointWithSmallShadowDisc", Source::kPointWithAreaShadow, 0.2f},
    {"PointWithLargeShadowDisc", Source::kPointWithAreaShadow, 0.6f},
};

// Whether the segment from p to q (both outside the box) passes through it.
bool Blocked(const Vector3f& p, const Vector3f& q) {
  float t0 = 1e-4f;
  float t1 = 1.0f - 1e-4f;
  const float from[3] = {p.x, p.y, p.z};
  const float to[3] = {q.x, q.y, q.z};
  const float lo[3] = {kBoxMin.x, kBoxMin.y, kBoxMin.z};
  const float hi[3] = {kBoxMax.x, kBoxMax.y, kBoxMax.z};
  for (int axis = 0; axis < 3; ++axis) {
    const float d = to[axis] - from[axis];
    if (std::fabs(d) < 1e-9f) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    float a = (lo[axis] - from[axis]) / d;
    float b = (hi[axis] - from[axis]) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// Equal-area points of the disc of the radius around the centre,
// perpendicular to the axis.
std::vector<Vector3f> DiscPoints(const Vector3f& centre, const Vector3f& axis, float radius) {
  const Vector3f helper = std::fabs(axis.z) < 0.9f ? Vector3f(0, 0, 1) : Vector3f(1, 0, 0);
  const Vector3f u = Normalized(CrossProd(helper, axis));
  const Vector3f v = CrossProd(axis, u);
  constexpr int kRings = 12;
  constexpr int kSpokes = 24;
  std::vector<Vector3f> points;
  for (int ring = 0; ring < kRings; ++ring) {
    const float r = radius * std::sqrt((static_cast<float>(ring) + 0.5f) / kRings);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
      const float a = 2.0f * kPi * (static_cast<float>(spoke) + 0.5f * static_cast<float>(ring % 2)) / kSpokes;
      points.push_back(centre + u * (r * std::cos(a)) + v * (r * std::sin(a)));
    }
  }
  return points;
}

// The irradiance at the plane point p: an emitting disc of radiance 1 sums
// cos (emitter) x cos (plane) / d^2 over its area; a point light of
// intensity 1 gives the plane's cosine times the share of the shadow disc's
// points it sees.
float Irradiance(const PenumbraCase& c, const Vector3f& p) {
  if (c.source == Source::kAreaLight) {
    const std::vector<Vector3f> points = DiscPoints(kLightCentre, kLightDirection, c.radius);
    const float area = kPi * c.radius * c.radius / static_cast<float>(points.size());
    float sum = 0.0f;
    for (const Vector3f& q : points) {
      if (Blocked(p, q)) continue;
      const Vector3f toLight = q - p;
      const float d2 = DotProd(toLight, toLight);
      const Vector3f w = toLight / std::sqrt(d2);
      sum += std::max(0.0f, -DotProd(w, kLightDirection)) * std::max(0.0f, w.z) * area / d2;
    }
    return sum;
  }
  const Vector3f toLight = Normalized(kLightCentre - p);
  const std::vector<Vector3f> points = DiscPoints(kLightCentre, toLight, c.radius);
  int seen = 0;
  for (const Vector3f& q : points) seen += Blocked(p, q) ? 0 : 1;
  return toLight.z * static_cast<float>(seen) / static_cast<float>(points.size());
}

class PenumbraTest : public ::testing::TestWithParam<PenumbraCase> {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(kView.Apply(scene));
  }

  void AddSource(const PenumbraCase& c) {
    const Matrix44f frame = LightFrame(kLightCentre, kLightDirection);
    Effects::IShader* light = nullptr;
    if (c.source == Source::kAreaLight) {
      light = scene.Make("LightPlanarArea",
                         {{"m_fWidthHalf", c.radius},
                          {"m_fHeightHalf", c.radius},
                          {"m_rIntegrator", scene.Integrator(Render::IMgrIntegrators::kIntegrator_Disc, kSamples)},
                          {"m_iMaxSamplesPerShade", kSamples},
                          {"m_rShadow", scene.Shadow()}});
    } else {
      Effects::IShader* shadow =
          scene.Shadow("ShadowAreaPlanar",
                             {{"m_fWidthHalf", c.radius},
                              {"m_fHeightHalf", c.radius},
                              {"m_rIntegrator", scene.Integrator(Render::IMgrIntegrators::kIntegrator_Disc, kSamples)},
                              {"m_iMaxSamplesPerShade", kSamples}});
      light = scene.Make("LightPoint", {{"m_rShadow", shadow}});
    }
    ASSERT_NE(light, nullptr);
    ASSERT_NE(scene.AddLight(light, frame), nullptr);
  }

  SceneBuilder scene;
};

// The columns' means over the picture's rows: the rendered ones, and the
// integrated ones over four points across each pixel (the anti-aliasing
// spreads a pixel's samples over its width).
struct Columns {
  std::vector<float> rendered = std::vector<float>(kWidth, 0.0f);
  std::vector<float> expected = std::vector<float>(kWidth, 0.0f);
};

// Columns wholly beyond the box (the plane, not the box's top).
bool BeyondTheBox(int x) { return kView.Centre(x, 0).x - kView.PixelWidth() > kBoxMax.x; }

// How many columns beyond the box lie strictly between 15 % and 85 % of the
// lit plane's value (the rightmost column's).
int PartlyLit(const std::vector<float>& column) {
  int count = 0;
  for (int x = 0; x < kWidth; ++x) {
    if (!BeyondTheBox(x)) continue;
    const float share = column[x] / column[kWidth - 1];
    count += share > 0.15f && share < 0.85f ? 1 : 0;
  }
  return count;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, PenumbraTest, ::testing::ValuesIn(kPenumbraCases), CaseName<PenumbraCase>);

TEST_P(PenumbraTest, PlaneBeyondTheBoxFollowsTheIntegratedPenumbra) {
  const PenumbraCase& c = GetParam();
  Entities::MaterialEffect* matte = scene.AddMaterial(scene.Lambert(Vector3f(1, 1, 1)), {{"m_iMaxGIRays", 0}});
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), matte), nullptr);
  const Vector3f centre = (kBoxMin + kBoxMax) * 0.5f;
  ASSERT_NE(scene.AddMesh(MakeBox((kBoxMax - kBoxMin) * 0.5f), matte,
                          Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, centre.x, centre.y, centre.z)),
            nullptr);
  ASSERT_NO_FATAL_FAILURE(AddSource(c));
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(kPasses));

  Columns columns;
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < kHeight; ++y) {
      columns.rendered[x] += scene.Mean(x, y).g / kHeight;
      for (int k = 0; k < 4; ++k) {
        const Vector3f p = kView.Centre(x, y) + Vector3f((static_cast<float>(k) - 1.5f) / 4.0f * kView.PixelWidth(), 0, 0);
        columns.expected[x] += Irradiance(c, p) / kPi / (4.0f * kHeight);
      }
    }
  }
  // A column averages kHeight x kPasses x kSamples rays that each see the
  // light or not: a standard deviation below half the lit value over their
  // root, so 3 of them bound the column's error.
  const float lit = columns.expected[kWidth - 1];
  const float tolerance = 3.0f * 0.5f * lit / std::sqrt(static_cast<float>(kHeight * kPasses * kSamples));
  // Where the profile steps, the anti-aliasing filter's exact width matters:
  // a share of the step to the neighbouring columns is allowed too.
  for (int x = 0; x + 1 < kWidth; ++x) {
    if (!BeyondTheBox(x)) continue;
    const float step = std::max(std::fabs(columns.expected[x + 1] - columns.expected[x]),
                                std::fabs(columns.expected[x] - columns.expected[x - 1]));
    EXPECT_NEAR(columns.rendered[x], columns.expected[x], tolerance + 0.4f * step) << "column " << x;
  }
  // The penumbra is as wide as the integrated one, within a column.
  EXPECT_NEAR(PartlyLit(columns.rendered), PartlyLit(columns.expected), 1) << "columns partly lit";
}
