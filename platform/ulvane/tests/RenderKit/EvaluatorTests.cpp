// Texture evaluators: the host's colour functions, the local mapping, the
// adjustments, projection changes and evaluation from many threads.

#include "RenderKitFixture.h"

#include <cmath>
#include <thread>

namespace {
const KV_3dVector kZero(0, 0, 0);

CUlMpxColor Eval(const CUlMpxTextureEvaluator& e, double u, double v, double w = 0) {
  CUlMpxColor c(-1, -1, -1);
  EXPECT_TRUE(e.GetColor(KV_3dPoint(u, v, w), kZero, kZero, c)) << u << " " << v;
  return c;
}

void ExpectColor(const CUlMpxColor& c, float r, float g, float b) {
  EXPECT_NEAR(c.FRed(), r, 1e-4);
  EXPECT_NEAR(c.FGreen(), g, 1e-4);
  EXPECT_NEAR(c.FBlue(), b, 1e-4);
}

std::unique_ptr<CUlMpxTextureEvaluator> Evaluator(const CUlMpxTexture& t) {
  return std::unique_ptr<CUlMpxTextureEvaluator>(t.NewTextureEvaluator());
}

// A single-colour texture in a slot of a parent.
void AddColor(CUlMpxContent& parent, const wchar_t* slot, const CUlMpxColor& color) {
  auto child = NewTexture(uuidSingleColorTextureType);
  child->SetParameter(L"color-one", color);
  child->SetChildSlotName(slot);
  parent.AddChild(child.release());
}

}  // namespace

TEST_F(RenderKitTest, SingleColourAndItsTextureMixByTheAmount) {
  auto t = NewTexture(uuidSingleColorTextureType);
  t->SetParameter(L"color-one", CUlMpxColor(0.2f, 0.4f, 0.6f));
  ExpectColor(Eval(*Evaluator(*t), 0.3, 0.7), 0.2f, 0.4f, 0.6f);
  AddColor(*t, L"color-one", CUlMpxColor(1, 1, 1));
  t->SetParameter(L"texture-amount-one", 0.5);
  ExpectColor(Eval(*Evaluator(*t), 0.3, 0.7), 0.6f, 0.7f, 0.8f);
  t->SetParameter(L"texture-on-one", false);
  ExpectColor(Eval(*Evaluator(*t), 0.3, 0.7), 0.2f, 0.4f, 0.6f);
}

TEST_F(RenderKitTest, CheckersAlternateInTwoAndThreeDimensions) {
  auto flat = NewTexture(uuid2DCheckerTextureType);
  auto solid = NewTexture(uuidBasicCheckerTextureType);
  auto e2 = Evaluator(*flat), e3 = Evaluator(*solid);
  ExpectColor(Eval(*e2, 0.25, 0.25), 0, 0, 0);
  ExpectColor(Eval(*e2, 0.75, 0.25), 1, 1, 1);
  ExpectColor(Eval(*e2, 0.75, 0.75), 0, 0, 0);
  ExpectColor(Eval(*e2, -0.25, 0.25), 1, 1, 1);
  ExpectColor(Eval(*e2, 0.25, 0.25, 0.75), 0, 0, 0);  // w does not count
  ExpectColor(Eval(*e3, 0.25, 0.25, 0.75), 1, 1, 1);
  flat->SetParameter(L"swap-colors", true);
  ExpectColor(Eval(*Evaluator(*flat), 0.25, 0.25), 1, 1, 1);
}

TEST_F(RenderKitTest, LocalMappingScalesRotatesAndMovesCoordinates) {
  auto t = NewTexture(uuid2DCheckerTextureType);
  t->SetRepeat(KV_3dVector(2, 1, 1));  // cells of a quarter along u
  ExpectColor(Eval(*Evaluator(*t), 0.375, 0.25), 1, 1, 1);
  t->SetRepeat(KV_3dVector(1, 1, 1));
  t->SetOffset(KV_3dVector(0.5, 0, 0));
  ExpectColor(Eval(*Evaluator(*t), 0.25, 0.25), 1, 1, 1);
  t->SetOffset(KV_3dVector(0, 0, 0));
  t->SetRotation(KV_3dVector(0, 0, 0.25));  // a quarter turn: (u, v) -> (-v, u)
  ExpectColor(Eval(*Evaluator(*t), 0.25, 0.25), 1, 1, 1);
}

