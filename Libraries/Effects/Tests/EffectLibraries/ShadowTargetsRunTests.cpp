// Where the soft shadows aim their rays, run on the ray-tracing stand-in from
// the shadow library's own helpers: every case one pixel.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "StandInRun.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

// Per pixel: kind 0 the disc point of sample q.xy in a domain q.z; kind 1 the
// end point (direction x length) of the ray to a light at distance q.w
// along +z whose target moves by the plane offset q.xy at the light, as
// the area shadow moves it; kind 2 that ray's length over the distance.
constexpr const char* kEntry = R"(
uniform vec4 q[32];
uniform ivec4 n[32];
void main() {
  StaticInit();
  int i = qv_PixelCoord.x;
  vec4 a = q[i];
  vec3 vToLight = vec3(0.0, 0.0, 1.0);
  vec3 r = vec3(0.0);
  if (n[i].x == 0) r = vec3(UtilityShadows_DiscPoint(a.xy, a.z), 0.0);
  if (n[i].x >= 1) {
    vec3 vDirection;
    float fLength;
    vec3 vSpot = UtilityShadows_PlaneOffset(vToLight, a.xy);
    UtilityShadows_Target(vToLight, a.w, vSpot / a.w, vDirection, fLength);
    r = n[i].x == 1 ? vDirection * fLength : vec3(fLength / a.w, dot(vDirection, vToLight), 0.0);
  }
  accumulate(0, r);
}
)";

class ShadowTargets : public StandInRun {
 protected:
  void SetUp() override {
    StandInRun::SetUp();
    ClassProgram code({}, {});
    Use(code, {{"UtilityShadows", "DiscPoint"}, {"UtilityShadows", "PlaneOffset"}, {"UtilityShadows", "Target"}}, kEntry);
  }
};

// Square samples (domain 4) land inside the unit disc, its corners on the
// rim; disc samples stay; the null integrator (domain 0) aims at the centre.
TEST_F(ShadowTargets, SamplesBecomePointsOfTheUnitDisc) {
  std::vector<std::array<float, 4>> q;
  for (float x : {-1.0f, -0.5f, 0.0f, 0.75f, 1.0f})
    for (float y : {-1.0f, 0.25f, 1.0f}) q.push_back({x, y, 4.0f, 0});
  q.push_back({0.3f, -0.4f, 3.14159265f, 0});
  q.push_back({0.9f, 0.9f, 0.0f, 0});
  const auto pixels = RunCases(q, {});
  for (size_t i = 0; i + 2 < q.size(); ++i) {
    const float radius = std::hypot(pixels[i][0], pixels[i][1]);
    EXPECT_LE(radius, 1.0f + 1e-5f) << q[i][0] << ", " << q[i][1];
    // The square's rim maps onto the disc's rim.
    if (std::abs(q[i][0]) == 1.0f || std::abs(q[i][1]) == 1.0f) {
      EXPECT_NEAR(radius, 1.0f, 1e-5f) << q[i][0] << ", " << q[i][1];
    }
  }
  EXPECT_NEAR(pixels[q.size() - 2][0], 0.3f, 1e-6f);
  EXPECT_NEAR(pixels[q.size() - 2][1], -0.4f, 1e-6f);
  EXPECT_EQ(pixels.back()[0], 0.0f);
  EXPECT_EQ(pixels.back()[1], 0.0f);
}

// The area shadow's target lies in the plane through the light
// perpendicular to the ray, moved by the offset's length; a light at
// infinity keeps its ray.
TEST_F(ShadowTargets, AreaTargetsLieInThePlaneOfTheLight) {
  const std::vector<std::array<float, 4>> q = {
      {0.5f, 0.25f, 0, 4.0f}, {-1.0f, 0.0f, 0, 2.0f}, {0.0f, 0.0f, 0, 3.0f}, {0.5f, 0.25f, 0, 1.0e30f}};
  const auto pixels = RunCases(q, {{1}, {1}, {1}, {2}});
  for (size_t i = 0; i + 1 < q.size(); ++i) {
    EXPECT_NEAR(pixels[i][2], q[i][3], 1e-5f * q[i][3]) << "case " << i;
    EXPECT_NEAR(std::hypot(pixels[i][0], pixels[i][1]), std::hypot(q[i][0], q[i][1]), 1e-5f) << "case " << i;
  }
  EXPECT_NEAR(pixels.back()[0], 1.0f, 1e-6f);
  EXPECT_NEAR(pixels.back()[1], 1.0f, 1e-6f);
}

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
