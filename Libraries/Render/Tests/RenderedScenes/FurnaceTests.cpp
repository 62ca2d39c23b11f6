// White furnace: a Lambertian sphere of albedo rho in an environment of
// constant radiance 1, lit only through indirect diffuse rays (the local GI
// colour off, GI depth 8), renders rho where it covers the picture and 1
// around it; with rho = 1 it vanishes. Both differential modes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <quarvel/quarvel_test.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

struct FurnaceCase {
  const char* name;
  float albedo;
  bool differentials;
};

const FurnaceCase kFurnaceCases[] = {
    {"WhiteWithDifferentials", 1.0f, true},
    {"WhiteWithoutDifferentials", 1.0f, false},
    {"GreyWithDifferentials", 0.5f, true},
    {"GreyWithoutDifferentials", 0.5f, false},
};

class FurnaceTest : public ::testing::TestWithParam<FurnaceCase> {};

std::string FurnaceName(const ::testing::TestParamInfo<FurnaceCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, FurnaceTest, ::testing::ValuesIn(kFurnaceCases), FurnaceName);

TEST_P(FurnaceTest, SphereRendersItsAlbedoInAUniformEnvironment) {
  const FurnaceCase& c = GetParam();
  QuarvelTestReset();
  SceneBuilder scene;
  SceneBuilder::Options options;
  options.differentials = c.differentials;
  ASSERT_TRUE(scene.Init(options));
  // Seen from above, the unit sphere covers the disc of radius 1.
  const TopDownView view{1.6f, 1.2f, 32, 24};
  ASSERT_TRUE(view.Apply(scene));
  ASSERT_TRUE(scene.SetEnvironmentColor(Vector3f(1.0f, 1.0f, 1.0f)));
  Entities::MaterialEffect* matte =
      scene.AddMaterial(scene.Lambert(Vector3f(c.albedo, c.albedo, c.albedo)), {{"m_iMaxRayDepthGI", 8}});
  ASSERT_NE(scene.AddMesh(MakeSphere(1.0f, 48, 24), matte), nullptr);
  ASSERT_TRUE(scene.Open(view.width, view.height));
  ASSERT_TRUE(scene.RenderPasses(4));

  const float margin = 1.5f * view.PixelWidth();
  int covered = 0;
  int around = 0;
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      const Vector3f p = view.Centre(x, y);
      const float r = std::sqrt(p.x * p.x + p.y * p.y);
      const Color4f mean = scene.Mean(x, y);
      if (r < 1.0f - margin) {
        ++covered;
        EXPECT_NEAR(mean.r, c.albedo, 0.02f) << "on the sphere: " << x << ", " << y;
        EXPECT_NEAR(mean.b, c.albedo, 0.02f) << "on the sphere: " << x << ", " << y;
      } else if (r > 1.0f + margin) {
        ++around;
        EXPECT_NEAR(mean.g, 1.0f, 1e-5f) << "beside the sphere: " << x << ", " << y;
      }
    }
  }
  EXPECT_GT(covered, 200);
  EXPECT_GT(around, 150);
}
