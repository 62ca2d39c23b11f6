// White furnace: a Lambertian sphere of albedo rho in an environment of
// constant radiance 1, lit only through indirect diffuse rays (the local GI
// colour off, GI depth 8), renders rho where it covers the picture and 1
// around it; with rho = 1 it vanishes. Both differential modes, and a flat
// "SurfaceConstantColor" as the environment, which must weight what the
// escaping rays see by their throughput as well. Every other
// lobe, the glass and the layered surfaces over white Lambertian children
// never render above 1; those that lose no energy render 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <Orvex/Effects/IShader.h>
#include <quarvel/quarvel_test.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

struct FurnaceCase {
  const char* name;
  float albedo;
  bool differentials;
  const char* environmentClass;  // null: the scene builder's environment
};

const FurnaceCase kFurnaceCases[] = {
    {"WhiteWithDifferentials", 1.0f, true, nullptr},
    {"WhiteWithoutDifferentials", 1.0f, false, nullptr},
    {"GreyWithDifferentials", 0.5f, true, nullptr},
    {"GreyWithoutDifferentials", 0.5f, false, nullptr},
    {"GreyUnderAConstantColour", 0.5f, false, "SurfaceConstantColor"},
};

class FurnaceTest : public ::testing::TestWithParam<FurnaceCase> {};

// Where a pixel of the view below lies: all its samples on the unit sphere
// (seen from above, the unit disc), all beside it, or on its rim.
enum class Coverage { kSphere, kBeside, kRim };

Coverage Where(const TopDownView& view, int x, int y) {
  const float margin = 1.5f * view.PixelWidth();
  const Vector3f p = view.Centre(x, y);
  const float r = std::sqrt(p.x * p.x + p.y * p.y);
  if (r < 1.0f - margin) return Coverage::kSphere;
  return r > 1.0f + margin ? Coverage::kBeside : Coverage::kRim;
}

// Seen from above, the unit sphere covers the disc of radius 1.
const TopDownView kView{1.6f, 1.2f, 32, 24};

// The unit sphere of the surface (GI depth 8 and the root inputs given) in
// an environment of radiance 1 (of the class given, else the builder's),
// rendered with the passes.
void RenderFurnace(SceneBuilder& scene, const SceneBuilder::Options& options,
                   const std::function<Effects::IShader*(SceneBuilder&)>& surface, const ShaderInputs& rootInputs,
                   int passes, const char* environmentClass = nullptr) {
  ASSERT_TRUE(scene.Init(options));
  ASSERT_TRUE(kView.Apply(scene));
  if (environmentClass != nullptr) {
    ASSERT_TRUE(scene.EnvironmentPrimitive().ApplyShader(environmentClass));
    ASSERT_TRUE(scene.Environment()->SetParameter(nullptr, "m_vColor", Vector3f(1.0f, 1.0f, 1.0f)));
  } else {
    ASSERT_TRUE(scene.SetEnvironmentColor(Vector3f(1.0f, 1.0f, 1.0f)));
  }
  ShaderInputs inputs = {{"m_iMaxRayDepthGI", 8}};
  inputs.insert(inputs.end(), rootInputs.begin(), rootInputs.end());
  Effects::IShader* shader = surface(scene);
  ASSERT_NE(shader, nullptr);
  ASSERT_NE(scene.AddMesh(MakeSphere(1.0f, 48, 24), scene.AddMaterial(shader, inputs)), nullptr);
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(passes));
}

std::string FurnaceName(const ::testing::TestParamInfo<FurnaceCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, FurnaceTest, ::testing::ValuesIn(kFurnaceCases), FurnaceName);

