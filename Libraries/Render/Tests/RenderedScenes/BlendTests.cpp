// Colours that reach the picture through textures and blends, on a glowing
// square seen from above in a black environment (no lights, no GI): a
// gradient's three stops from top to bottom, and a surface blend of two
// glowing children at mix 0, 1/2 and 1.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <quarvel/quarvel_test.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

// The view covers the square of half size 1 exactly: u = (x + 1) / 2 and
// v = (y + 1) / 2 of its mesh coordinates.
const TopDownView kView{1.0f, 0.75f, 32, 24};

class GlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(kView.Apply(scene));
  }
  void RenderSquare(Effects::IShader* surface) {
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(scene.AddMesh(MakePlane(1.0f), scene.AddMaterial(surface, {{"m_iMaxGIRays", 0}})), nullptr);
    ASSERT_TRUE(scene.Open(kView.width, kView.height));
    ASSERT_TRUE(scene.RenderPasses(4));
  }
  SceneBuilder scene;
};

const Vector3f kTop(1.0f, 0.0f, 0.0f);
const Vector3f kMiddle(0.0f, 1.0f, 0.0f);
const Vector3f kBottom(0.0f, 0.25f, 1.0f);

}  // namespace

// Element 0 at v = 1, 1 at v = 1/2, 2 at v = 0, linear between: a row of
// pixels whose samples stay on one side of v = 1/2 shows on average the
// value at its centre line (the rows' samples spread evenly over them).
TEST_F(GlowTest, GradientRunsThroughItsThreeStopsFromTopToBottom) {
  Effects::IShader* gradient = scene.Make("TextureGradient");
  ASSERT_NE(gradient, nullptr);
  ASSERT_TRUE(scene.SetElements(gradient, "m_aTextures", {scene.Color(kTop), scene.Color(kMiddle), scene.Color(kBottom)}));
  ASSERT_NO_FATAL_FAILURE(RenderSquare(scene.Glow(gradient)));
  // A colour channel changes by at most 2 per unit of v: a tenth of a pixel.
  const float tolerance = 2.0f * (kView.PixelHeight() / 2.0f) / 10.0f;
  int rows = 0;
  for (int y = 0; y < kView.height; ++y) {
    const float v = (kView.Centre(0, y).y + 1.0f) / 2.0f;
    if (std::abs(v - 0.5f) < kView.PixelHeight()) continue;
    const Vector3f expected = v > 0.5f ? kMiddle + (kTop - kMiddle) * ((v - 0.5f) * 2.0f)
                                       : kBottom + (kMiddle - kBottom) * (v * 2.0f);
    Vector3f row;
    for (int x = 0; x < kView.width; ++x) {
      const Color4f mean = scene.Mean(x, y);
      row += Vector3f(mean.r, mean.g, mean.b) / static_cast<float>(kView.width);
    }
    EXPECT_NEAR(row.x, expected.x, tolerance) << "row " << y;
    EXPECT_NEAR(row.y, expected.y, tolerance) << "row " << y;
    EXPECT_NEAR(row.z, expected.z, tolerance) << "row " << y;
    ++rows;
  }
  EXPECT_GE(rows, 16);
}

namespace {

class SurfaceBlendTest : public GlowTest, public ::testing::WithParamInterface<float> {};

std::string MixName(const ::testing::TestParamInfo<float>& info) {
  return "Mix" + std::to_string(static_cast<int>(info.param * 100.0f));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, SurfaceBlendTest, ::testing::Values(0.0f, 0.5f, 1.0f), MixName);

TEST_P(SurfaceBlendTest, BlendShowsChildrenMixedByTheMixTexturesRed) {
  const float mix = GetParam();
  Effects::IShader* blend = scene.Make("SurfaceBlend", {{"m_rMixTexture", scene.Color(Vector3f(mix, 0.0f, 1.0f))}});
  ASSERT_NE(blend, nullptr);
  ASSERT_TRUE(scene.SetElements(blend, "m_aSurfaces", {scene.Glow(scene.Color(kTop)), scene.Glow(scene.Color(kBottom))}));
  ASSERT_NO_FATAL_FAILURE(RenderSquare(blend));
  const Vector3f expected = kTop * (1.0f - mix) + kBottom * mix;
  for (int y = 0; y < kView.height; ++y) {
    for (int x = 0; x < kView.width; ++x) {
      const Color4f mean = scene.Mean(x, y);
      ASSERT_NEAR(mean.r, expected.x, 1e-5f) << x << ", " << y;
      ASSERT_NEAR(mean.g, expected.y, 1e-5f) << x << ", " << y;
      ASSERT_NEAR(mean.b, expected.z, 1e-5f) << x << ", " << y;
    }
  }
}
