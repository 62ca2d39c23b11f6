// A checker plane seen from just above it out to the horizon, glowing with
// its checker of black and white. Far from the camera a pixel covers many
// checks, so once the passes have added up every far pixel shows the
// checker's mean grey: the passes sample new places in the pixel, and the
// checker is filtered over the camera ray's footprint, so checks about as
// wide as a pixel do not beat against the pixel grid as stripes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <quarvel/quarvel_test.h>

#include "ProceduralTextures.h"
#include "SceneBuilder.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kWidth = 32, kHeight = 24;
constexpr float kPlaneHalf = 1000.0f;
// Checks of a quarter of a unit: the checker reads the plane's coordinates
// (0 to 1 over it) this many times, and a check is half a unit of it.
constexpr float kScale = kPlaneHalf / 0.25f;
constexpr float kEyeHeight = 1.0f;

}  // namespace

TEST(HorizonChecker, FarChecksConvergeToTheirMean) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  Effects::IShader* checker = TwoColours(scene, "TextureMpx2DChecker", MeshCoordinates(scene, kScale),
                                         Vector3f(1, 1, 1), Vector3f(0, 0, 0), {{"m_iRemapToTileSize", 0}});
  ASSERT_NE(checker, nullptr);
  ASSERT_NE(scene.AddMesh(MakePlane(kPlaneHalf), scene.AddMaterial(scene.Glow(checker), {{"m_iMaxGIRays", 0}})),
            nullptr);
  // Looking level: the horizon is the picture's middle line, the sky above
  // it black.
  scene.LookAt(Vector3f(0, 0, kEyeHeight), Vector3f(0, 100, kEyeHeight), Vector3f(0, 0, 1));
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(64));

  // The far ground: the rows just below the horizon, where a pixel is at
  // least about three checks wide and far deeper. The first row below it
  // is left out, since its pixels may reach above the horizon.
  float sum = 0.0f, sumSquares = 0.0f;
  int count = 0;
  for (int y = kHeight / 2 + 1; y < kHeight / 2 + 4; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float grey = scene.Mean(x, y).g;
      sum += grey;
      sumSquares += grey * grey;
      ++count;
    }
  const float mean = sum / static_cast<float>(count);
  const float spread = std::sqrt(std::max(sumSquares / static_cast<float>(count) - mean * mean, 0.0f));
  EXPECT_NEAR(mean, 0.5f, 0.03f);
  EXPECT_LT(spread, 0.03f);
  // The nearest row still shows its checks: the filter follows the
  // footprint and leaves checks several pixels wide sharp.
  float darkest = 1.0f, brightest = 0.0f;
  for (int x = 0; x < kWidth; ++x) {
    const float grey = scene.Mean(x, kHeight - 1).g;
    darkest = std::min(darkest, grey);
    brightest = std::max(brightest, grey);
  }
  EXPECT_GT(brightest - darkest, 0.8f);
}