TEST_P(FurnaceTest, SphereRendersItsAlbedoInAUniformEnvironment) {
  const FurnaceCase& c = GetParam();
  QuarvelTestReset();
  SceneBuilder scene;
  SceneBuilder::Options options;
  options.differentials = c.differentials;
  ASSERT_NO_FATAL_FAILURE(RenderFurnace(
      scene, options, [&](SceneBuilder& s) { return s.Lambert(Vector3f(c.albedo, c.albedo, c.albedo)); }, {}, 4,
      c.environmentClass));
  const TopDownView& view = kView;

  int covered = 0;
  int around = 0;
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      const Color4f mean = scene.Mean(x, y);
      switch (Where(view, x, y)) {
        case Coverage::kSphere:
          ++covered;
          EXPECT_NEAR(mean.r, c.albedo, 0.02f) << "on the sphere: " << x << ", " << y;
          EXPECT_NEAR(mean.b, c.albedo, 0.02f) << "on the sphere: " << x << ", " << y;
          break;
        case Coverage::kBeside:
          ++around;
          EXPECT_NEAR(mean.g, 1.0f, 1e-5f) << "beside the sphere: " << x << ", " << y;
          break;
        case Coverage::kRim:
          break;
      }
    }
  }
  EXPECT_GT(covered, 200);
  EXPECT_GT(around, 150);
}