TEST_F(RenderKitTest, AdjustmentsApplyInOrder) {
  CUlMpxTexture::Adjustments a;
  ExpectColor(a.Apply(CUlMpxColor(0.2f, 0.4f, 0.6f)), 0.2f, 0.4f, 0.6f);
  a.invert = true;
  ExpectColor(a.Apply(CUlMpxColor(0.2f, 0.4f, 0.6f)), 0.8f, 0.6f, 0.4f);
  a = {};
  a.multiplier = 2.0, a.clamp = true, a.clampMax = 1.0;
  ExpectColor(a.Apply(CUlMpxColor(0.2f, 0.4f, 0.6f)), 0.4f, 0.8f, 1.0f);
  a = {};
  a.clamp = a.scaleToClamp = true, a.clampMin = 0.5, a.clampMax = 1.0;
  ExpectColor(a.Apply(CUlMpxColor(0.0f, 0.5f, 1.0f)), 0.5f, 0.75f, 1.0f);
  a = {};
  a.gamma = 2.0;
  ExpectColor(a.Apply(CUlMpxColor(0.25f, 0.0f, 1.0f)), 0.5f, 0.0f, 1.0f);
  a = {};
  a.saturation = 0.0;
  const CUlMpxColor grey = a.Apply(CUlMpxColor(1, 0, 0));
  EXPECT_NEAR(grey.FRed(), grey.FGreen(), 1e-6);
  EXPECT_NEAR(grey.FRed(), 0.2126f, 1e-4);
  a = {};
  a.hueShift = 2.0 * 3.14159265358979323846 / 3.0;  // a third of the circle: red -> green
  ExpectColor(a.Apply(CUlMpxColor(1, 0, 0)), 0, 1, 0);
  a = {};
  a.gain = 0.8;  // more contrast: dark darker, light lighter, middle stays
  EXPECT_LT(a.Apply(CUlMpxColor(0.25f, 0.5f, 0.75f)).FRed(), 0.25f);
  EXPECT_NEAR(a.Apply(CUlMpxColor(0.25f, 0.5f, 0.75f)).FGreen(), 0.5f, 1e-6);
  EXPECT_GT(a.Apply(CUlMpxColor(0.25f, 0.5f, 0.75f)).FBlue(), 0.75f);
}

TEST_F(RenderKitTest, TextureAdjustmentsReachTheEvaluator) {
  auto t = NewTexture(uuidSingleColorTextureType);
  t->SetParameter(L"color-one", CUlMpxColor(0.25f, 0.5f, 1));
  t->SetAdjustmentInvert(true);
  ExpectColor(Eval(*Evaluator(*t), 0.5, 0.5), 0.75f, 0.5f, 0);
}

TEST_F(RenderKitTest, AdjustmentTextureWorksOnItsInputOrGivesRed) {
  auto t = NewTexture(uuidTextureAdjustmentTextureType);
  ExpectColor(Eval(*Evaluator(*t), 0.5, 0.5), 1, 0, 0);
  auto checker = NewTexture(uuid2DCheckerTextureType);
  checker->SetChildSlotName(L"input-texture");
  t->AddChild(checker.release());
  t->SetParameter(L"invert", true);
  ExpectColor(Eval(*Evaluator(*t), 0.25, 0.25), 1, 1, 1);
  t->SetParameter(L"flip-horizontally", true);  // u -> 1 - u
  ExpectColor(Eval(*Evaluator(*t), 0.25, 0.25), 0, 0, 0);
}

