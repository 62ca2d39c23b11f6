// Transparent and reflective materials seen straight down or through a
// prism, with exact Fresnel values: the plug-in's material surface as the
// basic material builds it splits reflectivity, transparency and the
// diffuse rest; a right-angle prism reflects totally at its long face at
// an IOR past the critical angle and lets light through below it; slabs of
// an exponential absorber transmit the colour law for their thickness.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <quarvel/quarvel_test.h>

#include <Orvex/Result.h>
#include <Orvex/Effects/IShader.h>

#include "SceneBuilder.h"
#include "TopDownView.h"

using namespace Orvex;
using namespace Orvex::Render::Testing;

namespace {

constexpr float kPi = 3.14159265358979f;

// Exact unpolarised reflectance of light meeting the boundary of a medium of
// index ior at the cosine, from outside or (inside) from within; 1 past the
// critical angle.
double Fresnel(double cosine, double ior, bool inside) {
  const double eta = inside ? 1.0 / ior : ior;
  const double sin2t = (1.0 - cosine * cosine) / (eta * eta);
  if (sin2t >= 1.0) return 1.0;
  const double cost = std::sqrt(1.0 - sin2t);
  const double rs = (cosine - eta * cost) / (cosine + eta * cost);
  const double rp = (eta * cosine - cost) / (eta * cosine + cost);
  return 0.5 * (rs * rs + rp * rp);
}

const TopDownView kView{1.5f, 1.125f, 32, 24};

// The x range of strip k of three over [-1.5, 1.5].
float StripLeft(int k) { return -1.5f + static_cast<float>(k); }

class DielectricTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ASSERT_TRUE(scene.Init());
    ASSERT_TRUE(kView.Apply(scene));
  }
  // The mean colour of the pixels that lie wholly in strip k (not
  // straddling its borders), and how many there are.
  Vector3f StripMean(int k, int& count) const {
    Vector3f sum;
    count = 0;
    for (int y = 0; y < kView.height; ++y)
      for (int x = 0; x < kView.width; ++x) {
        if (!kView.Inside(x, y, StripLeft(k), StripLeft(k) + 1.0f, -kView.halfHeight, kView.halfHeight)) continue;
        const Color4f mean = scene.Mean(x, y);
        sum += Vector3f(mean.r, mean.g, mean.b);
        ++count;
      }
    return count > 0 ? sum / static_cast<float>(count) : sum;
  }
  SceneBuilder scene;
};

struct BasicCase {
  const char* name;
  float reflectivity;
  float transparency;
  int fresnelSwitch;
  double reflected;    // R
  double transmitted;  // T
};

// F at normal incidence for IOR 1.52: ((1.52 - 1) / 2.52)^2 = 4.26 %.
const double kF0 = Fresnel(1.0, 1.52, false);
const BasicCase kBasicCases[3] = {
    {"Reflectivity30", 0.3f, 0.0f, 0, 0.3, 0.0},
    {"ClearAt152", 0.0f, 1.0f, 0, kF0, 1.0 - kF0},
    {"FresnelSwitchOnA99Reflector", 0.99f, 0.0f, 1, kF0, 0.0},
};

}  // namespace

// Three strips of the material over a white Lambertian base, seen straight
// down: reflection rays see red, refraction rays green, and a blue light
// overhead of irradiance pi lights the base, so each pixel shows (R, T,
// 1 - R - T) exactly.
TEST_F(DielectricTest, BasicMaterialSplitsReflectionTransmissionAndDiffuse) {
  ASSERT_TRUE(scene.Set(scene.Environment(), {{"m_rReflectionTexture", scene.Color(Vector3f(1, 0, 0))},
                                              {"m_rEnvironmentTexture", scene.Color(Vector3f(0, 1, 0))},
                                              {"m_iRefractionUsesReflectionTexture", 0}}));
  ASSERT_NE(scene.AddLight(scene.Make("LightDirect", {{"m_vColor", Vector3f(0, 0, kPi)}}),
                           LightFrame(Vector3f(0, 0, 5), Vector3f(0, 0, -1))),
            nullptr);
  for (int k = 0; k < 3; ++k) {
    const BasicCase& c = kBasicCases[k];
    Effects::IShader* transparency = scene.Color(Vector3f(c.transparency, c.transparency, c.transparency));
    Effects::IShader* reflectivity = scene.Make(
        "TextureKV_MaterialReflectivity",
        {{"m_rTransparency", transparency},
         {"m_iFresnelHack", c.fresnelSwitch},
         {"m_rReflectivity", scene.Color(Vector3f(c.reflectivity, c.reflectivity, c.reflectivity))},
         {"m_fFresnelIOR", 1.52f}});
    Effects::IShader* refractivity =
        scene.Make("TextureKV_MaterialRefractivity", {{"m_fFresnelIOR", 1.52f}, {"m_rTransparency", transparency}});
    Effects::IShader* surface = scene.Make(
        "SurfaceKV_MaterialAssembly",
        {{"m_rBRDFBase", scene.Make("BRDFLambert", {{"m_rColor", scene.Color(Vector3f(1, 1, 1))}})},
         {"m_iDoReflect", 1},
         {"m_iDoBackfaceReflect", c.transparency >= 1.0f ? 0 : 1},
         {"m_rReflectProbe", scene.Make("RayProbeSpecularReflect")},
         {"m_rReflectColor", reflectivity},
         {"m_iDoRefract", c.transparency > 0.0f ? 1 : 0},
         {"m_rRefractProbe", scene.Make("RayProbeSpecularRefract", {{"m_fRefractIOR", 1.52f}})},
         {"m_rRefractColor", refractivity},
         {"m_rLightManager", scene.LightManager()}});
    ASSERT_NE(surface, nullptr);
    // The vertex colours the surface stores go unused here.
    Result result;
    ASSERT_TRUE(surface->SetCoord(&result, "m_vVertexColors", "Coord")) << result.ToString();
    ASSERT_NE(scene.AddMesh(MakePlane(0.5f), scene.AddMaterial(surface, {{"m_iMaxGIRays", 0}}),
                            Matrix34f(1, 0, 0, 0, 3, 0, 0, 0, 1, StripLeft(k) + 0.5f, 0, 0)),
              nullptr);
  }
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(2));
  for (int k = 0; k < 3; ++k) {
    const BasicCase& c = kBasicCases[k];
    int count = 0;
    const Vector3f mean = StripMean(k, count);
    ASSERT_GE(count, 100) << c.name;
    EXPECT_NEAR(mean.x, c.reflected, 1e-4) << c.name << ": reflected";
    EXPECT_NEAR(mean.y, c.transmitted, 1e-4) << c.name << ": transmitted";
    EXPECT_NEAR(mean.z, 1.0 - c.reflected - c.transmitted, 1e-4) << c.name << ": diffuse";
  }
}

