// The advanced dot texture: dots from the stratified and best-candidate
// patterns, their index-seeded values, the bounds on the document's sizes,
// the in-memory tree, the tree of shaders made from it, and a rebuild that
// fails and keeps the tree that was bound.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "ProceduralBench.h"
#include "ShaderTree.h"
#include "Textures/TolvekDotTree.h"
#include "Textures/TolvekMpxAdvancedDot.h"
#include "Textures/TolvekSamplePatternCache.h"
#include "Utilities/QFTSamplePattern.h"

namespace {

using Orvex::Effects::IShader;

// What one end point shader says about its dot. It carries no index, so the tests sort the values
// before they compare them with expected ones.
struct DotShape {
  float x = 0, y = 0, radius = 0, ringRadius = 0, amplitude = 0, hueAdjust = 0, saturationFactor = 0;
};

// The value starts at -1, so an input that writes nothing does not pass for a zero.
float FloatInput(IShader* shader, const char* input) {
  float value = -1.0f;
  shader->GetParameter(input)->Get(value);
  return value;
}

// The shaders under a tree node: inner nodes counted, end points read.
void Collect(IShader* shader, int& nodes, std::vector<DotShape>& dots) {
  // A failed ASSERT leaves only the current call. The callers go on with their other children, and
  // the failure stays recorded for the test.
  ASSERT_NE(shader, nullptr);
  const std::string name = shader->GetClassName();
  if (name == "AABBBinarySearchTree") {
    // The outer tree shader is only a holder: it is not counted as a node, and the walk goes on
    // from its root.
    IShader* root = nullptr;
    shader->GetParameter("m_root")->Get(root);
    Collect(root, nodes, dots);
  } else if (name == "AABBBinarySearchNode") {
    ++nodes;
    // An inner node has exactly two children, each either another inner node or an end point. A
    // tree of n dots therefore has n - 1 inner nodes.
    for (int side = 0; side < 2; ++side) {
      IShader* child = nullptr;
      shader->GetParameter("m_aChild")->Get(child, side);
      Collect(child, nodes, dots);
    }
  } else {
    // Any other class under the tree fails here by name before its inputs are read.
    ASSERT_EQ(name, "AABBBinarySearchNodeEndPoint");
    DotShape dot;
    Orvex::Vector2f centre;
    shader->GetParameter("m_vCenter")->Get(centre);
    dot.x = centre.x;
    dot.y = centre.y;
    dot.radius = FloatInput(shader, "m_fRadius");
    dot.ringRadius = FloatInput(shader, "m_fRingRadius");
    dot.amplitude = FloatInput(shader, "m_fAmplitude");
    dot.hueAdjust = FloatInput(shader, "m_fHueAdjust");
    dot.saturationFactor = FloatInput(shader, "m_fSaturationFactor");
    dots.push_back(dot);
  }
}

// A value of the dots' draws from an independent generator: draw `k`
// (from 0) of the sequence seeded i x 97, read as a signed number.
double DotDraw(int index, int k, double lo, double hi) {
  // The product is unsigned and wraps instead of overflowing. Index 3 seeds with 291, and index 0
  // with 0.
  std::mt19937 generator(static_cast<uint32_t>(index) * 97u);
  uint32_t draw = 0;
  // Runs k + 1 times, so k = 0 gives the first draw and k = 2 the third.
  for (int i = 0; i <= k; ++i) draw = generator();
  // The draw's bits are read as a signed number and divided by 2^31, which gives -1 to 1. The step
  // through float matters, as its rounding is part of the expected value.
  const float f = static_cast<float>(static_cast<int32_t>(draw)) * 0x1.0p-31f;
  // Moves -1 to lo and 1 to hi. With 0.75 and 1.5 a value of 0 lands in the middle, at 1.125.
  return lo + (hi - lo) * ((static_cast<double>(f) + 1.0) / 2.0);
}

// Each test gets a fresh sample pattern cache and a fresh dot content. The tests set parameters,
// build the translator and read the bound shaders back through the helpers.
class AdvancedDot : public TranslationTest {
 protected:
  // The cache is made after the base fixture is up and destroyed before it goes down. The
  // best-candidate pattern cannot be had without it.
  void SetUp() override {
    TranslationTest::SetUp();
    CreateSamplePatternCache();
    m_content = NewTextureContent(uuidAdvancedDotTextureType);
  }
  void TearDown() override {
    DestroySamplePatternCache();
    TranslationTest::TearDown();
  }

