// A 3-D checker on a lit plane, reaching the plane's Lambert colour through
// the texture adjustment as every host texture does: seen from above under a
// light of irradiance pi straight down, each check shows its colour, the two
// colours alternate along every row and column of checks, and the
// adjustment's settings (invert, grey scale, multiplier) change both colours
// as they change a colour. A 2-D checker over the screen-position
// generator lies in the picture's own squares on a slanted plane.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <quarvel/quarvel_test.h>

#include "CaseName.h"
#include "ProceduralTextures.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr float kPi = 3.14159265358979f;
const TopDownView kView{2.0f, 1.5f, 64, 48};
const Vector3f kOne(0.8f, 0.3f, 0.1f), kTwo(0.1f, 0.4f, 0.7f);

// The plane covers x and y in [-2, 2]; its coordinates run 0 to 1 over it
// and the checker reads them twice as large, so checks of half a unit of
// the checker are world squares of side 1 with corners on whole numbers.
constexpr float kPlaneHalf = 2.0f;
constexpr float kScale = 2.0f;

// Colour one on checks whose whole-number corners sum to an even number.
Vector3f CheckColour(int cellX, int cellY) {
  return ((cellX + cellY) % 2 + 2) % 2 == 0 ? kOne : kTwo;
}

struct AdjustmentCase {
  std::string name;
  ShaderInputs settings;
  Vector3f (*adjust)(const Vector3f&);
};

float Luminance(const Vector3f& c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

const AdjustmentCase kCases[] = {
    {"Unchanged", {}, [](const Vector3f& c) { return c; }},
    {"Inverted", {{"m_iInvert", 1}}, [](const Vector3f& c) { return Vector3f(1 - c.x, 1 - c.y, 1 - c.z); }},
    {"GreyScale", {{"m_iGrayScale", 1}}, [](const Vector3f& c) { return Vector3f(Luminance(c), Luminance(c), Luminance(c)); }},
    {"Halved", {{"m_fMultiplier", 0.5f}}, [](const Vector3f& c) { return c * 0.5f; }},
};

class CheckerPicture : public ::testing::TestWithParam<AdjustmentCase> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, CheckerPicture, ::testing::ValuesIn(kCases), CaseName<AdjustmentCase>);

TEST_P(CheckerPicture, ChecksAlternateTheirAdjustedColours) {
  const AdjustmentCase& c = GetParam();
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  ASSERT_TRUE(kView.Apply(scene));
  Effects::IShader* checker = TwoColours(scene, "TextureMpx3DChecker", MeshCoordinates(scene, kScale), kOne, kTwo,
                                         {{"m_iRemapToTileSize", 0}});
  ASSERT_NE(checker, nullptr);
  Effects::IShader* adjusted = Adjusted(scene, checker, c.settings);
  ASSERT_NE(adjusted, nullptr);
  ASSERT_NE(scene.AddMesh(MakePlane(kPlaneHalf), scene.AddMaterial(scene.Lambert(adjusted), {{"m_iMaxGIRays", 0}})),
            nullptr);
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", Vector3f(kPi, kPi, kPi)}}),
                           LightFrame(Vector3f(0, 0, 5), Vector3f(0, 0, -1))),
            nullptr);
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(1));

  // Every pixel well inside one check shows that check's adjusted colour;
  // most of the picture lies well inside a check.
  int checked = 0;
  for (int cellY = -2; cellY < 2; ++cellY)
    for (int cellX = -2; cellX < 2; ++cellX) {
      const Vector3f expected = c.adjust(CheckColour(cellX, cellY));
      const float x0 = static_cast<float>(cellX), y0 = static_cast<float>(cellY);
      for (int y = 0; y < kView.height; ++y)
        for (int x = 0; x < kView.width; ++x) {
          if (!kView.Inside(x, y, x0, x0 + 1, y0, y0 + 1)) continue;
          const Color4f mean = scene.Mean(x, y);
          ASSERT_NEAR(mean.r, expected.x, 1e-4f) << "check " << cellX << ", " << cellY << " pixel " << x << ", " << y;
          ASSERT_NEAR(mean.g, expected.y, 1e-4f) << "check " << cellX << ", " << cellY << " pixel " << x << ", " << y;
          ASSERT_NEAR(mean.b, expected.z, 1e-4f) << "check " << cellX << ", " << cellY << " pixel " << x << ", " << y;
          ++checked;
        }
    }
  EXPECT_GT(checked, kView.width * kView.height / 2);

  // Along a row through the middle of a row of checks, the colour nearer
  // to each pixel changes at every whole x and nowhere else: four runs, of
  // the two colours in turn.
  const Vector3f one = c.adjust(kOne), two = c.adjust(kTwo);
  auto distance = [](const Color4f& m, const Vector3f& v) {
    return std::fabs(m.r - v.x) + std::fabs(m.g - v.y) + std::fabs(m.b - v.z);
  };
  const int row = kView.height / 2 - 4;
  int runs = 0;
  bool previous = false;
  for (int x = 0; x < kView.width; ++x) {
    const Color4f mean = scene.Mean(x, row);
    const bool nearerOne = distance(mean, one) < distance(mean, two);
    if (x == 0 || nearerOne != previous) ++runs;
    previous = nearerOne;
  }
  EXPECT_EQ(runs, 4);
}

// The screen-position generator: a 2-D checker read at the camera sample's
// place in the picture (u to the right, v up, 0 to 1 over the picture)
// lies in the picture's own squares whatever surface shows it, here a
// glowing plane seen slanted through the perspective lens.
TEST(ScreenCheckerPicture, ChecksFollowThePictureNotTheSurface) {
  constexpr int kWidth = 64, kHeight = 48;
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  scene.LookAt(Vector3f(0, -3, 3), Vector3f(0, 0, 0), Vector3f(0, 0, 1));
  Effects::IShader* checker = TwoColours(scene, "TextureMpx2DChecker", Generator(scene, "CoordGenMpxScreen", kScale),
                                         kOne, kTwo, {{"m_iRemapToTileSize", 0}});
  ASSERT_NE(checker, nullptr);
  ASSERT_NE(scene.AddMesh(MakePlane(100.0f), scene.AddMaterial(scene.Glow(checker), {{"m_iMaxGIRays", 0}})), nullptr);
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(1));
  // Checks of a quarter of the picture: 16 x 12 pixels, the top left one
  // in colour two (u in [0, 0.25), v in [0.75, 1]: 0 + 3 is odd).
  const int checkWidth = kWidth / 4, checkHeight = kHeight / 4;
  int checked = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Pixels at a check's edge may sample its neighbour.
      if (x % checkWidth == 0 || x % checkWidth == checkWidth - 1 || y % checkHeight == 0 ||
          y % checkHeight == checkHeight - 1)
        continue;
      const Vector3f expected = CheckColour(x / checkWidth, 3 - y / checkHeight);
      const Color4f mean = scene.Mean(x, y);
      ASSERT_NEAR(mean.r, expected.x, 1e-5f) << "pixel " << x << ", " << y;
      ASSERT_NEAR(mean.g, expected.y, 1e-5f) << "pixel " << x << ", " << y;
      ASSERT_NEAR(mean.b, expected.z, 1e-5f) << "pixel " << x << ", " << y;
      ++checked;
    }
  EXPECT_GT(checked, kWidth * kHeight / 2);
}
