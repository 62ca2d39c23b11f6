// The display materials' shading on rendered pictures, set through the
// display-mode manager:
// - ambient occlusion of a floor seen from between it and a wide ceiling at
//   height h: 1 without the ceiling, none under it, 1 again when the
//   occlusion radius R stays below h and (h / R)^2 (the cosine-weighted
//   share of directions that reach R first) when it exceeds it;
// - the Gooch tint of a lone unit sphere: mix(colour 2, colour 1,
//   (1 + N . alignment) / 2) at every normal N, nothing occluding it;
// - simple lighting of a sphere on a floor: ambient x diffuse + light x
//   diffuse x max(N . L, 0), where the sphere's shadow falls on the floor
//   only (1 - shadow intensity) of the direct part.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/Entities/IEntityIterator.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Render/IMgrDisplayModes.h>

#include "CaseName.h"
#include "InstanceList.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr int kPasses = 4;
constexpr int kRays = 4;  // occlusion rays per shade

class DisplayShadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    matte = scene.AddMaterial(scene.Lambert(Vector3f(0.5f, 0.5f, 0.5f)), {{"m_iMaxGIRays", 0}});
    ASSERT_NE(matte, nullptr);
  }
  void TearDown() override { scene.Manager().ShutdownDisplayModes(); }

  void Add(const TriangleMesh& mesh, const Matrix34f& placement = Matrix34f()) {
    Entities::PrimitiveInstance* instance = scene.AddMesh(mesh, matte, placement);
    ASSERT_NE(instance, nullptr);
    instances.instances.push_back(instance);
  }
  // Opens the session and the display modes; set the mode's values, then
  // Show.
  IMgrDisplayModes* Modes() {
    if (!scene.Open(kWidth, kHeight) || !scene.Manager().InitDisplayModes(&instances)) return nullptr;
    return scene.Manager().GetMgrDisplayModes();
  }
  bool Show(IMgrDisplayModes* modes, IMgrDisplayModes::DisplayMode mode) {
    modes->NotifyShadersChanged(false);
    return modes->SetDisplayMode(mode, false) && scene.RenderPasses(kPasses);
  }

  SceneBuilder scene;
  Entities::MaterialEffect* matte = nullptr;
  InstanceList instances;
};

struct OcclusionCase {
  const char* name;
  bool ceiling;  // a wide plane at height 1 above the floor
  float radius;  // the occlusion rays' length; 0 for unlimited
};

const OcclusionCase kOcclusionCases[] = {
    {"OpenFloor", false, 0.0f},
    {"UnderACeiling", true, 0.0f},
    {"UnderACeilingBeyondTheRadius", true, 0.8f},
    {"UnderACeilingWithinTheRadius", true, 1.5f},
};

class OcclusionTest : public DisplayShadingTest, public ::testing::WithParamInterface<OcclusionCase> {};

float ExpectedOcclusion(const OcclusionCase& c) {
  constexpr float kHeightOfCeiling = 1.0f;
  if (!c.ceiling) return 1.0f;
  if (c.radius <= 0.0f) return 0.0f;
  if (c.radius <= kHeightOfCeiling) return 1.0f;
  return (kHeightOfCeiling / c.radius) * (kHeightOfCeiling / c.radius);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, OcclusionTest, ::testing::ValuesIn(kOcclusionCases), CaseName<OcclusionCase>);