TEST_F(RenderKitTest, BlendMixesByFactorOrByItsMask) {
  auto t = NewTexture(uuidBlendTextureType);
  t->SetParameter(L"blend-factor", 0.25);
  ExpectColor(Eval(*Evaluator(*t), 0.5, 0.5), 0.25f, 0.25f, 0.25f);
  AddColor(*t, L"blend-texture", CUlMpxColor(1, 1, 1));
  ExpectColor(Eval(*Evaluator(*t), 0.5, 0.5), 1, 1, 1);
  t->SetParameter(L"texture-on", false);
  ExpectColor(Eval(*Evaluator(*t), 0.5, 0.5), 0.25f, 0.25f, 0.25f);
}

TEST_F(RenderKitTest, WoodRingsRunFromColourOneToColourTwoAndBackEveryGrain) {
  auto t = NewTexture(uuidWoodTextureType);
  t->SetParameter(L"color-one", CUlMpxColor(0.4f, 0.2f, 0.0f));
  t->SetParameter(L"color-two", CUlMpxColor(0.8f, 0.6f, 0.4f));
  t->SetParameter(L"grain-thickness", 0.4);
  t->SetParameter(L"radial-noise", 0.0);
  auto e = Evaluator(*t);
  ASSERT_NE(e, nullptr);
  // Along u at w = 0 the rings are round: radius in grains -> colour.
  const struct {
    double u;
    float r, g, b;
  } cases[] = {{0.0, 0.4f, 0.2f, 0.0f}, {0.1, 0.6f, 0.4f, 0.2f}, {0.2, 0.8f, 0.6f, 0.4f},
               {0.4, 0.4f, 0.2f, 0.0f}, {0.6, 0.8f, 0.6f, 0.4f}, {-0.2, 0.8f, 0.6f, 0.4f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    ExpectColor(Eval(*e, c.u, 0), c.r, c.g, c.b);
  }
  // Rings lie around the w axis: without noise, moving along w or around
  // the axis keeps the colour.
  ExpectColor(Eval(*e, 0.2, 0, 3.7), 0.8f, 0.6f, 0.4f);
  ExpectColor(Eval(*e, 0, 0.2), 0.8f, 0.6f, 0.4f);
  // The radial noise waves the rings around the axis, the axial noise turns
  // the wave along w; on the u axis at w = 0 the rings stay where they were.
  t->SetParameter(L"radial-noise", 1.0);
  t->SetParameter(L"axial-noise", 0.25);
  auto wavy = Evaluator(*t);
  ExpectColor(Eval(*wavy, 0.2, 0), 0.8f, 0.6f, 0.4f);
  EXPECT_NE(Eval(*wavy, 0, 0.2), Eval(*e, 0, 0.2));
  EXPECT_NE(Eval(*wavy, 0.2, 0, 1.0), Eval(*wavy, 0.2, 0));
  t->SetParameter(L"swap-colors", true);
  ExpectColor(Eval(*Evaluator(*t), 0.2, 0), 0.4f, 0.2f, 0.0f);
}

TEST_F(RenderKitTest, WoodWithoutGrainStaysFinite) {
  auto t = NewTexture(uuidWoodTextureType);
  for (double grain : {0.0, -1.0, std::nan("")}) {
    t->SetParameter(L"grain-thickness", grain);
    const CUlMpxColor c = Eval(*Evaluator(*t), 0.3, 0.7);
    EXPECT_TRUE(std::isfinite(c.FRed()) && std::isfinite(c.FGreen()) && std::isfinite(c.FBlue())) << grain;
  }
}

TEST_F(RenderKitTest, TypesTheHostDoesNotEvaluateGiveNoEvaluator) {
  for (const KV_UUID* type : {&uuidNoiseTextureType, &uuidGraniteTextureType, &uuidCubeMapTextureType})
    EXPECT_EQ(NewTexture(*type)->NewTextureEvaluator(), nullptr);
}

TEST_F(RenderKitTest, EvaluatorSizesAreClampedTo4096) {
  auto t = NewTexture(uuid2DCheckerTextureType);
  int w = 0, h = 0;
  Evaluator(*t)->GetSize(w, h);
  EXPECT_EQ(w, 1024);
  t->SetParameter(L"pixel-width", 8192);
  t->SetParameter(L"pixel-height", -5);
  Evaluator(*t)->GetSize(w, h);
  EXPECT_EQ(w, 4096);
  EXPECT_EQ(h, 1);
  const int start = UlMpxSetSimulatedTextureSize(0);
  EXPECT_EQ(UlMpxSetSimulatedTextureSize(100000), 1);
  EXPECT_EQ(UlMpxSetSimulatedTextureSize(start), 4096);
}

namespace {
std::unique_ptr<CUlMpxTexture> Changer(const CUlMpxVariant& in, const CUlMpxVariant& out) {
  auto changer = NewTexture(uuidProjectionChangerTextureType);
  changer->SetParameter(L"input-projection", in);
  changer->SetParameter(L"output-projection", out);
  return changer;
}

// A fine checker with cell corners at the centre (0.5, 0.5), so that the
// four sides of the centre have alternating colours.
void AddCentreMarker(CUlMpxContent& parent) {
  auto checker = NewTexture(uuid2DCheckerTextureType);
  checker->SetRepeat(KV_3dVector(10, 10, 1));
  checker->SetOffset(KV_3dVector(-4.5, -4.5, 0));
  checker->SetChildSlotName(L"input-texture");
  parent.AddChild(checker.release());
}
}  // namespace

TEST_F(RenderKitTest, EquirectToEquirectIsTheIdentity) {
  auto changer = Changer(CUlMpxVariant(L"equirect"), CUlMpxVariant(L"same-as-input"));
  auto checker = NewTexture(uuid2DCheckerTextureType);
  checker->SetRepeat(KV_3dVector(8, 4, 1));
  checker->SetChildSlotName(L"input-texture");
  changer->AddChild(checker.release());
  auto e = Evaluator(*changer);
  auto direct = Evaluator(*CUlMpxTexture::Cast(changer->FindChild(L"input-texture")));
  for (double u = 0.03; u < 1.0; u += 0.0625)
    for (double v = 0.03; v < 1.0; v += 0.0625) EXPECT_EQ(Eval(*e, u, v), Eval(*direct, u, v)) << u << " " << v;
}

TEST_F(RenderKitTest, LightProbeCentreLandsOnTheViewDirectionOfAnEquirect) {
  // Host projection numbers: 2 light probe in, 1 equirect out.
  auto changer = Changer(CUlMpxVariant(2), CUlMpxVariant(1));
  AddCentreMarker(*changer);
  auto e = Evaluator(*changer);
  auto source = Evaluator(*CUlMpxTexture::Cast(changer->FindChild(L"input-texture")));
  // The marker's colour at the probe's centre (just off the cell corner).
  const CUlMpxColor centre = Eval(*source, 0.51, 0.51);
  // The view direction (+y) is the middle of the equirect image; a little up
  // and right of it lands a little up and right of the probe's centre.
  EXPECT_EQ(Eval(*e, 0.5 + 0.005, 0.5 + 0.01), centre);
  EXPECT_NE(Eval(*e, 0.5 - 0.005, 0.5 + 0.01), centre);
}

namespace {
struct RoundTrip {
  const char* name;
  int projection;
  std::vector<std::pair<double, double>> points;  // inside the projection's image
};
void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.name; }
class ProjectionRoundTripTest : public RenderKitTest, public ::testing::WithParamInterface<RoundTrip> {};
}  // namespace

