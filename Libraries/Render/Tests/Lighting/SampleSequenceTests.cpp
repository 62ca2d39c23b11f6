/*
 * Checks the random generator against known outputs and the sample generator against properties a
 * caller can rely on: repeatable points, wide spacing, values inside the square from -1 to 1, and
 * a defined order after sorting. Where a result depends on random draws, a test seeds a second
 * MTRand the same way and works out the expected points from its draws. That ties the tests to the
 * number and order of draws the generator makes, so changing either breaks them even if the points
 * stay well spread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Orvex/Render/MTRand.h"
#include "Orvex/Render/SampleSequenceGenerator.h"

using namespace Orvex;
using namespace Orvex::Render;

TEST(MTRand, ReferenceOutputsOfBothSeedForms) {
  // First outputs of the published MT19937 reference for both initialisations.
  std::unique_ptr<MTRand> single(CreateMTRand(uint32_t{5489}));
  for (uint32_t expected : {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u})
    EXPECT_EQ(single->RandInt(), expected);
  uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  std::unique_ptr<MTRand> array(CreateMTRand(key, 4));
  for (uint32_t expected : {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u})
    EXPECT_EQ(array->RandInt(), expected);
}

TEST(MTRand, BoundedDrawsStayInRangeAndAutoSeedsDiffer) {
  MTRand rand;
  rand.Seed(7u);
  // The bound itself is a legal result, so n = 0 leaves room for nothing above 0.
  for (uint32_t n : {0u, 1u, 5u, 1000u}) {
    for (int i = 0; i < 200; ++i) EXPECT_LE(rand.RandInt(n), n);
  }
  for (int i = 0; i < 200; ++i) {
    const double r = rand.Rand();
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1.0);
  }
  // Both are created back to back, so a seed taken only from a coarse clock would give them equal
  // first outputs.
  std::unique_ptr<MTRand> a(CreateMTRand()), b(CreateMTRand());
  EXPECT_NE(a->RandInt(), b->RandInt());
}

TEST(SampleSequenceGenerator, SequencesAreReproducibleSpreadAndInsideTheSquare) {
  SampleSequenceGenerator gen;
  std::vector<Vector2f> a(256), b(256), c(256);
  ASSERT_TRUE(gen.GenerateSequence2D(a.data(), 256, 3, 0));
  // Swapping the last two arguments changes nothing, 3 and 0 giving the same points as 0 and 3,
  // while 1 and 0 below must start elsewhere.
  ASSERT_TRUE(gen.GenerateSequence2D(b.data(), 256, 0, 3));
  ASSERT_TRUE(gen.GenerateSequence2D(c.data(), 256, 1, 0));
  // Starts above the square's diagonal of about 2.83, so the first pair replaces it.
  float closest = 10.0f;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_GE(a[i].x, -1.0f);
    EXPECT_LE(a[i].x, 1.0f);
    EXPECT_GE(a[i].y, -1.0f);
    EXPECT_LE(a[i].y, 1.0f);
    for (size_t j = 0; j < i; ++j) closest = std::fmin(closest, std::hypot(a[i].x - a[j].x, a[i].y - a[j].y));
  }
  EXPECT_NE(a[0].x, c[0].x);
  // 256 points on an area of 4: a random set would have pairs far closer.
  EXPECT_GT(closest, 0.03f);

  // The first point is the first pair of draws of the seeded generator.
  Vector2f one;
  ASSERT_TRUE(gen.GenerateSequence2D(&one, 1, 2, 5));
  MTRand rand;
  rand.Seed(7u);
  // The declarators run left to right, so r1 is the first draw. It lands in y and the second in x;
  // the arguments 2 and 5 above correspond to seed 7.
  const float r1 = static_cast<float>(rand.Rand()), r2 = static_cast<float>(rand.Rand());
  EXPECT_FLOAT_EQ(one.x, 2.0f * r2 - 1.0f);
  EXPECT_FLOAT_EQ(one.y, 2.0f * r1 - 1.0f);
}

TEST(SampleSequenceGenerator, OneDimensionalSequenceIsSpread) {
  SampleSequenceGenerator gen;
  std::vector<float> s(64);
  ASSERT_TRUE(gen.GenerateSequence1D(s.data(), 64, 0, 0));
  std::vector<float> sorted = s;
  std::sort(sorted.begin(), sorted.end());
  // After sorting, the neighbours' gaps bound those of all pairs, and a repeated value would give
  // a gap of 0.
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GT(sorted[i] - sorted[i - 1], 0.005f);
}

TEST(SampleSequenceGenerator, RandomShiftWrapsIntoTheSquare) {
  SampleSequenceGenerator gen;
  // probe runs through the same draws as rand, which predicts the shift. One pair of draws serves
  // all three points, the first for y and the second for x.
  MTRand probe, rand;
  probe.Seed(11u);
  rand.Seed(11u);
  const float a = static_cast<float>(probe.Rand()), b = static_cast<float>(probe.Rand());
  const float dx = 2.0f * b - 1.0f, dy = 2.0f * a - 1.0f;
  std::vector<Vector2f> pts = {{0.99f, -0.99f}, {-0.99f, 0.99f}, {0.0f, 0.0f}};
  const std::vector<Vector2f> before = pts;
  ASSERT_TRUE(gen.RandomShift(rand, pts.data(), 3));
  for (size_t i = 0; i < pts.size(); ++i) {
    for (int k = 0; k < 2; ++k) {
      float expected = before[i][k] + (k == 0 ? dx : dy);
      // One correction is enough, since 0.99 plus a shift of at most 1 stays below 2. With dx =
      // 0.5, 0.99 becomes 1.49 and wraps to -0.51.
      if (expected >= 1.0f)
        expected -= 2.0f;
      else if (expected <= -1.0f)
        expected += 2.0f;
      EXPECT_FLOAT_EQ(pts[i][k], expected);
      EXPECT_GT(pts[i][k], -1.0f);
      EXPECT_LT(pts[i][k], 1.0f);
    }
  }
}

TEST(SampleSequenceGenerator, RelaxedSortHalvesTheRadiusUntilPointsFit) {
  SampleSequenceGenerator gen;
  std::vector<Vector2f> pts = {{0.0f, 0.0f}, {0.1f, 0.0f}, {0.6f, 0.0f}};
  ASSERT_TRUE(gen.RelaxedSortSamples(pts.data(), 3, false));
  // 0.1 stands earlier in the input but is closer to the start, so 0.6 overtakes it.
  EXPECT_EQ(pts[1].x, 0.6f);
  EXPECT_EQ(pts[2].x, 0.1f);
  // Across the edge (-0.95 and 0.95 are 0.1 apart on the torus) the far
  // point is taken second only when distances wrap.
  std::vector<Vector2f> edge = {{-0.95f, 0.0f}, {0.95f, 0.0f}, {0.0f, 0.0f}};
  ASSERT_TRUE(gen.RelaxedSortSamples(edge.data(), 3, true));
  EXPECT_EQ(edge[1].x, 0.0f);
  std::vector<Vector2f> flat = {{-0.95f, 0.0f}, {0.95f, 0.0f}, {0.0f, 0.0f}};
  ASSERT_TRUE(gen.RelaxedSortSamples(flat.data(), 3, false));
  // Measured flat, 0.95 is 1.9 from the start and the origin only 0.95, so it keeps second place.
  EXPECT_EQ(flat[1].x, 0.95f);
}

TEST(SampleSequenceGenerator, SortSamplesTakesTheFarthestPointAndRefusesRepeats) {
  SampleSequenceGenerator gen;
  MTRand rand;
  rand.Seed(1u);
  std::vector<Vector2f> line = {{0.0f, 0.0f}, {0.1f, 0.0f}, {0.5f, 0.0f}, {0.9f, 0.0f}};
  ASSERT_TRUE(gen.SortSamples(rand, line.data(), 4));
  // Each next point maximises its distance to those already taken.
  for (size_t k = 1; k < line.size(); ++k) {
    // The distance to the nearest point already taken; x is enough because each y is 0. From a
    // start at 0.0 the order is 0.9, then 0.5 (score 0.4 against 0.1), then 0.1.
    auto score = [&](const Vector2f& p) {
      float s = 1e30f;
      for (size_t o = 0; o < k; ++o) s = std::fmin(s, std::fabs(p.x - line[o].x));
      return s;
    };
    for (size_t rest = k + 1; rest < line.size(); ++rest) EXPECT_GE(score(line[k]), score(line[rest]));
  }
  std::vector<Vector2f> same = {{0.3f, 0.3f}, {0.3f, 0.3f}};
  // The second point is at distance 0 from the first, which makes the sort fail.
  EXPECT_FALSE(gen.SortSamples(rand, same.data(), 2));
  EXPECT_EQ(same[0].x, 0.3f);
}
