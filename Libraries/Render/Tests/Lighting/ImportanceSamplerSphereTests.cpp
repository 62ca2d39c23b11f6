#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <Orvex/IAssertHandler.h>

#include "Orvex/Render/ImportanceSamplerSphere.h"

using namespace Orvex;
using namespace Orvex::Render;

namespace {

constexpr float kPi = 3.14159265f;

// A grid of samples covering the square [-1, 1]² evenly.
std::vector<Vector2f> GridSamples(int n) {
  std::vector<Vector2f> s;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      s.emplace_back(-1.0f + (2.0f * j + 1.0f) / n, -1.0f + (2.0f * i + 1.0f) / n);
  return s;
}

class ImportanceSamplerSphereTest : public ::testing::Test {
 protected:
  void SetUp() override { SetActiveAssertHandler(0, nullptr); }
  ImportanceSamplerSphere sampler;
};

}  // namespace

TEST_F(ImportanceSamplerSphereTest, LookupGridIsCopiedOrAveragedAndEmptyRowsRepeatTheRowAbove) {
  const std::vector<Color3f> image = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  ASSERT_TRUE(sampler.Init(2, 2, image.data(), false, 2, 2, ImportanceSamplerSphere::kEqualHeight));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sampler.GetLookupImage()[i], image[i]);

  // Four rows of two pixels onto one column of two rows: rows 0-1 and 2-3 averaged.
  ASSERT_TRUE(sampler.Init(2, 4, std::vector<Color3f>{{1, 1, 1}, {3, 3, 3}, {5, 5, 5}, {7, 7, 7},
                                                     {2, 2, 2}, {2, 2, 2}, {0, 0, 0}, {4, 4, 4}}
                                     .data(),
                           false, 1, 2, ImportanceSamplerSphere::kEqualHeight));
  EXPECT_EQ(sampler.GetLookupImage()[0], Color3f(4, 4, 4));
  EXPECT_EQ(sampler.GetLookupImage()[1], Color3f(2, 2, 2));

  // Rows equally spaced in angle: rows 0 and 1 of the image fall into lookup
  // row 0, none into row 1, which repeats the row above.
  const std::vector<Color3f> latLong = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  ASSERT_TRUE(sampler.Init(1, 4, latLong.data(), false, 1, 4, ImportanceSamplerSphere::kEqualAngle));
  const std::vector<Color3f> expected = {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, 1}, {1, 1, 1}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sampler.GetLookupImage()[i], expected[i]) << i;
}

TEST_F(ImportanceSamplerSphereTest, OnlyBrightCellIsSampledWithItsOwnColour) {
  const std::vector<Color3f> image = {{0.2f, 0.4f, 0.6f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  ASSERT_TRUE(sampler.Init(2, 2, image.data(), false, 2, 2, ImportanceSamplerSphere::kEqualHeight));
  sampler.SetCoordinateSystem(ImportanceSamplerSphere::kZUp);
  const std::vector<Vector2f> samples = GridSamples(8);
  const int n = static_cast<int>(samples.size());
  std::vector<Vector3f> dirs(samples.size());
  std::vector<Color3f> colours(samples.size());
  ASSERT_TRUE(sampler.WarpSamples(4, n / 4, samples.data(), dirs.data(), colours.data()));
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(dirs[i].z, 0.0f);
    EXPECT_LE(dirs[i].z, 1.0f);
    EXPECT_NEAR(dirs[i].Length(), 1.0f, 1e-5f);
    float phi = std::atan2(dirs[i].x, -dirs[i].y);
    if (phi < 0) phi += 2 * kPi;
    EXPECT_GE(phi, kPi - 1e-4f);
    EXPECT_NEAR(colours[i].r, 0.2f, 1e-6f);
    EXPECT_NEAR(colours[i].g, 0.4f, 1e-6f);
    EXPECT_NEAR(colours[i].b, 0.6f, 1e-6f);
  }
}

// Samples on the edge of the square (u or v of 1) reach the end of a
// distribution whose last cells have no weight: they must land in the last
// cell with weight, not divide by the zero width of a black one.
TEST_F(ImportanceSamplerSphereTest, EdgeSamplesSkipTrailingBlackCells) {
  struct Case {
    const char* name;
    int width, height;
    int brightCell;  // the only non-black cell of the grid
  };
  const Case cases[] = {
      {"first cell of two rows", 2, 2, 0},
      {"second column of four", 4, 2, 1},
      {"middle of three rows", 3, 3, 4},
  };
  const std::vector<Vector2f> samples = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Color3f> image(static_cast<size_t>(c.width * c.height), Color3f(0, 0, 0));
    const Color3f bright(0.2f, 0.4f, 0.6f);
    image[static_cast<size_t>(c.brightCell)] = bright;
    ASSERT_TRUE(sampler.Init(c.width, c.height, image.data(), false, c.width, c.height,
                             ImportanceSamplerSphere::kEqualHeight));
    sampler.SetCoordinateSystem(ImportanceSamplerSphere::kZUp);
    std::vector<Vector3f> dirs(samples.size());
    std::vector<Color3f> colours(samples.size());
    ASSERT_TRUE(sampler.WarpSamples(1, static_cast<int>(samples.size()), samples.data(), dirs.data(), colours.data()));
    // The density of the one bright cell is the cell count, so the colour is
    // the cell's own times 4 / count.
    const float scale = 4.0f / static_cast<float>(c.width * c.height);
    for (size_t i = 0; i < samples.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(std::isfinite(dirs[i].x) && std::isfinite(dirs[i].y) && std::isfinite(dirs[i].z));
      EXPECT_NEAR(dirs[i].Length(), 1.0f, 1e-5f);
      EXPECT_NEAR(colours[i].r, bright.r * scale, 1e-5f);
      EXPECT_NEAR(colours[i].b, bright.b * scale, 1e-5f);
    }
  }
}