namespace {

// A right-angle prism along y (|y| <= 1): the top face z = 1, the upright
// face x = 1 and the long face through (-1, 1) and (1, -1) facing down and
// to -x; flat normals, no texture coordinates.
TriangleMesh MakePrism() {
  TriangleMesh mesh;
  const auto quad = [&mesh](const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d,
                            const Vector3f& normal) {
    const unsigned first = static_cast<unsigned>(mesh.positions.size());
    for (const Vector3f& p : {a, b, c, d}) {
      mesh.positions.push_back(p);
      mesh.normals.push_back(normal);
      mesh.coords.push_back(Vector3f(0, 0, 0));
    }
    mesh.faces.push_back({first, first + 1, first + 2});
    mesh.faces.push_back({first, first + 2, first + 3});
  };
  const float s = std::sqrt(0.5f);
  quad(Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1), Vector3f(0, 0, 1));
  quad(Vector3f(1, -1, 1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(1, 1, 1), Vector3f(1, 0, 0));
  quad(Vector3f(-1, -1, 1), Vector3f(-1, 1, 1), Vector3f(1, 1, -1), Vector3f(1, -1, -1), Vector3f(-s, 0, -s));
  // The two end triangles.
  for (const float y : {-1.0f, 1.0f}) {
    const unsigned first = static_cast<unsigned>(mesh.positions.size());
    for (const Vector3f& p : {Vector3f(-1, y, 1), Vector3f(1, y, 1), Vector3f(1, y, -1)}) {
      mesh.positions.push_back(p);
      mesh.normals.push_back(Vector3f(0, y, 0));
      mesh.coords.push_back(Vector3f(0, 0, 0));
    }
    if (y < 0.0f) mesh.faces.push_back({first, first + 2, first + 1});
    else mesh.faces.push_back({first, first + 1, first + 2});
  }
  return mesh;
}

struct PrismCase {
  const char* name;
  float ior;
  int backfaceReflect;
};

const PrismCase kPrismCases[] = {
    // As the glass material sets it: reflections off inner faces not traced.
    {"Ior15WithoutInnerReflections", 1.5f, 0},
    {"Ior15", 1.5f, 1},
    {"Ior12", 1.2f, 1},
};

class PrismTest : public DielectricTest, public ::testing::WithParamInterface<PrismCase> {};

std::string PrismName(const ::testing::TestParamInfo<PrismCase>& info) { return info.param.name; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(RenderedScenes, PrismTest, ::testing::ValuesIn(kPrismCases), PrismName);

// Light enters the top face straight down and meets the long face at 45
// degrees from inside. What it lets through reaches a red floor below; what
// it reflects leaves the upright face straight towards a green wall. Past
// the critical angle (IOR 1.5: 41.8 degrees) the prism shows the wall alone,
// whether inner reflections are traced or not; at IOR 1.2 (56.4 degrees)
// both, by exact Fresnel.
TEST_P(PrismTest, PastTheCriticalAngleOnlyReflectionLeavesThePrism) {
  const PrismCase& c = GetParam();
  ASSERT_NE(scene.AddMesh(MakePlane(20.0f), scene.AddMaterial(scene.Glow(scene.Color(Vector3f(1, 0, 0))), {{"m_iMaxGIRays", 0}}),
                          Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -3)),
            nullptr);
  ASSERT_NE(scene.AddMesh(MakePlane(20.0f), scene.AddMaterial(scene.Glow(scene.Color(Vector3f(0, 1, 0))), {{"m_iMaxGIRays", 0}}),
                          Matrix34f(0, 0, 1, 0, 1, 0, -1, 0, 0, 4, 0, 0)),
            nullptr);
  Effects::IShader* glass = scene.Make(
      "SurfaceAssemblyDielectric",
      {{"m_iDoReflect", 1},
       {"m_iDoBackfaceReflect", c.backfaceReflect},
       {"m_fFresnelIOR", c.ior},
       {"m_rReflectProbe", scene.Make("RayProbeSpecularReflect")},
       {"m_rRefractProbe", scene.Make("RayProbeSpecularRefract", {{"m_fRefractIOR", c.ior}})},
       {"m_rLightManager", scene.LightManager()}});
  ASSERT_NE(scene.AddMesh(MakePrism(), scene.AddMaterial(glass, {{"m_iMaxGIRays", 0}})), nullptr);
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(1));