  // Picks the stratified sampler. The pattern has area size times grid size cells on each side, so
  // 2 and 5 give 10 x 10 cells.
  void Stratified(int areaSize, int gridSize, double probability) {
    m_content->SetParameter(L"sampler-type", 1);
    m_content->SetParameter(L"sample-area-size", areaSize);
    m_content->SetParameter(L"stratified-grid-size", gridSize);
    m_content->SetParameter(L"stratified-dot-probability", probability);
  }
  // The tree hangs on the unadjusted root, so it is read there and not from an adjustment wrapper.
  IShader* TreeShader(CTolvekMpxAdvancedDot& dots) {
    IShader* tree = nullptr;
    dots.GetUnadjustedRootShader()->GetParameter("m_tree")->Get(tree);
    return tree;
  }
  // The dots of the bound tree; `nodes` counts its inner nodes.
  std::vector<DotShape> Dots(CTolvekMpxAdvancedDot& dots, int& nodes) {
    // The count starts again at 0 here because Collect only adds to it, so callers can reuse their
    // variable.
    std::vector<DotShape> shapes;
    nodes = 0;
    Collect(TreeShader(dots), nodes, shapes);
    return shapes;
  }
  // The walk meets the dots in tree order, not index order. Sorting by x and then y makes two
  // lists comparable whatever the shape of the tree.
  static std::vector<std::pair<float, float>> Centres(const std::vector<DotShape>& dots) {
    std::vector<std::pair<float, float>> centres;
    for (const DotShape& dot : dots) centres.emplace_back(dot.x, dot.y);
    std::sort(centres.begin(), centres.end());
    return centres;
  }
  // The centres of the stratified pattern's points at the indices.
  std::vector<std::pair<float, float>> PatternCentres(int cells, const std::vector<int>& indices) {
    // The jitter comes from the content under test, so this pattern places its points just as the
    // translator's does. The cells are counted per side.
    CQFTUl2dStratifiedSamplePattern pattern(cells, m_content->GetParameter(L"stratified-jitter").AsDouble());
    std::vector<std::pair<float, float>> centres;
    for (int i : indices) {
      QFT2dPoint point{};
      EXPECT_TRUE(pattern.GetPoint(i, point));
      // Rounded to float as in the shader inputs, so the centres can be compared exactly.
      centres.emplace_back(static_cast<float>(point.x), static_cast<float>(point.y));
    }
    std::sort(centres.begin(), centres.end());
    return centres;
  }

