// Bitmaps and environment coordinates run on the ray-tracing stand-in from
// the libraries' own code: every case one pixel.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// Case kinds: the bitmap at (u, v); the environment coordinates of a
// missed ray's direction; of the view reflected at a hit.
enum Kind { kBitmap, kAtMiss, kAtHit };

constexpr const char* kEntry = R"(
uniform vec4 q[32];
uniform ivec4 n[32];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  int k = n[i].x;
  vec3 v = q[i].xyz;
  vec3 r = vec3(-1.0);
  if (k == 0) r = TextureImage_ColorAt(v).rgb;
  if (k == 1) {
    UtilityShading_SetDirection(normalize(v));
    r = CoordGenStdEnvironment_Coord();
  }
  if (k == 2) {
    vec3 vN = vec3(0.0, 0.0, 1.0);
    UtilityShading_SetHit(vec3(0.0), vN, vN, vec3(0.0), normalize(v), 1.0, true);
    r = CoordGenStdEnvironment_Coord();
  }
  accumulate(0, r);
}
)";

struct CoordinateCase {
  Kind kind;
  std::array<float, 3> v;
  std::array<double, 3> expected;
};

class TextureCoordinates : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    Use(code,
        {{"TextureImage", "ColorAt"},
         {"CoordGenStdEnvironment", "Coord"},
         {"UtilityShading", "SetDirection"},
         {"UtilityShading", "SetHit"}},
        kEntry);
  }
  void Expect(const std::vector<CoordinateCase>& cases) {
    std::vector<std::array<float, 4>> q;
    std::vector<std::vector<int>> n;
    for (const CoordinateCase& c : cases) {
      q.push_back({c.v[0], c.v[1], c.v[2], 0.0f});
      n.push_back({c.kind});
    }
    const auto results = RunCases(q, n);
    ASSERT_EQ(results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(results[i][channel], cases[i].expected[channel], 1e-5) << "case " << i << " channel " << channel;
  }
};

// A 2 x 2 bitmap covers the quadrants of the unit square: the first row
// (red, green) at the bottom, the second (blue, white) at the top; the
// wrap repeats it.
TEST_F(TextureCoordinates, ATwoByTwoBitmapMapsOntoTheQuadrants) {
  SetTable("TextureImage_m_sBitmap", 2, 2, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}, QV_RGBA, QV_REPEAT);
  Expect({{kBitmap, {0.25f, 0.25f, 0.0f}, {1, 0, 0}},
          {kBitmap, {0.75f, 0.25f, 0.0f}, {0, 1, 0}},
          {kBitmap, {0.25f, 0.75f, 0.0f}, {0, 0, 1}},
          {kBitmap, {0.75f, 0.75f, 0.0f}, {1, 1, 1}},
          {kBitmap, {1.25f, -0.75f, 0.0f}, {1, 0, 0}}});
}

// Latitude-longitude (projection 0): u the azimuth from +x over 2 pi plus
// the offset, v from 0 at the bottom to 1 at the top; at a hit the view
// reflected about the normal.
TEST_F(TextureCoordinates, LatitudeLongitudeFollowsAzimuthAndElevation) {
  Expect({{kAtMiss, {1.0f, 0.0f, 0.0f}, {0.0, 0.5, 0.0}},
          {kAtMiss, {0.0f, 1.0f, 0.0f}, {0.25, 0.5, 0.0}},
          {kAtMiss, {-1.0f, -1.0f, 0.0f}, {0.625, 0.5, 0.0}},
          {kAtMiss, {1.0f, 0.0f, 1.0f}, {0.0, 0.75, 0.0}},
          {kAtMiss, {0.0f, 0.0f, -1.0f}, {0.0, 0.0, 0.0}},
          // Looking down at the floor along (0, 1, -1): the reflection
          // leaves along (0, 1, 1).
          {kAtHit, {0.0f, 1.0f, -1.0f}, {0.25, 0.75, 0.0}}});
  Set("CoordGenStdEnvironment_m_fUOffset", 0.5f);
  Expect({{kAtMiss, {0.0f, 1.0f, 0.0f}, {0.75, 0.5, 0.0}}});
}

// Cube map (6): the face of the major axis in w, face coordinates seen
// from inside with z up; the angular map (2) puts the front (+y) at the
// centre and the back on the rim; the hemispherical map (9) the zenith at
// the centre and the horizon on the rim.
TEST_F(TextureCoordinates, CubeAngularAndHemisphericalProjections) {
  Set("CoordGenStdEnvironment_m_iEnvProjType", 6);
  Expect({{kAtMiss, {1.0f, 0.0f, 0.0f}, {0.5, 0.5, 0.0}},
          {kAtMiss, {-1.0f, 0.0f, 0.0f}, {0.5, 0.5, 1.0}},
          {kAtMiss, {0.0f, 1.0f, 0.5f}, {0.5, 0.75, 2.0}},
          {kAtMiss, {0.0f, -1.0f, 0.0f}, {0.5, 0.5, 3.0}},
          {kAtMiss, {0.5f, 0.0f, 1.0f}, {0.75, 0.5, 4.0}},
          {kAtMiss, {0.0f, 0.0f, -1.0f}, {0.5, 0.5, 5.0}}});
  Set("CoordGenStdEnvironment_m_iEnvProjType", 2);
  Expect({{kAtMiss, {0.0f, 1.0f, 0.0f}, {0.5, 0.5, 0.0}}, {kAtMiss, {1.0f, 0.0f, 0.0f}, {0.75, 0.5, 0.0}}});
  Set("CoordGenStdEnvironment_m_iEnvProjType", 9);
  Expect({{kAtMiss, {0.0f, 0.0f, 1.0f}, {0.5, 0.5, 0.0}}, {kAtMiss, {0.0f, 1.0f, 0.0f}, {0.5, 1.0, 0.0}}});
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