  const double enter = 1.0 - Fresnel(1.0, c.ior, false);
  const double inner = Fresnel(std::sqrt(0.5), c.ior, true);
  const double red = enter * (1.0 - inner);
  const double green = enter * inner * (1.0 - Fresnel(1.0, c.ior, true));
  // Light the upright face reflects back inside is left out: at most F0 of
  // the reflected share, and none when inner reflections are not traced.
  const double tolerance = (c.backfaceReflect != 0 ? enter * inner * Fresnel(1.0, c.ior, true) : 0.0) + 1e-4;
  int count = 0;
  for (int y = 0; y < kView.height; ++y)
    for (int x = 0; x < kView.width; ++x) {
      if (!kView.Inside(x, y, -1.0f, 1.0f, -1.0f, 1.0f)) continue;
      const Color4f mean = scene.Mean(x, y);
      ASSERT_NEAR(mean.r, red, tolerance) << x << ", " << y;
      ASSERT_NEAR(mean.g, green, tolerance) << x << ", " << y;
      ++count;
    }
  EXPECT_GE(count, 200);
}

// Three slabs of glass of thickness 0.5, 1 and 3 over a white glowing
// floor, with an exponential absorber of colour c reaching its full effect
// at distance 2 (start 0, scale 1/2) and absorptivity a: light crossing a
// slab keeps exp(s a ln c), s = min(d / 2, 1), besides the two faces'
// Fresnel losses (inner reflections not traced).
TEST_F(DielectricTest, ExponentialAbsorberTransmitsTheColourLawOfTheThickness) {
  const float thickness[3] = {0.5f, 1.0f, 3.0f};
  const Vector3f color(0.25f, 0.5f, 0.8f);
  const Vector3f absorptivity(1.0f, 0.5f, 2.0f);
  ASSERT_NE(scene.AddMesh(MakePlane(4.0f), scene.AddMaterial(scene.Glow(scene.Color(Vector3f(1, 1, 1))), {{"m_iMaxGIRays", 0}}),
                          Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1)),
            nullptr);
  for (int k = 0; k < 3; ++k) {
    Effects::IShader* absorber = scene.Make("AbsorptionExponentialRGB", {{"m_rColor", scene.Color(color)},
                                                                        {"m_fTStart", 0.0f},
                                                                        {"m_fTScale", 0.5f},
                                                                        {"m_vAbsorptivity", absorptivity}});
    Effects::IShader* glass = scene.Make("SurfaceAssemblyDielectric",
                                         {{"m_rRefractProbe", scene.Make("RayProbeSpecularRefract", {{"m_fRefractIOR", 1.5f}})},
                                          {"m_iDoAbsorption", 1},
                                          {"m_rAbsorptionFunc", absorber},
                                          {"m_rLightManager", scene.LightManager()}});
    const float half = thickness[k] / 2.0f;
    ASSERT_NE(scene.AddMesh(MakeBox(Vector3f(0.5f, 2.0f, half)), scene.AddMaterial(glass, {{"m_iMaxGIRays", 0}}),
                            Matrix34f(1, 0, 0, 0, 1, 0, 0, 0, 1, StripLeft(k) + 0.5f, 0, half)),
              nullptr);
  }
  ASSERT_TRUE(scene.Open(kView.width, kView.height));
  ASSERT_TRUE(scene.RenderPasses(1));
  const double faces = (1.0 - Fresnel(1.0, 1.5, false)) * (1.0 - Fresnel(1.0, 1.5, true));
  for (int k = 0; k < 3; ++k) {
    const double s = std::fmin(thickness[k] / 2.0, 1.0);
    int count = 0;
    const Vector3f mean = StripMean(k, count);
    ASSERT_GE(count, 100) << "slab " << k;
    EXPECT_NEAR(mean.x, faces * std::exp(s * absorptivity.x * std::log(color.x)), 1e-4) << "slab " << k;
    EXPECT_NEAR(mean.y, faces * std::exp(s * absorptivity.y * std::log(color.y)), 1e-4) << "slab " << k;
    EXPECT_NEAR(mean.z, faces * std::exp(s * absorptivity.z * std::log(color.z)), 1e-4) << "slab " << k;
  }
}