  std::unique_ptr<CUlMpxTexture> m_content;
};

TEST_F(AdvancedDot, AHundredStratifiedCellsGiveTheFirstNinetyDotsWithAWarning) {
  // Two times five cells a side make 100 points, ten more than a tree takes. Probability 1 keeps
  // every cell, so only the limit drops dots.
  Stratified(2, 5, 1.0);
  m_content->SetParameter(L"radius", 0.5);
  CTolvekMpxAdvancedDot dots(&Server(), nullptr);
  ASSERT_TRUE(dots.CreateShader(*m_content));
  int nodes = 0;
  const std::vector<DotShape> shapes = Dots(dots, nodes);
  EXPECT_EQ(shapes.size(), 90u);
  // The counts read from the bound shaders and those kept by the translator have to agree: 90 end
  // points under 89 inner nodes.
  EXPECT_EQ(nodes, 89);
  EXPECT_EQ(dots.NodeShaderCount(), 89);
  EXPECT_EQ(dots.EndPointShaderCount(), 90);
  std::vector<int> first(90);
  for (int i = 0; i < 90; ++i) first[i] = i;
  // The limit keeps indices 0 to 89 in pattern order; it does not choose dots by place or size.
  EXPECT_EQ(Centres(shapes), PatternCentres(10, first));
  for (const DotShape& dot : shapes) EXPECT_FLOAT_EQ(dot.radius, 0.25f);  // radius / sample area size
  EXPECT_EQ(Warnings(), std::vector<std::string>{"MpxAdvancedDot::InitializeDotTree: Maximum number of 90 dots exceeded\n"});
  ShaderTree tree = DumpShaderTree(dots.GetUnadjustedRootShader());
  EXPECT_EQ(tree["m_iSampleAreaSize"], "2");
  EXPECT_EQ(tree["m_tree"], "AABBBinarySearchTree");
}

TEST_F(AdvancedDot, EachStratifiedCellKeepsItsDotWithTheProbability) {
  Stratified(1, 6, 0.5);
  CTolvekMpxAdvancedDot dots(&Server(), nullptr);
  ASSERT_TRUE(dots.CreateShader(*m_content));
  // Kept: the cells whose draw of the generator seeded with the grid size
  // is at most the probability.
  std::mt19937 cells(6);
  // One draw is taken for each cell, dropped or kept, in cell order. Skipping a draw would shift
  // the choice for all later cells.
  std::vector<int> kept;
  for (int cell = 0; cell < 36; ++cell)
    if (static_cast<float>(cells()) * 0x1.0p-32f <= 0.5) kept.push_back(cell);
  // At least two dots are needed for the node count below, because a tree with fewer is filled up
  // with empty dots. Fewer than 36 shows that the probability dropped some.
  ASSERT_GT(kept.size(), 1u);
  ASSERT_LT(kept.size(), 36u);
  int nodes = 0;
  const std::vector<DotShape> shapes = Dots(dots, nodes);
  EXPECT_EQ(Centres(shapes), PatternCentres(6, kept));
  EXPECT_EQ(nodes, static_cast<int>(kept.size()) - 1);
}

// A node always needs two end points, so a pattern without dots still gives one node and two end
// points of no size.
TEST_F(AdvancedDot, ProbabilityZeroLeavesOneNodeOfTwoEmptyDots) {
  Stratified(2, 5, 0.0);
  CTolvekMpxAdvancedDot dots(&Server(), nullptr);
  ASSERT_TRUE(dots.CreateShader(*m_content));
  int nodes = 0;
  const std::vector<DotShape> shapes = Dots(dots, nodes);
  EXPECT_EQ(nodes, 1);
  ASSERT_EQ(shapes.size(), 2u);
  for (const DotShape& dot : shapes) {
    EXPECT_EQ(dot.x, 0.0f);
    EXPECT_EQ(dot.y, 0.0f);
    EXPECT_EQ(dot.radius, 0.0f);
    EXPECT_EQ(dot.ringRadius, 0.0f);
    EXPECT_EQ(dot.amplitude, 0.0f);
    EXPECT_EQ(dot.hueAdjust, 0.0f);
    // The neutral saturation factor is 1, not 0, unlike the other values of an empty dot.
    EXPECT_EQ(dot.saturationFactor, 1.0f);
  }
}

// The number of dots is per unit area: 3 dots and an area size of 2 give 3 x 2 x 2 = 12 dots and
// 11 inner nodes. That is under the limit of 90, so no warning comes.
TEST_F(AdvancedDot, BestCandidateTakesDotsTimesTheSquaredAreaSize) {
  m_content->SetParameter(L"sampler-type", 0);
  m_content->SetParameter(L"best-candidate-number-of-dots", 3);
  m_content->SetParameter(L"sample-area-size", 2);
  CTolvekMpxAdvancedDot dots(&Server(), nullptr);
  ASSERT_TRUE(dots.CreateShader(*m_content));
  int nodes = 0;
  const std::vector<DotShape> shapes = Dots(dots, nodes);
  EXPECT_EQ(shapes.size(), 12u);
  EXPECT_EQ(nodes, 11);
  EXPECT_EQ(dots.NodeShaderCount(), 11);
  EXPECT_EQ(dots.EndPointShaderCount(), 12);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(AdvancedDot, UpdatesRebuildTheSameValuesAndReplaceTheShaders) {
  Stratified(1, 4, 1.0);
  // All these values vary by random draws, so equal text after the update shows that the draws
  // depend on the dot's index and not on earlier builds.
  m_content->SetParameter(L"radius-vary", 0.5);
  m_content->SetParameter(L"amplitude-vary", 0.5);
  m_content->SetParameter(L"hue-vary", 0.25);
  m_content->SetParameter(L"saturation-vary", 0.5);
  CTolvekMpxAdvancedDot dots(&Server(), nullptr);
  ASSERT_TRUE(dots.CreateShader(*m_content));
  const std::string first = ShaderTreeText(DumpShaderTree(dots.GetUnadjustedRootShader()));
  IShader* tree = TreeShader(dots);
  // Counted after the first build, so the update has to release as many shaders as it makes.
  const TranslationLiveCounts live = CountLive(*Session());
  ASSERT_TRUE(dots.Update(*m_content));
  EXPECT_EQ(ShaderTreeText(DumpShaderTree(dots.GetUnadjustedRootShader())), first);
  // Only what lies under the tree holder is replaced; the holder itself stays bound to the root.
  EXPECT_EQ(TreeShader(dots), tree);
  EXPECT_EQ(CountLive(*Session()), live);  // the old tree's shaders went back
}

// Which draw of a dot's sequence gives its amplitude: the ring radius is
// drawn only for rings whose halved ring radius is not exactly 1.
TEST_F(AdvancedDot, RingRadiusOneSkipsTheRingDraw) {
  // The halved ring radius decides: 2 gives 1 and skips the draw, 3 gives 1.5 and draws. Without
  // rings the same 3 draws nothing.
  const struct {
    const char* name;
    bool rings;
    double ringRadius;
    bool ringDrawn;
  } cases[] = {{"RingsOfRadiusTwo", true, 2.0, false}, {"RingsOfRadiusThree", true, 3.0, true},
               {"NoRings", false, 3.0, false}};
  Stratified(1, 3, 1.0);
  m_content->SetParameter(L"amplitude", 1.0);
  m_content->SetParameter(L"amplitude-vary", 0.5);
  m_content->SetParameter(L"ring-radius-vary", 0.5);
  for (const auto& c : cases) {
    m_content->SetParameter(L"rings", c.rings);
    m_content->SetParameter(L"ring-radius", c.ringRadius);
    // Each case starts with its own translator, so no ring value is left from the case before.
    CTolvekMpxAdvancedDot dots(&Server(), nullptr);
    ASSERT_TRUE(dots.CreateShader(*m_content)) << c.name;
    int nodes = 0;
    std::vector<DotShape> shapes = Dots(dots, nodes);
    ASSERT_EQ(shapes.size(), 9u) << c.name;
    std::vector<float> amplitudes, rings, expectedAmplitudes, expectedRings;
    for (const DotShape& dot : shapes) {
      amplitudes.push_back(dot.amplitude);
      rings.push_back(dot.ringRadius);
    }
    // The ring input holds half the document's ring radius, so 3 becomes 1.5 and varies between
    // 1.125 and 2.25.
    const double half = c.ringRadius / 2;
    for (int i = 0; i < 9; ++i) {
      // Amplitude 1 with a variation of 0.5 lies between 0.75 and 1.5. It comes from the second
      // draw, or from the third when the ring radius has used up the second.
      expectedAmplitudes.push_back(static_cast<float>(DotDraw(i, c.ringDrawn ? 2 : 1, 0.75, 1.5)));
      expectedRings.push_back(c.ringDrawn ? static_cast<float>(DotDraw(i, 1, half * 0.75, half * 1.5)) : 1.0f);
    }
    // Each list is sorted on its own because the tree order differs from the index order. The loop
    // below thus compares the values as sets, not dot by dot.
    for (auto* values : {&amplitudes, &rings, &expectedAmplitudes, &expectedRings})
      std::sort(values->begin(), values->end());
    for (int i = 0; i < 9; ++i) {
      EXPECT_FLOAT_EQ(amplitudes[i], expectedAmplitudes[i]) << c.name << " " << i;
      EXPECT_FLOAT_EQ(rings[i], expectedRings[i]) << c.name << " " << i;
    }
  }
}

TEST_F(AdvancedDot, SizesBelowOneCountAsOneAndAnOversizedGridIsCutWithOneWarning) {
  // Both sizes count as 1, so the pattern is a single cell with one dot. The tree fills its other
  // side with an empty dot, which makes two end points.
  Stratified(0, 0, 1.0);
  CTolvekMpxAdvancedDot dots(&Server(), nullptr);
  ASSERT_TRUE(dots.CreateShader(*m_content));
  int nodes = 0;
  std::vector<DotShape> shapes = Dots(dots, nodes);
  EXPECT_EQ(nodes, 1);  // one dot beside an empty one
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(DumpShaderTree(dots.GetUnadjustedRootShader())["m_iSampleAreaSize"], "1");
  EXPECT_TRUE(Warnings().empty());

  // The grid is cut to 256 cells a side, which still gives 65536 points, so the limit of 90
  // applies as well. The grid's warning comes first because the pattern is sized before the tree
  // is filled.
  Stratified(1, 100000, 1.0);
  ASSERT_TRUE(dots.Update(*m_content));
  EXPECT_EQ(Dots(dots, nodes).size(), 90u);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "MpxAdvancedDot::InitializeDotTree: Stratified grid cut to 256 x 256 cells\n",
                            "MpxAdvancedDot::InitializeDotTree: Maximum number of 90 dots exceeded\n"}));
}

