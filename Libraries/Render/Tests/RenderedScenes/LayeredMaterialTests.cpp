// The plug-in's special materials in pictures: a shadow matte shows the
// background where every light reaches it and darkens by the blocked share
// of the irradiance in a box's shadow (and vanishes without occluders); a
// double-sided surface shows each side's child on its side; a utility
// material picks its child by the arriving ray, so a red reflection child
// shows only in a mirror; a paper sheet lit from behind shows 30 % of what
// it shows lit from the front.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include "MirrorView.h"
#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr float kPi = 3.14159265358979f;
const TopDownView kView{2.0f, 1.5f, 32, 24};
const Vector3f kRed(1, 0, 0);
const Vector3f kBlue(0, 0, 1);

class LayeredMaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
  }
  Entities::MaterialEffect* DirectOnly(Effects::IShader* surface) {
    return scene.AddMaterial(surface, {{"m_iMaxGIRays", 0}});
  }
  void ExpectColor(int x, int y, const Vector3f& expected, float tolerance, const std::string& where) {
    const Color4f mean = scene.Mean(x, y);
    EXPECT_NEAR(mean.r, expected.x, tolerance) << where << " " << x << ", " << y;
    EXPECT_NEAR(mean.g, expected.y, tolerance) << where << " " << x << ", " << y;
    EXPECT_NEAR(mean.b, expected.z, tolerance) << where << " " << x << ", " << y;
  }
  SceneBuilder scene;
};

struct MatteCase {
  const char* name;
  bool box;
  bool overheadLight;
};

const MatteCase kMatteCases[] = {
    {"OneLightAndABox", true, false},
    {"TwoLightsAndABox", true, true},
    {"TwoLightsNoOccluder", false, true},
};

class ShadowMatteTest : public LayeredMaterialTest, public ::testing::WithParamInterface<MatteCase> {};

std::string MatteName(const ::testing::TestParamInfo<MatteCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, ShadowMatteTest, ::testing::ValuesIn(kMatteCases), MatteName);

// A matte ground in an environment of its own background colour, a white
// light at 45 degrees towards +x (the box's shadow: x in [0.5, 1.5], y in
// [-0.5, 0.5]) and, in some cases, a coloured light overhead (whose shadow
// hides under the box). In the slanted light's shadow the ground keeps the
// overhead light's share of the irradiance, channel by channel.
TEST_P(ShadowMatteTest, MatteShowsTheBackgroundTimesTheShareOfLightReachingIt) {
  const MatteCase& c = GetParam();
  const Vector3f background(0.6f, 0.3f, 0.9f);
  const Vector3f overhead(0.5f, 1.0f, 2.0f);
  ASSERT_TRUE(kView.Apply(scene));
  ASSERT_TRUE(scene.SetEnvironmentColor(background));
  Effects::IShader* matte = scene.Make("SurfaceTolvekShadowMatte", {{"m_rBackgroundTexture", scene.Color(background)},
                                                                     {"m_rLightManager", scene.LightManager()}});
  ASSERT_NE(scene.AddMesh(MakePlane(1.75f), DirectOnly(matte)), nullptr);
  if (c.box) {
    ASSERT_NE(scene.AddMesh(MakeBox(Vector3f(0.5f, 0.5f, 0.5f)), DirectOnly(scene.Lambert(Vector3f(1, 1, 1))),
                            Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0.5f)),
              nullptr);
  }
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_rShadow", scene.Shadow()}}),
                           LightFrame(Vector3f(0, 0, 5), Vector3f(1, 0, -1))),
            nullptr);
  if (c.overheadLight) {
    ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", overhead}, {"m_rShadow", scene.Shadow()}}),
                             LightFrame(Vector3f(0, 0, 5), Vector3f(0, 0, -1))),
              nullptr);
  }
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(2));

  const float slanted = std::cos(kPi / 4.0f);
  Vector3f shadowed;
  if (c.overheadLight)
    shadowed = Vector3f(background.x * overhead.x / (overhead.x + slanted),
                        background.y * overhead.y / (overhead.y + slanted),
                        background.z * overhead.z / (overhead.z + slanted));
  int inShadow = 0;
  int open = 0;
  for (int y = 0; y < kView.height; ++y)
    for (int x = 0; x < kView.width; ++x) {
      if (!kView.Outside(x, y, -0.5f, 0.5f, -0.5f, 0.5f)) continue;  // the box's top, where there is one
      if (c.box && kView.Inside(x, y, 0.5f, 1.5f, -0.5f, 0.5f)) {
        ExpectColor(x, y, shadowed, 1e-5f, "in the shadow");
        ++inShadow;
      } else if (!c.box || kView.Outside(x, y, 0.5f, 1.5f, -0.5f, 0.5f)) {
        ExpectColor(x, y, background, 1e-5f, "in the open");
        ++open;
      }
    }
  if (c.box) { EXPECT_GE(inShadow, 12); }
  EXPECT_GE(open, 300);
}