// The camera looks down from halfway up; the ceiling (40 wide either way)
// lets through at most 1 / (1 + 40^2) of the cosine-weighted directions.
TEST_P(OcclusionTest, FloorShowsTheShareOfDirectionsThatReachNothing) {
  const OcclusionCase& c = GetParam();
  const TopDownView view{1.0f, 0.75f, kWidth, kHeight};
  ASSERT_TRUE(view.Apply(scene, 0.5f));
  ASSERT_NO_FATAL_FAILURE(Add(MakePlane(40.0f)));
  if (c.ceiling) {
    ASSERT_NO_FATAL_FAILURE(Add(MakePlane(40.0f), Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1.0f)));
  }
  IMgrDisplayModes* modes = Modes();
  ASSERT_NE(modes, nullptr);
  ASSERT_TRUE(modes->SetAOMaxRays(kRays));
  ASSERT_TRUE(modes->SetAOLimitRadius(c.radius > 0.0f));
  if (c.radius > 0.0f) {
    ASSERT_TRUE(modes->SetAOMaxRadius(c.radius));
  }
  ASSERT_TRUE(Show(modes, IMgrDisplayModes::kDisplayMode_AO));

  // Each ray reaches nothing or not: the picture's mean over its n rays lies
  // within 3 x 0.5 / sqrt(n) of the share, plus the ceiling's leak.
  const float expected = ExpectedOcclusion(c);
  double sum = 0.0;
  for (const Color4f& pixel : scene.MeanImage()) sum += pixel.g;
  const double rays = static_cast<double>(kWidth) * kHeight * kPasses * kRays;
  EXPECT_NEAR(sum / (kWidth * kHeight), expected, 1.5 / std::sqrt(rays) + 1e-3);
  // Without a ceiling, or with a radius short of it, no ray is occluded.
  if (expected == 1.0f) {
    for (const Color4f& pixel : scene.MeanImage()) ASSERT_NEAR(pixel.g, 1.0f, 1e-5f);
  }
}

namespace {

// Seen from above, a pixel of the unit sphere at (x, y) sees the normal
// (x, y, sqrt(1 - x^2 - y^2)); the rim's pixels are left out.
bool OnTheSphere(const TopDownView& view, int x, int y, Vector3f& normal) {
  const Vector3f p = view.Centre(x, y);
  const float r2 = p.x * p.x + p.y * p.y;
  const float inner = 1.0f - 1.5f * view.PixelWidth();
  if (r2 >= inner * inner) return false;
  normal = Vector3f(p.x, p.y, std::sqrt(1.0f - r2));
  return true;
}

}  // namespace

// The occlusion rays of a lone convex sphere escape (but for the few that
// leave a flat facet below its smooth normal), so each pixel shows the tint
// of its normal, which varies linearly across the pixel.
TEST_F(DisplayShadingTest, GoochTintFollowsTheNormalAgainstTheAlignment) {
  const TopDownView view{1.6f, 1.2f, kWidth, kHeight};
  ASSERT_TRUE(view.Apply(scene));
  ASSERT_NO_FATAL_FAILURE(Add(MakeSphere(1.0f, 48, 24)));
  IMgrDisplayModes* modes = Modes();
  ASSERT_NE(modes, nullptr);
  const Vector3f color1(1.0f, 0.8f, 0.1f);
  const Vector3f color2(0.1f, 0.2f, 0.7f);
  const Vector3f alignment = Normalized(Vector3f(1.0f, -1.0f, 0.5f));
  ASSERT_TRUE(modes->SetAOMaxRays(kRays));
  ASSERT_TRUE(modes->SetAOColors(Color3f(color1.x, color1.y, color1.z), Color3f(color2.x, color2.y, color2.z),
                                 alignment * 3.0f));
  ASSERT_TRUE(Show(modes, IMgrDisplayModes::kDisplayMode_AOGooch));
  int covered = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Vector3f n;
      if (!OnTheSphere(view, x, y, n)) continue;
      ++covered;
      const float t = 0.5f * (1.0f + DotProd(n, alignment));
      const Vector3f expected = color2 + (color1 - color2) * t;
      const Color4f mean = scene.Mean(x, y);
      EXPECT_NEAR(mean.r, expected.x, 0.03f) << x << ", " << y;
      EXPECT_NEAR(mean.g, expected.y, 0.03f) << x << ", " << y;
      EXPECT_NEAR(mean.b, expected.z, 0.03f) << x << ", " << y;
    }
  }
  EXPECT_GT(covered, 200);
}