TEST_F(ImportanceSamplerSphereTest, CoordinateSystemPutsTheZenithOnTheChosenAxis) {
  const std::vector<Color3f> image(16, Color3f(1, 1, 1));
  ASSERT_TRUE(sampler.Init(4, 4, image.data(), false, 4, 4, ImportanceSamplerSphere::kEqualHeight));
  const Vector2f top(0.3f, -0.999f);
  Vector3f dir;
  Color3f colour;
  sampler.SetCoordinateSystem(ImportanceSamplerSphere::kZUp);
  ASSERT_TRUE(sampler.WarpSamples(1, 1, &top, &dir, &colour));
  EXPECT_GT(dir.z, 0.99f);
  // A uniform sphere has density 1 everywhere: colour = radiance × 4.
  EXPECT_NEAR(colour.r, 4.0f, 1e-4f);
  sampler.SetCoordinateSystem(ImportanceSamplerSphere::kYUp);
  ASSERT_TRUE(sampler.WarpSamples(1, 1, &top, &dir, &colour));
  EXPECT_GT(dir.y, 0.99f);
}

TEST_F(ImportanceSamplerSphereTest, RefusesOversizedGridMissingTablesAndNullArrays) {
  const std::vector<Color3f> image(4, Color3f(1, 1, 1));
  ASSERT_TRUE(sampler.Init(2, 2, image.data(), true, 2, 2, ImportanceSamplerSphere::kEqualHeight));
  EXPECT_FALSE(sampler.Init(2, 2, image.data(), true, 3, 2, ImportanceSamplerSphere::kEqualHeight));
  EXPECT_EQ(sampler.GetLookupImage(), nullptr);
  Vector2f s;
  Vector3f d;
  Color3f c;
  EXPECT_FALSE(sampler.WarpSamples(1, 1, &s, &d, &c));
  ASSERT_TRUE(sampler.Init(2, 2, image.data(), true, 2, 2, ImportanceSamplerSphere::kEqualHeight));
  EXPECT_FALSE(sampler.WarpSamples(1, 1, nullptr, &d, &c));
  EXPECT_TRUE(sampler.WarpSamples(0, 5, &s, &d, &c));
  ASSERT_TRUE(sampler.Shutdown());
  EXPECT_FALSE(sampler.WarpSamples(1, 1, &s, &d, &c));
}

TEST_F(ImportanceSamplerSphereTest, BlackImageSamplesUniformlyWithoutNaN) {
  const std::vector<Color3f> image(16, Color3f(0, 0, 0));
  ASSERT_TRUE(sampler.Init(4, 4, image.data(), true, 4, 4, ImportanceSamplerSphere::kEqualHeight));
  sampler.SetCoordinateSystem(ImportanceSamplerSphere::kZUp);
  const std::vector<Vector2f> samples = {{-1.0f, -1.0f}, {0.0f, 0.0f}, {0.9f, 0.9f}};
  std::vector<Vector3f> dirs(3);
  std::vector<Color3f> colours(3);
  ASSERT_TRUE(sampler.WarpSamples(1, 3, samples.data(), dirs.data(), colours.data()));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(std::isnan(dirs[i].z));
    EXPECT_GE(dirs[i].z, 0.0f);
    EXPECT_EQ(colours[i], Color3f(0, 0, 0));
  }
  // Uniform on the hemisphere: the middle sample lies at height 0.5.
  EXPECT_NEAR(dirs[1].z, 0.5f, 1e-5f);
}
