// Reflections on a floor in front of a glowing wall, seen at 45 degrees
// (MirrorView.h): a mirror floor shows the wall's 2 x 2 bitmap turned about
// the picture's middle line, texel for texel, while the wall itself shows
// the bitmap's quadrants; a glossy floor blurs the wall's edges the more the
// lower its focus; a decaying mirror ray fades from the wall's colour to the
// decay colour (or, with the flag, the decay texture) linearly with the
// distance and shows only that beyond the ray's maximum distance.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <quarvel/quarvel.h>
#include <quarvel/quarvel_test.h>

#include "MirrorView.h"
#include "SceneBuilder.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

// The index of the interval between the sorted edges that holds all of
// [lo, hi] (0 below the first edge, the edge count above the last), or -1
// when an edge falls inside.
int Interval(float lo, float hi, std::initializer_list<float> edges) {
  int index = 0;
  for (const float edge : edges) {
    if (hi <= edge) return index;
    if (lo < edge) return -1;
    ++index;
  }
  return index;
}

class MirrorTest : public ::testing::Test {
 protected:
  void Start(const MirrorView& view) {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(view.Apply(scene));
  }
  // A floor of the surface (no indirect diffuse rays) over x in [x0, x1],
  // 8 deep, whose far edge is the wall's foot.
  void AddFloor(const MirrorView& view, Effects::IShader* surface, float x0, float x1) {
    ASSERT_NE(surface, nullptr);
    const Matrix34f place(
        (x1 - x0) / 8.0f, 0, 0, 0, 1, 0, 0, 0, 1, (x0 + x1) / 2.0f, view.wallY - 4.0f, 0);
    ASSERT_NE(scene.AddMesh(MakePlane(4.0f), scene.AddMaterial(surface, {{"m_iMaxGIRays", 0}}), place), nullptr);
  }
  // A wall of half size h glowing with the texture.
  void AddWall(const MirrorView& view, Effects::IShader* texture, float h) {
    ASSERT_NE(scene.AddMesh(MakePlane(h), scene.AddMaterial(scene.Glow(texture), {{"m_iMaxGIRays", 0}}),
                            view.WallTransform(h)),
              nullptr);
  }
  // A floor surface that reflects everything through the probe.
  Effects::IShader* Reflector(Effects::IShader* probe) {
    return scene.Make("SurfaceAssembly", {{"m_iDoReflect", 1},
                                          {"m_rReflectProbe", probe},
                                          {"m_rReflectColor", scene.Color(Vector3f(1, 1, 1))},
                                          {"m_rLightManager", scene.LightManager()}});
  }
  SceneBuilder scene;
};

// Texels from the bottom row up: red, green, then blue, yellow.
const Vector3f kTexels[2][2] = {{Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {Vector3f(0, 0, 1), Vector3f(1, 1, 0)}};

}  // namespace

TEST_F(MirrorTest, MirrorShowsTheWallsBitmapTurnedAboutTheMiddleLine) {
  const MirrorView view{{1.6f, 1.2f, 32, 24}, 2.0f};
  const float h = 0.6f;
  ASSERT_NO_FATAL_FAILURE(Start(view));
  std::vector<float> rgba;
  for (const auto& row : kTexels)
    for (const Vector3f& texel : row) rgba.insert(rgba.end(), {texel.x, texel.y, texel.z, 1.0f});
  Effects::IShader* bitmap = scene.Make("TextureImage", {{"m_sBitmap", scene.Bitmap(2, 2, rgba, QV_CLAMP_TO_EDGE)}});
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NO_FATAL_FAILURE(AddWall(view, bitmap, h));
  ASSERT_NO_FATAL_FAILURE(AddFloor(view, Reflector(scene.Make("RayProbeSpecularReflect")), -4.0f, 4.0f));
  ASSERT_TRUE(scene.Open(view.frame.width, view.frame.height));
  ASSERT_TRUE(scene.RenderPasses(2));

  // Which texel (or the black surroundings) each whole pixel shows, counted
  // per side of the middle line.
  int seen[2][2][2] = {};
  int black = 0;
  const float pw = view.frame.PixelWidth();
  const float ph = view.frame.PixelHeight();
  for (int y = 0; y < view.frame.height; ++y) {
    const bool direct = view.Direct(y);
    if (!direct && !view.Mirrored(y)) continue;
    const float low = MirrorView::WallHeight(std::fabs(view.Y(y)) - ph);
    const float high = MirrorView::WallHeight(std::fabs(view.Y(y)) + ph);
    const int row = Interval(low, high, {h, 2.0f * h});
    for (int x = 0; x < view.frame.width; ++x) {
      const int column = Interval(view.X(x) - pw, view.X(x) + pw, {-h, 0.0f, h});
      if (row < 0 || column < 0) continue;
      Vector3f expected(0, 0, 0);
      if (row < 2 && column >= 1 && column <= 2) {
        expected = kTexels[row][column - 1];
        ++seen[direct ? 0 : 1][row][column - 1];
      } else {
        ++black;
      }
      const Color4f mean = scene.Mean(x, y);
      ASSERT_NEAR(mean.r, expected.x, 1e-4f) << (direct ? "wall " : "mirror ") << x << ", " << y;
      ASSERT_NEAR(mean.g, expected.y, 1e-4f) << (direct ? "wall " : "mirror ") << x << ", " << y;
      ASSERT_NEAR(mean.b, expected.z, 1e-4f) << (direct ? "wall " : "mirror ") << x << ", " << y;
    }
  }
  for (int side = 0; side < 2; ++side)
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 2; ++column)
        EXPECT_GE(seen[side][row][column], 4) << (side == 0 ? "wall" : "mirror") << " texel " << column << ", " << row;
  EXPECT_GT(black, 100);
}

