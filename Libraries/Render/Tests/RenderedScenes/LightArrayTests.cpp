// Light-shader arrays on a rendered picture: two point lights of their own
// colours and places, with sharp shadows of a box on a plane, as elements of
// "LightPointArray" (made by the light-shader manager, placed by
// "LightInstanceStandardArray" elements, received by "LightManagerArray")
// light the scene exactly as two plain "LightPoint" lights in a
// "LightManager" do.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/MgrLightShaders.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr int kWidth = 32;
constexpr int kHeight = 24;
const TopDownView kView{2.0f, 1.5f, kWidth, kHeight};

struct PointLight {
  Vector3f position;
  Vector3f color;
};
const PointLight kLights[] = {{Vector3f(-1.0f, 0.5f, 3.0f), Vector3f(1.0f, 0.6f, 0.3f)},
                              {Vector3f(1.5f, -0.5f, 2.0f), Vector3f(0.2f, 0.5f, 1.2f)}};

// A plane and a unit box of albedo 0.8 lit directly only by the lights the
// light manager given holds (the scene's own when null).
void AddGeometry(SceneBuilder& scene, Effects::IShader* lightManager) {
  ShaderInputs inputs;
  if (lightManager != nullptr) inputs.emplace_back("m_rLightManager", lightManager);
  Entities::MaterialEffect* matte =
      scene.AddMaterial(scene.Lambert(Vector3f(0.8f, 0.8f, 0.8f), inputs), {{"m_iMaxGIRays", 0}});
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), matte), nullptr);
  ASSERT_NE(scene.AddMesh(MakeBox(Vector3f(0.5f, 0.5f, 0.5f)), matte, Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0.5f)),
            nullptr);
}

// The mean image of the scene with the lights in place.
void Render(SceneBuilder& scene, std::vector<Color4f>& picture) {
  ASSERT_TRUE(scene.Open(kWidth, kHeight));
  ASSERT_TRUE(scene.RenderPasses(2));
  picture = scene.MeanImage();
}

// The lights as plain "LightPoint" shaders in the scene's "LightManager".
void RenderPlainLights(std::vector<Color4f>& picture) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  ASSERT_TRUE(kView.Apply(scene));
  for (const PointLight& light : kLights)
    ASSERT_NE(scene.AddLight(scene.Make("LightPoint", {{"m_vColor", light.color}, {"m_rShadow", scene.Shadow()}}),
                             LightFrame(light.position, Vector3f(0, 0, -1))),
              nullptr);
  ASSERT_NO_FATAL_FAILURE(AddGeometry(scene, nullptr));
  ASSERT_NO_FATAL_FAILURE(Render(scene, picture));
}

// The lights as elements of the light-shader manager's arrays, received by
// a "LightManagerArray" that the materials use.
class ArrayLights {
 public:
  explicit ArrayLights(SceneBuilder& scene) : m_scene(scene) {}
  ~ArrayLights() { m_arrays.Shutdown(); }