// A projection -> equirect -> the projection again leaves a checker where it was.
TEST_P(ProjectionRoundTripTest, ThroughEquirectLeavesImagesInPlace) {
  const CUlMpxVariant p(GetParam().projection), equirect(1);
  auto outer = Changer(equirect, p);
  auto inner = Changer(p, equirect);
  auto checker = NewTexture(uuid2DCheckerTextureType);
  checker->SetRepeat(KV_3dVector(12, 12, 1));
  checker->SetChildSlotName(L"input-texture");
  auto direct = Evaluator(*checker);
  inner->AddChild(checker.release());
  inner->SetChildSlotName(L"input-texture");
  outer->AddChild(inner.release());
  auto e = Evaluator(*outer);
  for (const auto& [u, v] : GetParam().points) EXPECT_EQ(Eval(*e, u, v), Eval(*direct, u, v)) << u << " " << v;
}

INSTANTIATE_TEST_SUITE_P(
    Projections, ProjectionRoundTripTest,
    ::testing::Values(RoundTrip{"Equirect", 1, {{0.1, 0.2}, {0.52, 0.61}, {0.9, 0.85}}},
                      RoundTrip{"LightProbe", 2, {{0.3, 0.4}, {0.55, 0.61}, {0.8, 0.45}}},
                      RoundTrip{"Emap", 3, {{0.3, 0.4}, {0.55, 0.61}, {0.7, 0.45}}},
                      RoundTrip{"Planar", 4, {{0.1, 0.2}, {0.55, 0.61}, {0.9, 0.85}}},
                      RoundTrip{"VerticalCross", 6, {{0.45, 0.9}, {0.1, 0.6}, {0.45, 0.6}, {0.9, 0.7}, {0.5, 0.4}, {0.55, 0.1}}},
                      RoundTrip{"HorizontalCross", 7, {{0.3, 0.9}, {0.1, 0.5}, {0.3, 0.5}, {0.6, 0.4}, {0.85, 0.6}, {0.3, 0.1}}},
                      RoundTrip{"Hemispherical", 8, {{0.3, 0.4}, {0.55, 0.61}, {0.8, 0.45}}}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST_F(RenderKitTest, ParallelEvaluationEqualsSerial) {
  auto changer = Changer(CUlMpxVariant(L"light-probe"), CUlMpxVariant(L"equirect"));
  auto blend = NewTexture(uuidBlendTextureType);
  auto checker = NewTexture(uuidBasicCheckerTextureType);
  checker->SetRepeat(KV_3dVector(7, 5, 3));
  checker->SetChildSlotName(L"blend-texture");
  blend->AddChild(checker.release());
  AddColor(*blend, L"color-two", CUlMpxColor(0.1f, 0.9f, 0.3f));
  blend->SetChildSlotName(L"input-texture");
  changer->AddChild(blend.release());
  changer->SetAdjustmentHueShift(1.0);
  auto e = Evaluator(*changer);

  const int size = 64;
  std::vector<CUlMpxColor> serial(size * size), parallel(size * size);
  auto row = [&](std::vector<CUlMpxColor>& out, int y) {
    for (int x = 0; x < size; ++x)
      e->GetColor(KV_3dPoint((x + 0.5) / size, (y + 0.5) / size, 0.25), kZero, kZero, out[size_t(y * size + x)]);
  };
  for (int y = 0; y < size; ++y) row(serial, y);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int y = t; y < size; y += 4) row(parallel, y);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(serial, parallel);
}

namespace {
// A resample of a two-dimensional checker (colour two in the cell around
// (0.25, 0.5), colour one around (0.75, 0.5) and (0.5, 0.75)) on a grid.
std::unique_ptr<CUlMpxTexture> ResampledChecker(int uDivisions, int vDivisions) {
  auto resample = NewTexture(uuidResampleTextureType);
  auto checker = NewTexture(uuid2DCheckerTextureType);
  checker->SetChildSlotName(L"texture");
  resample->AddChild(checker.release());
  resample->SetParameter(L"u-division-count", uDivisions);
  resample->SetParameter(L"v-division-count", vDivisions);
  return resample;
}
}  // namespace

TEST_F(RenderKitTest, AResampleReadsItsTextureAtTheCellCentresAndInterpolates) {
  auto across = ResampledChecker(2, 1);
  auto e = Evaluator(*across);
  ASSERT_NE(e, nullptr);
  const struct {
    double u, v;
    float grey;
  } cases[] = {{0.25, 0.1, 1}, {0.25, 0.9, 1}, {0.75, 0.5, 0}, {0.5, 0.5, 0.5}, {0.375, 0.5, 0.75},
               {0.0, 0.5, 0.5}};  // u wraps around: half way between the last and the first cell
  for (const auto& c : cases) ExpectColor(Eval(*e, c.u, c.v), c.grey, c.grey, c.grey);
  // The grid is the division counts: the same checker on a 1 x 2 grid
  // changes along v instead.
  auto e2 = Evaluator(*ResampledChecker(1, 2));
  ExpectColor(Eval(*e2, 0.1, 0.25), 1, 1, 1);
  ExpectColor(Eval(*e2, 0.9, 0.75), 0, 0, 0);
}

TEST_F(RenderKitTest, AResampleBlursOnlyWhenAskedAndWrapsOnlyTiledDirections) {
  // Two cells along u, which wraps: a wide blur averages them.
  auto across = ResampledChecker(2, 1);
  across->SetParameter(L"blur-radius", 40.0);
  ExpectColor(Eval(*Evaluator(*across), 0.25, 0.5), 1, 1, 1);  // "blur-on" is off
  across->SetParameter(L"blur-on", true);
  EXPECT_NEAR(Eval(*Evaluator(*across), 0.25, 0.5).FRed(), 0.5f, 0.01f);
  EXPECT_NEAR(Eval(*Evaluator(*across), 0.75, 0.5).FGreen(), 0.5f, 0.01f);

  // Two cells along v, which stops at its edges: each cell keeps more of
  // its own colour than of the other's until v is tiled too.
  auto up = ResampledChecker(1, 2);
  up->SetParameter(L"blur-on", true);
  up->SetParameter(L"blur-radius", 2.0);
  CUlMpxColor low = Eval(*Evaluator(*up), 0.5, 0.25), high = Eval(*Evaluator(*up), 0.5, 0.75);
  EXPECT_GT(low.FRed(), 0.5f);
  EXPECT_LT(low.FRed(), 1.0f);
  EXPECT_NEAR(low.FRed() + high.FRed(), 1.0f, 1e-5);
  up->SetParameter(L"blur-v-tiled", true);
  const float tiled = Eval(*Evaluator(*up), 0.5, 0.25).FRed();
  EXPECT_LT(tiled, low.FRed() - 0.1f);
  EXPECT_NEAR(tiled, 0.5f, 0.02f);
}

TEST_F(RenderKitTest, AResampleWithoutTextureOrWithOddCountsStaysSafe) {
  auto empty = NewTexture(uuidResampleTextureType);
  auto e = Evaluator(*empty);
  ASSERT_NE(e, nullptr);
  CUlMpxColor c;
  EXPECT_FALSE(e->GetColor(KV_3dPoint(0.5, 0.5, 0), kZero, kZero, c));
  EXPECT_FALSE(empty->IsHDRCapable());

  // Counts out of range are taken as 1 and 1024 cells.
  auto odd = ResampledChecker(-3, 1 << 30);
  odd->SetParameter(L"blur-on", true);
  odd->SetParameter(L"blur-radius", 1e300);
  auto oddEvaluator = Evaluator(*odd);
  const CUlMpxColor far = Eval(*oddEvaluator, 1e12, -1e12);
  EXPECT_TRUE(std::isfinite(far.FRed()));

  auto hdr = NewTexture(uuidResampleTextureType);
  auto image = NewTexture(uuidHDRTextureType);
  image->SetChildSlotName(L"texture");
  hdr->AddChild(image.release());
  EXPECT_TRUE(hdr->IsHDRCapable());
}
