// The arrays each integrator writes after Update, read back from the
// stand-in's buffers.

#include <cmath>

#include <Orvex/PointMapper.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Render/IntegratorInstance.h>
#include <Orvex/Render/ImportanceSamplerSphere.h>
#include <Orvex/Render/Integrators.h>

#include "IntegratorFixture.h"

using namespace Orvex;
using namespace Orvex::Render;

namespace {

// Feeds chosen samples to the manager, lets Update run the integrators, and compares the arrays
// they write with known points. Kinds with one array per class are read through the class name,
// while the direction and colour kind is read through the shader of the instance. A table covers
// the simple warps, and separate tests cover the linear, cube, importance-sampled and shared-disc
// cases. Handles have to be acquired before Update, since that is the call that fills their
// arrays.
constexpr float kTolerance = 1e-5f;

struct WarpCase {
  const char* name;
  IMgrIntegrators::IntegratorType type;
  const char* className;
  std::vector<Vector2f> samples;
  // Needs one entry per sample, because the test indexes it by sample.
  std::vector<Vector3f> expected;  // z unused for two-component arrays
};

// The samples are picked so that the results fall on axes, centres or edges that can be checked by
// eye. In the cosine lobe x = -1 lands on the axis whatever y is, so -0.5 and 0.7 both give (0, 0,
// 1). The disc keeps its centre and its edge points on the axes, and the rectangle changes
// nothing.
const WarpCase kWarpCases[] = {
    {"SphereCorners", IMgrIntegrators::kIntegrator_Sphere, "IntegratorSphere", {{1, 1}, {-1, -1}}, {{0, 0, -1}, {0, 0, 1}}},
    {"SphereEquator", IMgrIntegrators::kIntegrator_Sphere, "IntegratorSphere", {{0, 0}}, {{0, 1, 0}}},
    {"Hemisphere", IMgrIntegrators::kIntegrator_Hemisphere, "IntegratorHemisphere", {{0.25f, -1}, {0.25f, 0}},
     {{0, 0, -1}, {0, 1, 0}}},
    {"CosineLobe", IMgrIntegrators::kIntegrator_CosineLobe, "IntegratorCosineLobe", {{-1, -0.5f}, {-1, 0.7f}, {1, 0}},
     {{0, 0, 1}, {0, 0, 1}, {-1, 0, 0}}},
    {"VariableAngle", IMgrIntegrators::kIntegrator_VariableAngle, "IntegratorVariableAngle", {{-1, 0.3f}, {1, -1}},
     {{0, 0, 1}, {1, 0, 0}}},
    {"Disc", IMgrIntegrators::kIntegrator_Disc, "IntegratorDisc", {{1, 0}, {0, 0}, {0, -1}}, {{1, 0, 0}, {0, 0, 0}, {0, -1, 0}}},
    {"Rect", IMgrIntegrators::kIntegrator_Rect, "IntegratorRect", {{0.5f, -0.25f}, {-1, 1}}, {{0.5f, -0.25f, 0}, {-1, 1, 0}}},
};

class IntegratorWarp : public IntegratorFixture, public ::testing::WithParamInterface<WarpCase> {};

// Compares by component, so a failure names the axis that is off as well as the element.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, int index) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << index;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << index;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << index;
}

}  // namespace

TEST_P(IntegratorWarp, ArrayHoldsTheWarpedSamples) {
  const WarpCase& c = GetParam();
  InitWith(c.samples);
  IIntegrator* handle = integrators.AcquireIntegrator(c.type);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(integrators.Update(1, 1, 1));
  Effects::IParameter* array = StaticInput(c.className, "m_aSamples");
  ASSERT_NE(array, nullptr);
  const int n = static_cast<int>(c.samples.size());
  // A fatal check, because the loop below relies on the array having one element per sample.
  ASSERT_EQ(array->GetLength(), n);
  for (int i = 0; i < n; ++i) {
    Vector3f actual;
    // Disc and rectangle arrays have two components. They are padded with z = 0, so one comparison
    // serves every kind in the table.
    if (array->GetTypeSpecifier() == Effects::kType_Vec2) {
      Vector2f value;
      ASSERT_TRUE(array->Get(value, i));
      actual = Vector3f(value.x, value.y, 0);
    } else {
      ASSERT_TRUE(array->Get(actual, i));
    }
    ExpectNear(actual, c.expected[i], i);
  }
  integrators.ReleaseIntegrator(handle);
}

INSTANTIATE_TEST_SUITE_P(Kinds, IntegratorWarp, ::testing::ValuesIn(kWarpCases),
                         [](const ::testing::TestParamInfo<WarpCase>& info) { return std::string(info.param.name); });

TEST_F(IntegratorFixture, LinearTakesXAndCubeBuildsPointsFromPairsOfSequences) {
  InitWith({{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}});
  IIntegrator* linear = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Linear);
  ASSERT_TRUE(integrators.Update(1, 1, 1));
  // Exact comparison is possible because x is copied without arithmetic and y is dropped.
  EXPECT_EQ(Elements<float>(StaticInput("IntegratorLinear", "m_aSamples"), 3), (std::vector<float>{0.1f, 0.3f, 0.5f}));

  // The manager never makes a Cube integrator: it is made and driven here.
  IntegratorCube cube;
  ASSERT_TRUE(cube.Init(&integrators, &effects));
  ASSERT_TRUE(cube.Generate());
  const std::vector<Vector3f> points = Elements<Vector3f>(StaticInput("IntegratorCube", "m_aSamples"), 3);
  // A pair gives the same point twice: x and y of its first entry, then x of its second as z.
  // Entries 0 and 1 thus both give (0.1, 0.2, 0.3). Entry 2 has no partner and wraps round to
  // entry 0, which gives (0.5, 0.6, 0.1).
  const std::vector<Vector3f> expected = {{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, {0.5f, 0.6f, 0.1f}};
  for (int i = 0; i < 3; ++i) ExpectNear(points[i], expected[i], i);
  cube.Shutdown();
  // After Shutdown the integrator must refuse to generate.
  EXPECT_FALSE(cube.Generate());
  integrators.ReleaseIntegrator(linear);
}

