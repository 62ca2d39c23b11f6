// What passes leave in attachment 0 on the stand-in: the fixture's frame
// program adds its pass colour once per sample where it takes the pixel, the
// alpha sums the sample weights, the first pass clears what lies outside the
// viewport, and camera rays that miss take the environment's colour.

#include <Orvex/Vector.h>
#include <Orvex/Entities/DefaultPrimitive.h>

#include "RendererFixture.h"

using namespace Orvex;
using namespace Orvex::Render;
using namespace Orvex::Render::Testing;

namespace {

struct Scenario {
  const char* name;
  int type;
  bool region;  // (2, 3)-(9, 7)
  int samplesPerPass;
  std::vector<int> passes;  // the first is the frame's initial pass
};

const Scenario kScenarios[] = {
    {"MultiPassAddsPassAfterPass", IRendererInterfaceMultiPass::kMultiPass, false, 2, {0, 1, 2}},
    {"RegionLeavesTheRestClear", IRendererInterfaceMultiPass::kMultiPass, true, 1, {0, 1}},
    {"FractionalPassTakesBlockCorners", IRendererInterfaceMultiPass::kMultiPass, false, 1, {-1}},
    {"FractionalThenFullPass", IRendererInterfaceMultiPass::kMultiPass, true, 3, {-1, 0}},
    {"BakeIgnoresTheRegion", IRendererInterfaceMultiPass::kTextureBake, true, 2, {0, 1}},
};

std::string ScenarioName(const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

constexpr int kMaxPasses = 6;

}  // namespace

class RendererPixelTest : public RendererFixture, public ::testing::WithParamInterface<Scenario> {
 protected:
  // Whether the viewport of the scenario's frames holds the pixel.
  static bool InViewport(const Scenario& s, int x, int y) {
    if (!s.region || s.type == IRendererInterfaceMultiPass::kTextureBake) return true;
    return x >= 2 && x <= 9 && y >= 3 && y <= 7;
  }
  // The fixture's frame program: pass -1 takes the corners of 2 x 2 blocks.
  static bool Takes(int pass, int x, int y) { return pass != -1 || (x % 2 == 0 && y % 2 == 0); }
};
INSTANTIATE_TEST_SUITE_P(Renderers, RendererPixelTest, ::testing::ValuesIn(kScenarios), ScenarioName);

TEST_P(RendererPixelTest, PassesAddTheirColourAndWeights) {
  const Scenario& s = GetParam();
  RendererEffectBase* renderer = Ready(s.type);
  ASSERT_NE(renderer, nullptr);
  ASSERT_TRUE(renderer->SetRenderRegion(s.region, 2, 3, 9, 7));
  // What the clear of the first pass must remove.
  for (int i = 0; i < kWidth * kHeight; ++i) Pixels()[i] = Color4f(5.0f, 5.0f, 5.0f, 5.0f);

  std::vector<Color4f> expected(kWidth * kHeight, Color4f(0.0f, 0.0f, 0.0f, 0.0f));
  for (int pass : s.passes) {
    ASSERT_TRUE(Pass(renderer, pass, s.passes.front(), kMaxPasses, s.samplesPerPass)) << pass;
    const std::array<float, 3> colour = PassColor(pass, s.samplesPerPass, kMaxPasses);
    const float samples = static_cast<float>(s.samplesPerPass);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        Color4f& want = expected[y * kWidth + x];
        if (InViewport(s, x, y) && Takes(pass, x, y))
          want = Color4f(want.r + samples * colour[0], want.g + samples * colour[1], want.b + samples * colour[2],
                         want.a + samples);
        const Color4f& got = Pixel(x, y);
        EXPECT_FLOAT_EQ(got.r, want.r) << "pass " << pass << " pixel " << x << ", " << y;
        EXPECT_FLOAT_EQ(got.g, want.g) << "pass " << pass << " pixel " << x << ", " << y;
        EXPECT_FLOAT_EQ(got.b, want.b) << "pass " << pass << " pixel " << x << ", " << y;
        EXPECT_FLOAT_EQ(got.a, want.a) << "pass " << pass << " pixel " << x << ", " << y;
      }
    }
  }
}

class RendererEnvironmentTest : public RendererFixture, public ::testing::WithParamInterface<Kind> {};
INSTANTIATE_TEST_SUITE_P(Renderers, RendererEnvironmentTest, ::testing::ValuesIn(kKinds), KindName);

TEST_P(RendererEnvironmentTest, AnEmptySceneShowsTheEnvironmentUntilItIsTakenAway) {
  RendererEffectBase* renderer = Ready(GetParam().type);
  ASSERT_NE(renderer, nullptr);
  Entities::DefaultPrimitive environment;
  ASSERT_TRUE(environment.Init(context, &effects, "Environment"));
  ASSERT_TRUE(environment.ApplyShader("EnvironmentFixture"));
  const Vector3f sky(0.25f, 0.5f, 1.0f);
  ASSERT_TRUE(environment.GetShader()->SetParameter(nullptr, "m_vColor", sky));
  ASSERT_TRUE(renderer->SetEnvironment(&environment));
  EXPECT_EQ(Read<QVprimitive>(renderer, "m_hEnvironment"), environment.GetPrimitiveHandle());

  // Every camera ray misses the empty scene and takes the environment's colour.
  ASSERT_TRUE(Pass(renderer, 0, 0, kMaxPasses, 1));
  const std::array<float, 3> first = PassColor(0, 1, kMaxPasses);
  const Color4f lit(first[0] + sky.x, first[1] + sky.y, first[2] + sky.z, 1.0f);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(Pixel(x, y), lit) << "pixel " << x << ", " << y;

  // Without an environment the next pass adds only its own colour.
  ASSERT_TRUE(renderer->SetEnvironment(nullptr));
  ASSERT_TRUE(Pass(renderer, 1, 0, kMaxPasses, 1));
  const std::array<float, 3> second = PassColor(1, 1, kMaxPasses);
  const Color4f both(lit.r + second[0], lit.g + second[1], lit.b + second[2], 2.0f);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(Pixel(x, y), both) << "pixel " << x << ", " << y;
  renderer->Shutdown();
}