namespace {

// Six columns of width 1 over x in [-3, 3]: black, white, white, black,
// black, white; the edges at x = -2, 0 and 2 lie in the middle of the
// floor's three strips, whose borders lie in flat parts.
const float kColumns[6] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f};

float Column(float x) {
  const int index = static_cast<int>(std::floor(x + 3.0f));
  return index >= 0 && index < 6 ? kColumns[index] : 0.0f;
}

const MirrorView kWideView{{3.0f, 2.25f, 32, 24}, 2.0f};

}  // namespace

// Three floor strips with focus 1 (a mirror), 0.4 and 0.2 under the same
// wall: the summed distance of the mirrored rows from the sharp edge grows
// with the lobe's spread.
TEST_F(MirrorTest, GlossyBlurWidensAsTheFocusFalls) {
  const MirrorView& view = kWideView;
  ASSERT_NO_FATAL_FAILURE(Start(view));
  std::vector<float> rgba;
  for (const float c : kColumns) rgba.insert(rgba.end(), {c, c, c, 1.0f});
  Effects::IShader* bitmap = scene.Make("TextureImage", {{"m_sBitmap", scene.Bitmap(6, 1, rgba, QV_CLAMP_TO_EDGE)}});
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NO_FATAL_FAILURE(AddWall(view, bitmap, 3.0f));
  const float focus[3] = {1.0f, 0.4f, 0.2f};
  Effects::IShader* integrator = scene.Integrator(Render::IMgrIntegrators::kIntegrator_CosineLobe, 8);
  ASSERT_NE(integrator, nullptr);
  for (int strip = 0; strip < 3; ++strip) {
    Effects::IShader* probe = scene.Make("RayProbeGlossyReflect",
                                         {{"m_rFocusTexture", scene.Color(Vector3f(focus[strip], 0, 0))},
                                          {"m_iMaxSamplesPerShade", 8},
                                          {"m_rGlossyIntegrator", integrator}});
    const float x0 = -3.0f + 2.0f * static_cast<float>(strip);
    ASSERT_NO_FATAL_FAILURE(AddFloor(view, Reflector(probe), strip == 0 ? -4.0f : x0, strip == 2 ? 4.0f : x0 + 2.0f));
  }
  ASSERT_TRUE(scene.Open(view.frame.width, view.frame.height));
  ASSERT_TRUE(scene.RenderPasses(4));

  const float pw = view.frame.PixelWidth();
  double blur[3] = {};
  int pixels[3] = {};
  for (int y = 0; y < view.frame.height; ++y) {
    if (!view.Mirrored(y) || MirrorView::MirrorDistance(view.Y(y)) < 1.5f) continue;
    for (int x = 0; x < view.frame.width; ++x) {
      const int strip = Interval(view.X(x) - pw, view.X(x) + pw, {-1.0f, 1.0f});
      if (strip < 0) continue;
      blur[strip] += std::fabs(scene.Mean(x, y).g - Column(view.X(x)));
      ++pixels[strip];
    }
  }
  for (int strip = 0; strip < 3; ++strip) ASSERT_GE(pixels[strip], 60) << "strip " << strip;
  EXPECT_GT(blur[1], 2.0 * blur[0]) << "focus " << focus[1] << " against " << focus[0];
  EXPECT_GT(blur[2], 2.0 * blur[1]) << "focus " << focus[2] << " against " << focus[1];
}