TEST_F(IntegratorFixture, DirColorArraysAreZeroWithoutSamplerAndTheSamplersWarpWithOne) {
  const std::vector<Vector2f> samples = {{-0.5f, -0.5f}, {0.5f, 0.25f}, {0.9f, -0.9f}, {0, 0}};
  InitWith(samples);
  IIntegrator* plain = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_DirColor);
  IIntegrator* sampled = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_DirColor);
  ImportanceSamplerSphere sampler;
  // Four different colours, so a sample that picks the wrong texel shows up in the colour array.
  const std::vector<Color3f> image = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}};
  ASSERT_TRUE(sampler.Init(2, 2, image.data(), false, 2, 2, ImportanceSamplerSphere::kEqualHeight));
  // The cast is valid because this handle was acquired as the DirColor kind. The sampler has to be
  // set before Update, which does the warping.
  ASSERT_TRUE(static_cast<IIntegratorDirColor*>(sampled)->SetImportanceSampler(&sampler));
  ASSERT_TRUE(integrators.Update(1, 1, 1));

  const int n = static_cast<int>(samples.size());
  // Both instances went through the same Update, so zeros here also show that the sampler of one
  // does not reach the arrays of the other.
  for (const char* name : {"m_aSamplesA", "m_aSamplesB"})
    for (const Vector3f& value : Elements<Vector3f>(plain->GetIntegratorShader()->GetParameter(name), n))
      EXPECT_EQ(value, Vector3f(0, 0, 0)) << name;

  std::vector<Vector3f> directions(n);
  std::vector<Color3f> colours(n);
  // The expected values come from the sampler itself. The test therefore checks that the
  // integrator passes samples and results through faithfully, not that the warp is right.
  ASSERT_TRUE(sampler.WarpSamples(n, 1, samples.data(), directions.data(), colours.data()));
  const auto a = Elements<Vector3f>(sampled->GetIntegratorShader()->GetParameter("m_aSamplesA"), n);
  const auto b = Elements<Vector3f>(sampled->GetIntegratorShader()->GetParameter("m_aSamplesB"), n);
  for (int i = 0; i < n; ++i) {
    ExpectNear(a[i], directions[i], i);
    // Colours are stored as plain vectors, with red, green and blue in x, y and z.
    ExpectNear(b[i], Vector3f(colours[i].r, colours[i].g, colours[i].b), i);
  }
  // A sampler that was never initialised makes the warp, and Generate, fail.
  IntegratorDirColor direct;
  ASSERT_TRUE(direct.Init(&integrators, &effects));
  ImportanceSamplerSphere empty;
  direct.SetImportanceSampler(&empty);
  // Has to exist before Generate, so that it catches the assertion text raised there.
  AssertMessages asserts;
  EXPECT_FALSE(direct.Generate());
  EXPECT_EQ(asserts.texts, Lines{"false: required buffers are missing"});
  integrators.ReleaseIntegrator(plain);
  integrators.ReleaseIntegrator(sampled);
}

TEST_F(IntegratorFixture, TwoDiscUsersShareOneArrayAndTheUtilityClassGetsTheBudget) {
  // Two sequences of eight samples.
  const std::vector<Vector2f> samples = Ramp(16);
  WriteSamples(2, 2, 8, samples);
  ASSERT_TRUE(integrators.Init(Context(), &effects));
  IIntegrator* lens = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Disc);
  IIntegrator* light = integrators.AcquireIntegrator(IMgrIntegrators::kIntegrator_Disc);
  // Disc users get the same shader, unlike the DirColor instances above, which hold different
  // arrays. A request made through one handle therefore sizes the array for both.
  EXPECT_EQ(lens->GetIntegratorShader(), light->GetIntegratorShader());
  integrators.RequestNumSamplesPerPass(light, 2);
  // Three passes of two samples: room for 6 of each sequence, 2 written.
  ASSERT_TRUE(integrators.Update(0, 3, 1));
  Effects::IParameter* array = StaticInput("IntegratorDisc", "m_aSamples");
  ASSERT_NE(array, nullptr);
  // 2 samples x 3 passes x 2 sequences = 12 elements.
  EXPECT_EQ(array->GetLength(), 12);
  // One pass writes 2 samples for each of the 2 sequences, so four elements are compared. They are
  // copied first because the disc mapping works in place.
  std::vector<Vector2f> expected(samples.begin(), samples.begin() + 4);
  PointMapper::MapDiscConcentric(expected.data(), 4, 0.0f);
  const std::vector<Vector2f> written = Elements<Vector2f>(array, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(written[i].x, expected[i].x, kTolerance) << i;
    EXPECT_NEAR(written[i].y, expected[i].y, kTolerance) << i;
  }
  EXPECT_EQ(StaticInt("m_iTotalBudget"), 2);
  // This is the length filled so far, 2, and not the 6 that there is room for.
  EXPECT_EQ(StaticInt("m_iSequenceLength"), 2);
  EXPECT_EQ(StaticInt("m_iNumSequences"), 2);
  integrators.ReleaseIntegrator(lens);
  integrators.ReleaseIntegrator(light);
}