namespace {

using SurfaceMaker = std::function<Effects::IShader*(SceneBuilder&)>;

struct LobeCase {
  const char* name;
  SurfaceMaker surface;
  ShaderInputs rootInputs;
  bool keepsEnergy;  // renders 1, not only at most 1
};

// A "SurfaceAssembly" lit by the scene's lights with the lobe as its base.
SurfaceMaker Lobe(const std::string& className, const ShaderInputs& inputs) {
  return [=](SceneBuilder& scene) {
    Effects::IShader* lobe = scene.Make(className, inputs);
    return lobe != nullptr ? scene.Make("SurfaceAssembly", {{"m_rBRDFBase", lobe}, {"m_rLightManager", scene.LightManager()}})
                           : nullptr;
  };
}

Effects::IShader* Grey(SceneBuilder& scene, float value) { return scene.Color(Vector3f(value, value, value)); }

// A layered surface of the class whose array input holds count white
// Lambertian children, with further inputs.
SurfaceMaker Layered(const std::string& className, const std::string& array, int count,
                     std::function<ShaderInputs(SceneBuilder&)> inputs) {
  return [=](SceneBuilder& scene) -> Effects::IShader* {
    std::vector<Effects::IShader*> children;
    for (int i = 0; i < count; ++i) children.push_back(scene.Lambert(Vector3f(1, 1, 1)));
    Effects::IShader* surface = scene.Make(className, inputs(scene));
    return surface != nullptr && scene.SetElements(surface, array, children) ? surface : nullptr;
  };
}

// Both sides' (or base and shellac) children white Lambertian.
SurfaceMaker Pair(const std::string& className, const char* first, const char* second,
                  std::function<ShaderInputs(SceneBuilder&)> more) {
  return [=](SceneBuilder& scene) {
    ShaderInputs inputs = more(scene);
    inputs.emplace_back(first, scene.Lambert(Vector3f(1, 1, 1)));
    inputs.emplace_back(second, scene.Lambert(Vector3f(1, 1, 1)));
    return scene.Make(className, inputs);
  };
}

ShaderInputs None(SceneBuilder&) { return {}; }

const LobeCase kLobeCases[] = {
    {"OrenNayarSmooth", Lobe("BRDFOrenNayar", {}), {}, true},
    {"OrenNayarRough", [](SceneBuilder& s) { return Lobe("BRDFOrenNayar", {{"m_rRoughness", Grey(s, 0.5f)}})(s); }, {}, false},
    {"PhongBroad", [](SceneBuilder& s) { return Lobe("BRDFPhong", {{"m_rGloss", Grey(s, 0.0f)}})(s); }, {}, false},
    {"BlinnBroad", [](SceneBuilder& s) { return Lobe("BRDFBlinn", {{"m_rGloss", Grey(s, 0.0f)}})(s); }, {}, false},
    {"Sheen", Lobe("BRDFSheen", {}), {}, false},
    {"Paper", Lobe("BRDFPaper", {}), {}, false},
    {"AddLambertAndPhong",
     [](SceneBuilder& s) -> Effects::IShader* {
       Effects::IShader* add = s.Make("BRDFAdd");
       Effects::IShader* lambert = s.Make("BRDFLambert", {{"m_rColor", Grey(s, 0.6f)}});
       Effects::IShader* phong = s.Make("BRDFPhong", {{"m_rGloss", Grey(s, 0.0f)}});
       if (add == nullptr || !s.SetElements(add, "m_aBRDFs", {lambert, phong})) return nullptr;
       return s.Make("SurfaceAssembly", {{"m_rBRDFBase", add}, {"m_rLightManager", s.LightManager()}});
     },
     {},
     false},
    // Inner reflections on: the class leaves them out by default, which loses
    // the Fresnel share where a ray leaves the glass.
    {"Glass",
     [](SceneBuilder& s) {
       return s.Make("SurfaceAssemblyDielectric",
                     {{"m_iDoReflect", 1},
                      {"m_iDoBackfaceReflect", 1},
                      {"m_fFresnelIOR", 1.5f},
                      {"m_rReflectProbe", s.Make("RayProbeSpecularReflect")},
                      {"m_rRefractProbe", s.Make("RayProbeSpecularRefract", {{"m_fRefractIOR", 1.5f}})},
                      {"m_rLightManager", s.LightManager()}});
     },
     {{"m_iMaxRayDepthTotal", 16}, {"m_iMaxRayDepthReflect", 8}, {"m_iMaxRayDepthRefract", 12}},
     true},
    {"AngularBlend", Layered("SurfaceAngularBlend", "m_aSurfaces", 2, None), {}, true},
    {"AdditiveAngularBlend",
     Layered("SurfaceAngularBlend", "m_aSurfaces", 2, [](SceneBuilder&) { return ShaderInputs{{"m_iAdditive", 1}}; }),
     {},
     false},
    {"WorldAngularBlend", Layered("SurfaceWorldAngularBlend", "m_aSurfaces", 3, None), {}, true},
    {"FresnelBlend",
     Layered("SurfaceFresnelBlend", "m_aSurfaces", 2,
             [](SceneBuilder& s) { return ShaderInputs{{"m_rIOR", Grey(s, 1.5f)}}; }),
     {},
     true},
    {"DoubleSided", Pair("SurfaceDoubleSided", "m_rFacingColor", "m_rBackColor",
                         [](SceneBuilder&) { return ShaderInputs{{"m_fBlendAmount", 0.3f}}; }),
     {},
     true},
    {"Shellac", Pair("TolvekSurfaceShellac", "m_rBase", "m_rShellac",
                     [](SceneBuilder& s) { return ShaderInputs{{"m_rAmount", Grey(s, 0.5f)}}; }),
     {},
     true},
};

class LobeFurnaceTest : public ::testing::TestWithParam<LobeCase> {};

std::string LobeName(const ::testing::TestParamInfo<LobeCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, LobeFurnaceTest, ::testing::ValuesIn(kLobeCases), LobeName);

// The sphere's mean over the pixels it covers stays at most 1 (1 within
// noise for surfaces that keep all energy); single pixels only noise above.
TEST_P(LobeFurnaceTest, SphereNeverRendersAboveTheEnvironment) {
  const LobeCase& c = GetParam();
  QuarvelTestReset();
  SceneBuilder scene;
  ASSERT_NO_FATAL_FAILURE(RenderFurnace(scene, SceneBuilder::Options(), c.surface, c.rootInputs, 8));
  const TopDownView& view = kView;
  double sum = 0.0;
  int covered = 0;
  for (int y = 0; y < view.height; ++y) {
    for (int x = 0; x < view.width; ++x) {
      if (Where(view, x, y) != Coverage::kSphere) continue;
      const Color4f mean = scene.Mean(x, y);
      sum += mean.g;
      ++covered;
    }
  }
  ASSERT_GT(covered, 200);
  const double average = sum / covered;
  EXPECT_LE(average, 1.01);
  if (c.keepsEnergy) { EXPECT_GE(average, 0.97); }
}