TEST_F(AdvancedDot, AFailedRebuildKeepsTheBoundTree) {
  Stratified(1, 3, 1.0);
  CTolvekMpxAdvancedDot dots(&Server(), nullptr);
  ASSERT_TRUE(dots.CreateShader(*m_content));
  // The holder and the root below it are remembered separately: a rebuild normally keeps the first
  // and replaces the second, and here both must stay.
  IShader* tree = TreeShader(dots);
  IShader* root = nullptr;
  tree->GetParameter("m_root")->Get(root);
  const std::string before = ShaderTreeText(DumpShaderTree(dots.GetUnadjustedRootShader()));
  const TranslationLiveCounts live = CountLive(*Session());

  // Best candidate without the cache: no pattern, so no new tree.
  DestroySamplePatternCache();
  m_content->SetParameter(L"sampler-type", 0);
  // The error names the cause first and then the build that failed because of it.
  EXPECT_FALSE(dots.Update(*m_content));
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "MpxAdvancedDot::InitializeDotTree: BestCandidateSamplePatternCreator() returned NULL\n",
                          "MPX dots texture: Failed to build the dots tree\n"}));
  IShader* rootAfter = nullptr;
  tree->GetParameter("m_root")->Get(rootAfter);
  // The old root may only be let go once a new tree is complete, so a failure must leave this
  // pointer as it was.
  EXPECT_EQ(rootAfter, root);
  EXPECT_EQ(TreeShader(dots), tree);
  // The 3 x 3 grid gave 9 dots and 8 inner nodes, and the counts still describe that tree.
  EXPECT_EQ(dots.NodeShaderCount(), 8);
  EXPECT_EQ(dots.EndPointShaderCount(), 9);
  // Equal counts also mean that the failed attempt left no shaders of its own behind.
  EXPECT_EQ(CountLive(*Session()), live);
  EXPECT_EQ(ShaderTreeText(DumpShaderTree(dots.GetUnadjustedRootShader())), before);
}

