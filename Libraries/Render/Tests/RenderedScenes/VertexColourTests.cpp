// The plug-in's vertex-colour texture on glowing meshes: the colours given
// at a square's corners (its coordinate set "CoordVertexColors") appear as
// given, one colour everywhere when the corners agree, and interpolated
// across the square when they differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <quarvel/quarvel_test.h>

#include <Orvex/Result.h>
#include <Orvex/Effects/IShader.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

const TopDownView kView{2.0f, 1.5f, 64, 48};

struct ColouredSquare {
  const char* name;
  Vector3f left, right;  // the colours of the corners at -x and at +x
  float centreX;
};

// Each square covers 2 x 3 units; MakePlane's corners run (-, -), (+, -),
// (+, +), (-, +).
const ColouredSquare kSquares[] = {
    {"one colour", Vector3f(0.9f, 0.2f, 0.1f), Vector3f(0.9f, 0.2f, 0.1f), -1.0f},
    {"black to blue", Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.6f, 1.0f), 1.0f},
};

}  // namespace

TEST(VertexColourPicture, CornerColoursAppearAsGivenAndBlendAcrossTheMesh) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  ASSERT_TRUE(kView.Apply(scene));
  for (const ColouredSquare& square : kSquares) {
    Effects::IShader* colours = scene.Make("TextureVertexColor", {{"m_iSubID", 0}});
    ASSERT_NE(colours, nullptr);
    Result result;
    ASSERT_TRUE(colours->SetCoord(&result, "m_vCoord", "CoordVertexColors")) << result.ToString();
    TriangleMesh mesh = MakePlane(1.0f);
    mesh.vertexColors = {square.left, square.right, square.right, square.left};
    ASSERT_NE(scene.AddMesh(mesh, scene.AddMaterial(scene.Glow(colours), {{"m_iMaxGIRays", 0}}),
                            Matrix34f(1, 0, 0, 0, 1.5f, 0, 0, 0, 1, square.centreX, 0, 0)),
              nullptr);
  }
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(1));

  // The colour runs linearly from left to right; a pixel's one sample may
  // lie up to half a pixel off its centre, where the colour differs by up
  // to half a pixel's change.
  for (const ColouredSquare& square : kSquares) {
    SCOPED_TRACE(square.name);
    const float x0 = square.centreX - 1.0f;
    const Vector3f change = square.right - square.left;
    const float steepest = std::max({std::fabs(change.x), std::fabs(change.y), std::fabs(change.z)});
    const float tolerance = steepest * 0.5f * kView.PixelWidth() / 2.0f + 1e-4f;
    int count = 0;
    for (int y = 0; y < kView.height; ++y)
      for (int x = 0; x < kView.width; ++x) {
        if (!kView.Inside(x, y, x0, x0 + 2.0f, -1.5f, 1.5f)) continue;
        const float t = (kView.Centre(x, y).x - x0) / 2.0f;
        const Vector3f expected = square.left * (1.0f - t) + square.right * t;
        const Color4f mean = scene.Mean(x, y);
        ASSERT_NEAR(mean.r, expected.x, tolerance) << "pixel " << x << ", " << y;
        ASSERT_NEAR(mean.g, expected.y, tolerance) << "pixel " << x << ", " << y;
        ASSERT_NEAR(mean.b, expected.z, tolerance) << "pixel " << x << ", " << y;
        ++count;
      }
    EXPECT_GE(count, 500);
  }
}