  Effects::IShader* Build() {
    if (!m_arrays.Init(m_scene.Manager().GetMgrEffects(), GetMgrConsole())) {
      ADD_FAILURE() << "the light-shader manager does not start";
      return nullptr;
    }
    Effects::IShader* shadow = Element("ShadowSharpArray", {{"m_fBias", 0.01f},
                                                            {"m_iDoTransparency", 1},
                                                            {"m_fIntensity", 1.0f},
                                                            {"m_bEmitDifferentials", false},
                                                            {"m_hAccumulator", m_scene.ShadowPrimitive().GetIQVPrimitive()}});
    if (shadow == nullptr) return nullptr;
    std::vector<Effects::IShader*> instances;
    for (const PointLight& light : kLights) {
      Effects::IShader* point = Element("LightPointArray", {{"m_vColor", light.color},
                                                            {"m_rShadow", shadow},
                                                            {"m_rTexture", m_scene.Make("TextureWhite")},
                                                            {"m_fMinDistance", 0.001f},
                                                            {"m_fIllumDiffuse", 1.0f},
                                                            {"m_fIllumSpecular", 1.0f},
                                                            {"m_bBackShadowingOn", true}});
      const Matrix44f lightToWorld = LightFrame(light.position, Vector3f(0, 0, -1));
      Matrix44f worldToLight;
      if (point == nullptr || !lightToWorld.Inverse(worldToLight)) return nullptr;
      Effects::IShader* instance = Element("LightInstanceStandardArray", {{"m_rLight", point},
                                                                          {"m_mLightToWorld", lightToWorld},
                                                                          {"m_mWorldToLight", worldToLight},
                                                                          {"m_bIsIlluminating", true}});
      if (instance == nullptr) return nullptr;
      instances.push_back(instance);
    }
    Result result;
    Effects::IShader* receiver = m_arrays.CreateShader("LightManagerArray", &result);
    if (receiver == nullptr) {
      ADD_FAILURE() << "no receiver: " << result.ToString();
      return nullptr;
    }
    if (!m_scene.SetElements(receiver, "m_aLightInstances", instances)) return nullptr;
    EXPECT_TRUE(m_arrays.Update(false));
    return receiver;
  }

 private:
  Effects::IShader* Element(const std::string& className, const ShaderInputs& inputs) {
    Result result;
    Effects::IShader* element = m_arrays.CreateShader(className, &result);
    EXPECT_NE(element, nullptr) << className << ": " << result.ToString();
    return element != nullptr && m_scene.Set(element, inputs) ? element : nullptr;
  }

  SceneBuilder& m_scene;
  Effects::MgrLightShaders m_arrays;
};

void RenderArrayLights(std::vector<Color4f>& picture) {
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_TRUE(scene.Init());
  ASSERT_TRUE(kView.Apply(scene));
  ArrayLights lights(scene);  // shut down before the scene
  Effects::IShader* receiver = lights.Build();
  ASSERT_NE(receiver, nullptr);
  ASSERT_NO_FATAL_FAILURE(AddGeometry(scene, receiver));
  ASSERT_NO_FATAL_FAILURE(Render(scene, picture));
}

}  // namespace

TEST(RenderedScenesLightArrays, ArrayElementsLightThePlaneAsPlainLightsDo) {
  std::vector<Color4f> plain;
  ASSERT_NO_FATAL_FAILURE(RenderPlainLights(plain));
  std::vector<Color4f> fromArrays;
  ASSERT_NO_FATAL_FAILURE(RenderArrayLights(fromArrays));
  ASSERT_EQ(plain.size(), static_cast<size_t>(kWidth * kHeight));
  ASSERT_EQ(fromArrays.size(), plain.size());

  // Direct light and sharp shadows carry no noise: the pictures agree.
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_NEAR(fromArrays[i].r, plain[i].r, 1e-5f) << "pixel " << i;
    EXPECT_NEAR(fromArrays[i].g, plain[i].g, 1e-5f) << "pixel " << i;
    EXPECT_NEAR(fromArrays[i].b, plain[i].b, 1e-5f) << "pixel " << i;
  }
  // Both lights reach the plane (albedo x colour x cos / pi each, no decay)
  // and the box's shadows take some of it away.
  int open = 0;
  int shadowed = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!kView.Outside(x, y, -0.5f, 0.5f, -0.5f, 0.5f)) continue;
      const Vector3f p = kView.Centre(x, y);
      float unshadowed = 0.0f;
      for (const PointLight& light : kLights) {
        const Vector3f toLight = light.position - p;
        unshadowed += 0.8f * light.color.y * toLight.z / std::sqrt(DotProd(toLight, toLight)) / 3.14159265f;
      }
      const float value = plain[static_cast<size_t>(y * kWidth + x)].g;
      if (std::fabs(value - unshadowed) < 0.02f * unshadowed) ++open;
      if (value < 0.9f * unshadowed) ++shadowed;
    }
  }
  EXPECT_GT(open, 300);
  EXPECT_GT(shadowed, 20);
}
