// Lights placed relative to the camera: the application's default light
// turns with the view and stands outside the scene against its direction; a
// view-based light takes its data's direction in camera space on every
// update; the null light is a bare instance shader.

#include <cmath>
#include <memory>

#include <ulvane/KvViewport.h>

#include <Orvex/Matrix.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "LightFixture.h"
#include "Scene/TolvekDefaultLightWrapper.h"
#include "Scene/TolvekNullLight.h"
#include "Scene/TolvekViewBasedLight.h"

namespace {

// A quarter turn about z, and a turn of 30 degrees about x after it, as
// row-major world-to-camera matrices (points are row vectors).
const float kQuarterTurn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kTilted[16] = {0, 0.8660254f, 0.5f, 0, -1, 0, 0, 0, 0, -0.5f, 0.8660254f, 0, 0, 0, 0, 1};

Orvex::Vector3f ToFloats(const KV_3dVector& v) {
  return Orvex::Vector3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

class CameraRelativeLight : public LightTest {
 protected:
  // The world direction carried back into the camera by the scene's
  // world-to-camera matrix.
  Orvex::Vector3f InCamera(const KV_3dVector& world) {
    const Orvex::Matrix34f worldToCamera(Orvex::Matrix44f(Server().GetWorldToCamera()));
    return worldToCamera.TransformVector(ToFloats(world));
  }
  void PlaceCamera(const KV_3dPoint& location) {
    KV_3dmView view;
    view.m_vp.SetCameraFrame(location, KV_3dVector(-1, 0, 0), KV_3dVector(0, 0, 1));
    Server().SetView(view);
  }
  static void ExpectNear(const Orvex::Vector3f& a, const Orvex::Vector3f& b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << "coordinate " << i;
  }
  // Where the light's instance shader puts its origin and its forward axis.
  static void ExpectShaderFrame(CTolvekLightWrapper& light, const KV_Light& host) {
    Orvex::Matrix44f matrix;
    ASSERT_TRUE(light.GetLightInstanceShader()->GetParameter("m_mLightToWorld")->Get(matrix));
    const Orvex::Matrix34f toWorld(matrix);
    KV_3dVector unit = host.m_direction;
    unit.Unitize();
    ExpectNear(toWorld.TransformVector(Orvex::Vector3f(0, 0, -1)), ToFloats(unit));
    const Orvex::Vector3f origin = toWorld.TransformPoint(Orvex::Vector3f(0, 0, 0));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(origin[i], (&host.m_location.x)[i], 1e-3) << i;
  }
};

TEST_F(CameraRelativeLight, TheDefaultLightTurnsWithTheViewAndKeepsItsCameraDirection) {
  CTolvekDefaultLightWrapper light(&Server());
  ASSERT_TRUE(light.Create());
  const Orvex::Vector3f cameraDirection = light.CameraDirection();
  EXPECT_NEAR(cameraDirection.Length(), 1.0f, 1e-6);
  EXPECT_EQ(DumpShaderTree(light.GetLightInstanceShader()).at("m_rLight"), "LightDirect");
  ExpectNear(InCamera(light.Data().Light().m_direction), cameraDirection);
  ExpectShaderFrame(light, light.Data().Light());

  for (const float* turn : {kQuarterTurn, kTilted}) {
    const KV_3dVector before = light.Data().Light().m_direction;
    Server().SetWorldToCamera(turn);
    ASSERT_TRUE(light.Refresh());
    const KV_3dVector after = light.Data().Light().m_direction;
    EXPECT_GT((after - before).Length(), 0.1) << "the light turned with the view";
    ExpectNear(InCamera(after), cameraDirection);
    ExpectNear(light.CameraDirection(), cameraDirection);
    ExpectShaderFrame(light, light.Data().Light());
  }
}

TEST_F(CameraRelativeLight, TheLightStandsTwiceTheSceneRadiusAwayAgainstItsDirection) {
  struct Case {
    KV_3dPoint camera;
    double radius;  // farthest point of the box, grown to hold the camera
  };
  const Case cases[] = {
      {{0.5, 0.25, 0}, std::sqrt(3.0)},
      {{10, 0, 0}, std::sqrt(10.5 * 10.5 + 1 + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    Server().SetSceneBoundingBox(KV_BoundingBox(KV_3dPoint(-1, -1, -1), KV_3dPoint(1, 1, 1)));
    PlaceCamera(c.camera);
    CTolvekDefaultLightWrapper light(&Server());
    ASSERT_TRUE(light.Create());
    const KV_Light& host = light.Data().Light();
    KV_3dVector unit = host.m_direction;
    unit.Unitize();
    const KV_3dVector fromOrigin = host.m_location - KV_3dPoint(0, 0, 0);
    // The direction comes through single precision.
    EXPECT_NEAR(fromOrigin.Length(), 2 * c.radius, 1e-6 * c.radius);
    EXPECT_NEAR(KV_DotProduct(fromOrigin, unit), -2 * c.radius, 1e-6 * c.radius)
        << "it shines from outside towards the scene";
  }
}

TEST_F(CameraRelativeLight, AViewBasedLightRepeatsItsResultForOneCameraAndLeavesTheDataAlone) {
  CTolvekPelkLightData data = LightData(KV_Light::world_directional_light);
  data.m_bViewBased = true;
  const CTolvekPelkLightData original = data;
  CTolvekViewBasedLight light(&Server());
  Server().SetWorldToCamera(kTilted);
  ASSERT_TRUE(light.Init(data));
  const ShaderTree first = DumpShaderTree(light.GetLightInstanceShader());
  ASSERT_TRUE(light.Update(data));
  EXPECT_EQ(DumpShaderTree(light.GetLightInstanceShader()), first);
  EXPECT_TRUE(data == original);

  // The data's direction is the one in camera space.
  Orvex::Matrix44f matrix;
  ASSERT_TRUE(light.GetLightInstanceShader()->GetParameter("m_mLightToWorld")->Get(matrix));
  const Orvex::Vector3f forward = Orvex::Matrix34f(matrix).TransformVector(Orvex::Vector3f(0, 0, -1));
  const KV_3dVector world(forward.x, forward.y, forward.z);
  ExpectNear(InCamera(world), Orvex::Vector3f(0, 0, -1));

  Server().SetWorldToCamera(kQuarterTurn);
  ASSERT_TRUE(light.Update(data));
  EXPECT_NE(DumpShaderTree(light.GetLightInstanceShader()), first);
}

TEST_F(CameraRelativeLight, TheNullLightIsABareInstanceShaderMadeAfresh) {
  CTolvekNullLight light(&Server());
  EXPECT_EQ(light.GetLightInstanceShader(), nullptr);
  ASSERT_TRUE(light.Create());
  const ShaderTree tree = DumpShaderTree(light.GetLightInstanceShader());
  EXPECT_EQ(tree.at(""), "LightInstanceStandard");
  EXPECT_EQ(tree.at("m_rLight"), "LightNull") << "the class default stays";
  const int live = CountLive(*Session()).shaders;
  ASSERT_TRUE(light.Create());
  EXPECT_EQ(CountLive(*Session()).shaders, live) << "a second creation gives back the first shader";
  EXPECT_TRUE(light.Refresh());
  EXPECT_FALSE(light.IsActive());
  light.Release();
  EXPECT_EQ(light.GetLightInstanceShader(), nullptr);
  EXPECT_EQ(CountLive(*Session()).shaders, live - 2) << "the shader and its default geometry";
}

}  // namespace