// Four strips seen from above: a double-sided surface with blend 0 and 0.3
// facing the camera, then the same turned over. The side the camera sees
// shows its child with 1 - b and the other side's with b.
TEST_F(LayeredMaterialTest, DoubleSidedSurfaceShowsEachSidesChildOnItsSide) {
  const TopDownView view{2.0f, 1.5f, 32, 24};
  ASSERT_TRUE(view.Apply(scene));
  const float blend[4] = {0.0f, 0.0f, 0.3f, 0.3f};
  for (int k = 0; k < 4; ++k) {
    Effects::IShader* surface = scene.Make("SurfaceDoubleSided", {{"m_rFacingColor", scene.Glow(scene.Color(kRed))},
                                                                   {"m_rBackColor", scene.Glow(scene.Color(kBlue))},
                                                                   {"m_fBlendAmount", blend[k]}});
    ASSERT_NE(surface, nullptr);
    // Odd strips turned over about x: their back faces the camera.
    const float turn = k % 2 == 0 ? 1.0f : -1.0f;
    ASSERT_NE(scene.AddMesh(MakePlane(0.5f), DirectOnly(surface),
                            Matrix34f(1, 0, 0, 0, 3.0f * turn, 0, 0, 0, turn, -1.5f + static_cast<float>(k), 0, 0)),
              nullptr);
  }
  ASSERT_TRUE(scene.Open(view.width, view.height));
  ASSERT_TRUE(scene.RenderPasses(1));
  int checked[4] = {};
  for (int k = 0; k < 4; ++k) {
    const bool front = k % 2 == 0;
    const Vector3f seen = front ? kRed : kBlue;
    const Vector3f other = front ? kBlue : kRed;
    const Vector3f expected = seen * (1.0f - blend[k]) + other * blend[k];
    const float x0 = -2.0f + static_cast<float>(k);
    for (int y = 0; y < view.height; ++y)
      for (int x = 0; x < view.width; ++x) {
        if (!view.Inside(x, y, x0, x0 + 1.0f, -1.5f, 1.5f)) continue;
        ExpectColor(x, y, expected, 1e-5f, front ? "front" : "back");
        ++checked[k];
      }
    EXPECT_GE(checked[k], 50) << "strip " << k;
  }
}

// The wall of the mirror view is a utility material whose reflection child
// glows red and whose child for camera rays glows white (the others grey):
// the wall itself shows white, its mirror image red.
TEST_F(LayeredMaterialTest, UtilityMaterialShowsItsReflectionChildOnlyInReflections) {
  const MirrorView view{{1.6f, 1.2f, 32, 24}, 2.0f};
  ASSERT_TRUE(view.Apply(scene));
  const Vector3f white(1, 1, 1);
  const Vector3f grey(0.5f, 0.5f, 0.5f);
  std::vector<Effects::IShader*> children;
  std::vector<Effects::IShader*> multipliers;
  for (int k = 0; k < 7; ++k) {
    children.push_back(scene.Glow(scene.Color(k == 0 ? kRed : k == 5 ? white : grey)));
    multipliers.push_back(scene.Color(white));
  }
  Effects::IShader* utility = scene.Make("SurfaceUtility");
  ASSERT_NE(utility, nullptr);
  ASSERT_TRUE(scene.SetElements(utility, "m_aSurfaces", children));
  ASSERT_TRUE(scene.SetElements(utility, "m_aMultipliers", multipliers));
  ASSERT_NE(scene.AddMesh(MakePlane(3.0f), DirectOnly(utility), view.WallTransform(3.0f)), nullptr);
  Effects::IShader* mirror = scene.Make("SurfaceAssembly", {{"m_iDoReflect", 1},
                                                            {"m_rReflectProbe", scene.Make("RayProbeSpecularReflect")},
                                                            {"m_rReflectColor", scene.Color(white)},
                                                            {"m_rLightManager", scene.LightManager()}});
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), DirectOnly(mirror), Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, view.wallY - 4.0f, 0)),
            nullptr);
  ASSERT_TRUE(scene.Open(view.frame.width, view.frame.height));
  ASSERT_TRUE(scene.RenderPasses(1));
  int direct = 0;
  int mirrored = 0;
  for (int y = 0; y < view.frame.height; ++y)
    for (int x = 0; x < view.frame.width; ++x) {
      if (view.Direct(y)) {
        ExpectColor(x, y, white, 1e-5f, "the wall");
        ++direct;
      } else if (view.Mirrored(y)) {
        ExpectColor(x, y, kRed, 1e-5f, "the mirror");
        ++mirrored;
      }
    }
  EXPECT_GE(direct, 300);
  EXPECT_GE(mirrored, 300);
}

// A paper sheet of albedo rho seen from above, a red light of irradiance pi
// shining down on it and a blue one shining up from below: red shows the
// front's 0.7 rho, blue the back's 0.3 rho.
TEST_F(LayeredMaterialTest, PaperLightsItsBackSideByThirtyPercent) {
  ASSERT_TRUE(kView.Apply(scene));
  const float rho = 0.8f;
  Effects::IShader* paper = scene.Make("BRDFPaper", {{"m_rColor", scene.Color(Vector3f(rho, rho, rho))}});
  Effects::IShader* sheet = scene.Make("SurfaceAssembly", {{"m_rBRDFBase", paper}, {"m_rLightManager", scene.LightManager()}});
  ASSERT_NE(scene.AddMesh(MakePlane(3.0f), DirectOnly(sheet)), nullptr);
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", Vector3f(kPi, 0, 0)}}),
                           LightFrame(Vector3f(0, 0, 5), Vector3f(0, 0, -1))),
            nullptr);
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", Vector3f(0, 0, kPi)}}),
                           LightFrame(Vector3f(0, 0, -5), Vector3f(0, 0, 1))),
            nullptr);
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(1));
  for (int y = 0; y < kView.height; ++y)
    for (int x = 0; x < kView.width; ++x) ExpectColor(x, y, Vector3f(0.7f * rho, 0.0f, 0.3f * rho), 1e-5f, "the sheet");
}
