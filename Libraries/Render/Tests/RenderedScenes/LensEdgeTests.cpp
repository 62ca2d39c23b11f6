// The standard camera's perspective and orthographic lenses on rendered
// pictures: small glowing spheres centred on the rays through the centres of
// the edge pixels (middle of each side) light exactly those pixels, and
// spheres a pixel and a half beyond each edge stay out of the picture, so
// the field of view (or the ortho window) ends at the image's edges.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/Entities/Camera.h>

#include "CaseName.h"
#include "SceneBuilder.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;
constexpr float kDistance = 5.0f;  // of the spheres in front of the camera
constexpr float kRadiusInPixels = 0.35f;

struct LensCase {
  const char* name;
  Entities::Camera::LensType lens;
  float size;  // the field of view (radians) or the ortho scale
};

const LensCase kLensCases[] = {
    {"PerspectiveNarrow", Entities::Camera::kLensType_Perspective, 0.5f},
    {"PerspectiveWide", Entities::Camera::kLensType_Perspective, 1.2f},
    {"Orthographic", Entities::Camera::kLensType_Orthographic, 2.5f},
};

// A film point (x, y in [-1, 1], y up) at depth kDistance in camera space
// (the camera looks along -z), and the size of a pixel there: the
// perspective film spans tan(fov / 2) x (height / width) of that at unit
// depth, the orthographic one the ortho scale x (height / width).
Vector3f FilmPoint(const LensCase& c, float x, float y, float& pixel) {
  const float halfWidth = c.lens == Entities::Camera::kLensType_Perspective
                              ? std::tan(0.5f * c.size) * kDistance
                              : c.size;
  const float halfHeight = halfWidth * kHeight / kWidth;
  pixel = 2.0f * halfWidth / kWidth;
  return Vector3f(x * halfWidth, y * halfHeight, -kDistance);
}

// Film coordinates of a pixel's centre (row 0 at the top).
float FilmX(float column) { return (column + 0.5f) / kWidth * 2.0f - 1.0f; }
float FilmY(float row) { return 1.0f - (row + 0.5f) / kHeight * 2.0f; }

struct EdgePixel {
  int x, y;
};
// The middle of the right, left, top and bottom edges.
const EdgePixel kEdgePixels[] = {{kWidth - 1, kHeight / 2 - 1}, {0, kHeight / 2}, {kWidth / 2 - 1, 0}, {kWidth / 2, kHeight - 1}};

class LensEdgeTest : public ::testing::TestWithParam<LensCase> {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    // Camera space is world space: right x, up y, looking along -z.
    scene.LookAt(Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0));
  }
  void AddGlowingSphere(const Vector3f& centre, float radius) {
    ASSERT_NE(scene.AddMesh(MakeSphere(radius, 16, 8), glow, Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, centre.x, centre.y, centre.z)),
              nullptr);
  }
  SceneBuilder scene;
  Entities::MaterialEffect* glow = nullptr;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, LensEdgeTest, ::testing::ValuesIn(kLensCases), CaseName<LensCase>);

TEST_P(LensEdgeTest, FieldEndsAtTheImageEdges) {
  const LensCase& c = GetParam();
  Entities::Camera& camera = scene.StandardCamera();
  camera.SetStandardLens(c.lens);
  if (c.lens == Entities::Camera::kLensType_Perspective)
    camera.SetFieldOfView(c.size);
  else
    camera.SetOrthoScale(c.size);
  glow = scene.AddMaterial(scene.Glow(scene.Color(Vector3f(1, 1, 1))), {{"m_iMaxGIRays", 0}});
  ASSERT_NE(glow, nullptr);
  for (const EdgePixel& edge : kEdgePixels) {
    float pixel = 0.0f;
    const Vector3f inside = FilmPoint(c, FilmX(static_cast<float>(edge.x)), FilmY(static_cast<float>(edge.y)), pixel);
    ASSERT_NO_FATAL_FAILURE(AddGlowingSphere(inside, kRadiusInPixels * pixel));
    // A pixel and a half beyond the edge pixel's centre, outwards.
    const float outX = edge.x == 0 ? -2.0f : edge.x == kWidth - 1 ? kWidth + 1.0f : static_cast<float>(edge.x);
    const float outY = edge.y == 0 ? -2.0f : edge.y == kHeight - 1 ? kHeight + 1.0f : static_cast<float>(edge.y);
    const Vector3f outside = FilmPoint(c, FilmX(outX), FilmY(outY), pixel);
    ASSERT_NO_FATAL_FAILURE(AddGlowingSphere(outside, kRadiusInPixels * pixel));
  }
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(8));

  // Each inside sphere covers about pi 0.35^2 = 0.38 of its pixel and stays
  // within it (its disc reaches 0.35 of a pixel from the centre, stretched
  // outwards by 1 / cos of the edge's angle, at most 1.2, in the wide view).
  // Nothing else glows.
  const float covered = 3.14159265f * kRadiusInPixels * kRadiusInPixels;
  double edges = 0.0;
  for (const EdgePixel& edge : kEdgePixels) {
    const float value = scene.Mean(edge.x, edge.y).g;
    EXPECT_NEAR(value, covered, 0.15f) << "edge pixel " << edge.x << ", " << edge.y;
    edges += value;
  }
  double total = 0.0;
  for (const Color4f& pixel : scene.MeanImage()) total += pixel.g;
  EXPECT_NEAR(total, edges, 1e-4) << "light outside the edge pixels";
}