TEST(DotTree, ADotDescendsTowardsTheNearerDotAndATieGoesRight) {
  auto dot = [](double x, double y, double r, int index) {
    TolvekDot d;
    d.x = x;
    d.y = y;
    d.radius = r;
    d.index = index;
    return d;
  };
  CTolvekDotTree tree;
  // A single dot is held aside as the first dot, as a node needs two.
  tree.Add(dot(0, 0, 0.1, 0));
  ASSERT_NE(tree.FirstDot(), nullptr);
  EXPECT_EQ(tree.Root(), nullptr);
  // The second dot makes the root: the first dot goes left, the new one right, and the first dot's
  // own place is emptied.
  tree.Add(dot(2, 0, 0.1, 1));
  EXPECT_EQ(tree.FirstDot(), nullptr);
  ASSERT_NE(tree.Root(), nullptr);
  // The squared distance is 1 + 25 = 26 to both dots of the root, so the tie rule sends it right.
  tree.Add(dot(1, 5, 0.5, 2));  // as far from both
  // It lies 0.5 from the left dot and 2.5 from the right one.
  tree.Add(dot(-0.5, 0, 0.2, 3));  // nearer the left dot
  EXPECT_EQ(tree.Count(), 4);

  const TolvekDotNode& root = *tree.Root();
  EXPECT_EQ(root.left.index, 0);
  EXPECT_EQ(root.right.index, 1);
  ASSERT_NE(root.rightChild, nullptr);
  // A side that held one dot becomes a node: the dot already there goes left and the new one
  // right.
  EXPECT_EQ(root.rightChild->left.index, 1);
  EXPECT_EQ(root.rightChild->right.index, 2);
  ASSERT_NE(root.leftChild, nullptr);
  EXPECT_EQ(root.leftChild->left.index, 0);
  EXPECT_EQ(root.leftChild->right.index, 3);
  // Each side's box grew by the square of the dot that went there.
  EXPECT_DOUBLE_EQ(root.rightBox.maxY, 5.5);
  // Dot 1 spans x from 1.9 to 2.1 and dot 2 from 0.5 to 1.5, so their union runs from 0.5 to 2.1.
  EXPECT_DOUBLE_EQ(root.rightBox.minX, 0.5);
  EXPECT_DOUBLE_EQ(root.rightBox.maxX, 2.1);
  // The new dot reaches to -0.5 - 0.2 = -0.7, while the right edge still comes from dot 0.
  EXPECT_DOUBLE_EQ(root.leftBox.minX, -0.7);
  EXPECT_DOUBLE_EQ(root.leftBox.maxX, 0.1);
  // One level down the right box holds dot 2 alone, so it starts at 5 - 0.5.
  EXPECT_DOUBLE_EQ(root.rightChild->rightBox.minY, 4.5);
}