// Left half of the floor: rays decaying to a colour; right half: to a
// texture (the colour input then ignored). The fade is the distance over
// the maximum distance of 3, where the rays end.
TEST_F(MirrorTest, DecayingReflectionReachesItsTargetAtTheMaximumDistance) {
  const MirrorView& view = kWideView;
  const float maxDistance = 3.0f;
  const Vector3f wall(0.2f, 0.4f, 0.8f);
  const Vector3f target[2] = {Vector3f(1.0f, 0.5f, 0.0f), Vector3f(0.0f, 1.0f, 0.5f)};
  ASSERT_NO_FATAL_FAILURE(Start(view));
  ASSERT_NO_FATAL_FAILURE(AddWall(view, scene.Color(wall), 3.0f));
  for (int side = 0; side < 2; ++side) {
    ShaderInputs decay = {{"m_fMaxDistance", maxDistance}, {"m_vDecayColor", side == 0 ? target[0] : Vector3f(1, 0, 1)}};
    if (side == 1) {
      decay.emplace_back("m_iDecayToTexture", 1);
      decay.emplace_back("m_rDecayTexture", scene.Color(target[1]));
    }
    IQVPrimitive* prefix = scene.AddPrefix("PrefixSurfaceLinearDecay", decay);
    ASSERT_NE(prefix, nullptr);
    Effects::IShader* probe = scene.Make(
        "RayProbeSpecularReflect", {{"m_bDoDecay", true}, {"m_fMaxDistance", maxDistance}, {"m_hDecayPrefixPrim", prefix}});
    ASSERT_NO_FATAL_FAILURE(AddFloor(view, Reflector(probe), side == 0 ? -4.0f : 0.0f, side == 0 ? 0.0f : 4.0f));
  }
  ASSERT_TRUE(scene.Open(view.frame.width, view.frame.height));
  ASSERT_TRUE(scene.RenderPasses(4));

  const float pw = view.frame.PixelWidth();
  const float ph = view.frame.PixelHeight();
  int reached = 0;
  int ramp = 0;
  for (int y = 0; y < view.frame.height; ++y) {
    const bool direct = view.Direct(y);
    if (!direct && !view.Mirrored(y)) continue;
    const float nearest = MirrorView::MirrorDistance(view.Y(y) + ph);
    const float fade = std::fmin(MirrorView::MirrorDistance(view.Y(y)) / maxDistance, 1.0f);
    for (int side = 0; side < 2; ++side) {
      Vector3f row;
      int count = 0;
      for (int x = 0; x < view.frame.width; ++x) {
        if (Interval(view.X(x) - pw, view.X(x) + pw, {0.0f}) != side) continue;
        const Color4f mean = scene.Mean(x, y);
        row += Vector3f(mean.r, mean.g, mean.b);
        ++count;
      }
      ASSERT_GT(count, 10);
      row = row / static_cast<float>(count);
      // Seen directly the wall keeps its colour; beyond the maximum distance
      // only the target shows; between, the row's mean follows the fade at
      // its centre within a quarter of a row's change.
      Vector3f expected = wall;
      float tolerance = 1e-5f;
      if (!direct && nearest >= maxDistance) {
        expected = target[side];
        ++reached;
      } else if (!direct) {
        expected = wall * (1.0f - fade) + target[side] * fade;
        tolerance = 2.0f * ph / maxDistance / 4.0f;
        ++ramp;
      }
      const char* where = side == 0 ? "colour side, row " : "texture side, row ";
      EXPECT_NEAR(row.x, expected.x, tolerance) << where << y;
      EXPECT_NEAR(row.y, expected.y, tolerance) << where << y;
      EXPECT_NEAR(row.z, expected.z, tolerance) << where << y;
    }
  }
  EXPECT_GE(reached, 6);
  EXPECT_GE(ramp, 10);
}