// The light falls at 45 degrees from +x onto the unit sphere resting on the
// floor: the shadow is the floor left of the sphere whose way to the light
// passes the sphere's centre closer than 1; the sphere is lit by its normal.
// No highlight, no reflection.
TEST_F(DisplayShadingTest, SimpleLightingIsAmbientPlusDiffuseWithTheShadowTakingItsShare) {
  const TopDownView view{2.4f, 1.8f, kWidth, kHeight};
  ASSERT_TRUE(view.Apply(scene));
  ASSERT_NO_FATAL_FAILURE(Add(MakePlane(10.0f)));
  ASSERT_NO_FATAL_FAILURE(Add(MakeSphere(1.0f, 48, 24), Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1.0f)));
  IMgrDisplayModes* modes = Modes();
  ASSERT_NE(modes, nullptr);
  const Vector3f toLight = Normalized(Vector3f(1.0f, 0.0f, 1.0f));
  const Vector3f light(1.0f, 0.9f, 0.6f);
  const Vector3f ambient(0.1f, 0.2f, 0.3f);
  const Vector3f diffuse(0.7f, 0.5f, 0.3f);
  constexpr float kIntensity = 0.75f;
  ASSERT_TRUE(modes->SetSLLightDirection(toLight * 2.0f));
  ASSERT_TRUE(modes->SetSLLightColor(Color3f(light.x, light.y, light.z)));
  ASSERT_TRUE(modes->SetSLAmbientColor(Color3f(ambient.x, ambient.y, ambient.z)));
  ASSERT_TRUE(modes->SetSLDiffuseColor(Color3f(diffuse.x, diffuse.y, diffuse.z)));
  ASSERT_TRUE(modes->SetSLShadowOn(true));
  ASSERT_TRUE(modes->SetSLShadowIntens(kIntensity));
  ASSERT_TRUE(modes->SetSLSpecularOn(false));
  ASSERT_TRUE(modes->SetSLReflectOn(false));
  ASSERT_TRUE(Show(modes, IMgrDisplayModes::kDisplayMode_SimpleLighting));

  // The sphere's normals are interpolated across facets of 7.5 degrees: a
  // few per cent of slack there; the floor is flat.
  auto expect = [&](int x, int y, float cosine, float kept, float tolerance, const char* where) {
    const Color4f mean = scene.Mean(x, y);
    const Vector3f expected(diffuse.x * (ambient.x + kept * light.x * cosine),
                            diffuse.y * (ambient.y + kept * light.y * cosine),
                            diffuse.z * (ambient.z + kept * light.z * cosine));
    EXPECT_NEAR(mean.r, expected.x, tolerance) << where << ": " << x << ", " << y;
    EXPECT_NEAR(mean.g, expected.y, tolerance) << where << ": " << x << ", " << y;
    EXPECT_NEAR(mean.b, expected.z, tolerance) << where << ": " << x << ", " << y;
  };
  int sphere = 0;
  int shadowed = 0;
  int lit = 0;
  const float margin = 1.5f * view.PixelWidth();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Vector3f p = view.Centre(x, y);
      const float r = std::sqrt(p.x * p.x + p.y * p.y);
      if (r < 1.0f - margin) {
        // Away from the terminator's facets, the cosine averaged over the
        // pixel's footprint (it bends across the pixel).
        const Vector3f n(p.x, p.y, std::sqrt(1.0f - r * r));
        const float cosine = DotProd(n, toLight);
        if (cosine > 0.1f || cosine < -0.1f) {
          float mean = 0.0f;
          for (int k = 0; k < 16; ++k) {
            const float sx = p.x + ((k % 4) - 1.5f) / 4.0f * view.PixelWidth();
            const float sy = p.y + ((k / 4) - 1.5f) / 4.0f * view.PixelHeight();
            const Vector3f m(sx, sy, std::sqrt(std::max(0.0f, 1.0f - sx * sx - sy * sy)));
            mean += std::max(DotProd(m, toLight), 0.0f) / 16.0f;
          }
          expect(x, y, mean, 1.0f, 0.03f, "sphere");
          ++sphere;
        }
        continue;
      }
      if (r < 1.0f + margin) continue;
      // The shadow's outline on the floor: points whose way to the light
      // passes the sphere's centre (0, 0, 1) closer than 1.
      const Vector3f toCentre = Vector3f(0, 0, 1.0f) - p;
      const float along = DotProd(toCentre, toLight);
      const float miss = std::sqrt(std::max(0.0f, DotProd(toCentre, toCentre) - along * along));
      const float cosine = toLight.z;
      if (along > 0.0f && miss < 1.0f - margin) {
        expect(x, y, cosine, 1.0f - kIntensity, 0.01f, "shadow");
        ++shadowed;
      } else if (along <= 0.0f || miss > 1.0f + margin) {
        expect(x, y, cosine, 1.0f, 0.01f, "floor");
        ++lit;
      }
    }
  }
  EXPECT_GT(sphere, 60);
  EXPECT_GT(shadowed, 20);
  EXPECT_GT(lit, 100);
}