TEST(DotPatternSize, BoundsBeforeAnyPatternIsMade) {
  // The largest int makes the products of sizes far too big for an int, so the bounds have to be
  // worked out without overflow.
  const int most = 2147483647;
  const struct {
    int area, grid, dots;
    int expectedArea, cells, points;
    // The flags tell a cut from an exact fit: 16 x 16 gives 256 cells and is not cut, while 20 x
    // 20 gives 400 and is. For points, 7 x 100 x 100 = 70000 is cut to 65536.
    bool cellsCut, pointsCut;
  } cases[] = {
      {2, 5, 3, 2, 10, 12, false, false},        {0, 0, 0, 1, 1, 1, false, false},
      {-4, 3, -1, 1, 3, 1, false, false},        {16, 16, 1, 16, 256, 256, false, false},
      {1, 257, 1, 1, 256, 1, true, false},       {20, 20, 1, 20, 256, 400, true, false},
      {1, 1, 65536, 1, 1, 65536, false, false},  {100, 1, 7, 100, 100, 65536, false, true},
      {most, most, most, most, 256, 65536, true, true},
  };
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.area) + " " + std::to_string(c.grid) + " " + std::to_string(c.dots);
    const TolvekDotPatternSize size = TolvekDotPatternSize::Bound(c.area, c.grid, c.dots);
    EXPECT_EQ(size.sampleAreaSize, c.expectedArea) << name;
    // The grid size is raised to 1 but never cut; only the cell count is. A grid of 257 thus stays
    // 257 beside 256 cells.
    EXPECT_EQ(size.gridSize, std::max(c.grid, 1)) << name;
    EXPECT_EQ(size.stratifiedCells, c.cells) << name;
    EXPECT_EQ(size.bestCandidatePoints, c.points) << name;
    EXPECT_EQ(size.stratifiedCut, c.cellsCut) << name;
    EXPECT_EQ(size.bestCandidateCut, c.pointsCut) << name;
  }
}

}  // namespace
