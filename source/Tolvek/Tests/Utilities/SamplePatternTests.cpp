/*
 * Checks a hash map, a random generator and two kinds of sample pattern against results reached
 * another way: a CRC over literal bytes, std::mt19937, and a torus distance worked out here. A
 * pattern hands out iterators through NewIterator, and the caller owns each one and draws points
 * with NextPoint until it returns false. ExpectFullOrderedWalk states that iterator contract once,
 * and both pattern kinds are run through it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "Utilities/QFTMersenneTwister.h"
#include "Utilities/QFTSamplePattern.h"
#include "Utilities/TolvekHashMap.h"

namespace {

TEST(TolvekHashMap, InsertReplaceRemoveAndPools) {
  CTolvekHashMap<uint32_t, uint32_t> map;
  EXPECT_TRUE(map.SetAt(7, 70));
  EXPECT_TRUE(map.SetAt(7, 71));
  EXPECT_EQ(map.GetCount(), 1u);
  uint32_t value = 0;
  EXPECT_TRUE(map.Lookup(7, value));
  EXPECT_EQ(value, 71u);
  EXPECT_FALSE(map.RemoveKey(8));
  EXPECT_TRUE(map.RemoveKey(7));
  EXPECT_FALSE(map.Lookup(7, value));
  EXPECT_EQ(map.GetCount(), 0u);

  // Keys 0 to 1023 give 1024 entries, which must still fit one pool; the next new key, 5000, has
  // to open the second.
  for (uint32_t k = 0; k < 1024; ++k) map.SetAt(k, k * 2);
  EXPECT_EQ(map.PoolCount(), 1u);
  map.SetAt(5000, 1);
  EXPECT_EQ(map.PoolCount(), 2u);
  uint64_t visited = 0;
  uint64_t sum = 0;
  map.ForEach([&](uint32_t key, uint32_t v) {
    ++visited;
    // Values were stored as twice their key, so each difference is 0 and the sum stays 0. Key 5000
    // holds 1 and is left out.
    if (key != 5000) sum += v - 2 * key;
  });
  EXPECT_EQ(visited, 1025u);
  EXPECT_EQ(sum, 0u);
  map.RemoveAll();
  EXPECT_EQ(map.PoolCount(), 0u);
  EXPECT_EQ(map.GetCount(), 0u);
  // RemoveAll gives its pools back, so an emptied map must be able to allocate again from nothing.
  map.SetAt(1, 1);
  EXPECT_EQ(map.PoolCount(), 1u);
}

TEST(TolvekHashMap, IntegerKeysGoToTheHostCrc16Bucket) {
  struct Case {
    uint32_t key;
    unsigned char bytes[4];  // little-endian
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 0, 0, 0}},
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    // A fresh map for each key leaves that key as the sole entry, so it must be the head of its
    // bucket.
    CTolvekHashMap<uint32_t, int> map;
    map.SetAt(c.key, 5);
    // The bucket number is the low byte of the CRC over the key's four bytes in memory order.
    const auto* head = map.BucketHead(KV_CRC16(0, 4, c.bytes) & 0xFF);
    ASSERT_NE(head, nullptr) << c.key;
    EXPECT_EQ(head->key, c.key);
  }
}

TEST(TolvekHashMap, UuidKeysShareTheBucketOfTheirFirstByte) {
  CTolvekHashMap<UUID, int*> map;
  UUID a{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  UUID b = a;
  // b differs from a in its last byte alone. A bucket chosen by the first byte puts both in one
  // chain, so the full comparison has to tell them apart.
  b.Data4[7] = 9;
  int x = 1;
  int y = 2;
  map.SetAt(a, &x);
  map.SetAt(b, &y);
  EXPECT_EQ(map.GetCount(), 2u);
  EXPECT_EQ(*map.Find(a), &x);
  EXPECT_EQ(*map.Find(b), &y);
  const auto* head = map.BucketHead(0x78);  // first byte in memory of a little-endian 0x12345678
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->next, nullptr);  // both in one chain, most recent first
  EXPECT_EQ(head->value, &y);
  // a was inserted first and so stands second in the chain; removing it tests unlinking a node
  // that is not the head.
  EXPECT_TRUE(map.RemoveKey(a));
  EXPECT_EQ(map.Find(a), nullptr);
}

TEST(QFTMersenneTwister, FollowsTheReferenceSequence) {
  for (uint32_t seed : {0u, 1u, 5489u, 87352457u}) {
    CQFTMersenneTwister ours(seed);
    std::mt19937 reference(seed);
    // The generator renews its 624-word state after each 624 draws, so 1500 draws cover the
    // seeding and two later renewals.
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(ours.NextUInt32(), reference()) << seed << " at " << i;
  }
  CQFTMersenneTwister unseeded;
  std::mt19937 standard;  // default seed 5489
  for (int i = 0; i < 10; ++i) EXPECT_EQ(unseeded.NextUInt32(), standard());
}

// Squared distance on the unit square with opposite edges joined: each axis takes the shorter way
// round. For x of 0.05 and 0.95 the difference 0.9 becomes 0.1. Both points must lie within the
// square, or 1.0 - dx could turn negative.
double TorusDistance2(const QFT2dPoint& a, const QFT2dPoint& b) {
  double dx = std::fabs(a.x - b.x);
  double dy = std::fabs(a.y - b.y);
  dx = std::min(dx, 1.0 - dx);
  dy = std::min(dy, 1.0 - dy);
  return dx * dx + dy * dy;
}

// Every point of the pattern once, nearest first, at its true torus distance.
void ExpectFullOrderedWalk(IQFTUl2dSamplePattern& pattern, const QFT2dPoint& start) {
  std::unique_ptr<IQFTUl2dSamplePatternIterator> it(pattern.NewIterator(start));
  std::set<int> seen;
  // Lies below any squared distance, so the first point passes the order check even at distance 0.
  double previous = -1.0;
  int index = -1;
  double d2 = 0.0;
  while (it->NextPoint(index, d2)) {
    EXPECT_TRUE(seen.insert(index).second) << index;
    EXPECT_GE(d2, previous);
    QFT2dPoint q{};
    ASSERT_TRUE(pattern.GetPoint(index, q));
    // The start may lie outside the square, and subtracting the floor wraps it: -0.25 and 1.75
    // both become 0.75. The iterator must measure from the same wrapped place.
    EXPECT_NEAR(d2, TorusDistance2(q, {start.x - std::floor(start.x), start.y - std::floor(start.y)}), 1e-12);
    previous = d2;
  }
  EXPECT_EQ(static_cast<int>(seen.size()), pattern.PointCount());
  // An exhausted iterator must go on returning false.
  EXPECT_FALSE(it->NextPoint(index, d2));
}

TEST(QFTBestCandidate, PatternSizesShareGridsAndTheSequenceIsDeterministic) {
  CQFTUl2dBestCandidateSamplePatternCache cache(100);
  // The expected sizes are the smallest power of two that is at least n, and not below 4: n = 5
  // gives 8, n = 9 gives 16.
  struct Case {
    int n;
    int gridSize;
  } cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}};
  std::vector<std::unique_ptr<CQFTUl2dBestCandidateSamplePattern>> patterns;
  for (const Case& c : cases) {
    patterns.emplace_back(cache.NewPattern(c.n));
    ASSERT_NE(patterns.back(), nullptr);
    EXPECT_EQ(patterns.back()->Grid()->Size(), c.gridSize) << c.n;
    EXPECT_EQ(patterns.back()->PointCount(), c.n);
  }
  // Pointers are compared here: patterns of equal grid size must share one grid object.
  EXPECT_EQ(patterns[0]->Grid(), patterns[1]->Grid());
  EXPECT_EQ(patterns[2]->Grid(), patterns[3]->Grid());
  EXPECT_NE(patterns[3]->Grid(), patterns[4]->Grid());

  CQFTUl2dBestCandidateSamplePatternCache other(100);
  std::unique_ptr<CQFTUl2dBestCandidateSamplePattern> big(other.NewPattern(16));
  // cache has already served smaller patterns, while other goes straight to 16. Exactly equal
  // coordinates show that earlier requests do not alter the sequence.
  std::unique_ptr<CQFTUl2dBestCandidateSamplePattern> late(cache.NewPattern(16));
  for (int i = 0; i < 16; ++i) {
    QFT2dPoint a{}, b{};
    ASSERT_TRUE(late->GetPoint(i, a));
    ASSERT_TRUE(big->GetPoint(i, b));
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
  }
  // The spread of a prefix: no two of the first 16 points closer than a small fraction of the square.
  double closest = 1.0;
  std::vector<QFT2dPoint> first(16);
  for (int i = 0; i < 16; ++i) big->GetPoint(i, first[static_cast<size_t>(i)]);
  for (int i = 0; i < 16; ++i)
    for (int j = i + 1; j < 16; ++j) closest = std::min(closest, TorusDistance2(first[i], first[j]));
  // closest is a squared distance, hence the root. Sixteen points on a regular 4 by 4 grid would
  // lie 0.25 apart, so 0.1 is a loose bound.
  EXPECT_GT(std::sqrt(closest), 0.1);
}

TEST(QFTBestCandidate, IteratorsWalkEveryPointOnceOnTheTorus) {
  // The cache is built with 30 and must still return a pattern for the larger request of 50.
  CQFTUl2dBestCandidateSamplePatternCache cache(30);
  std::unique_ptr<CQFTUl2dBestCandidateSamplePattern> pattern(cache.NewPattern(50));
  ASSERT_NE(pattern, nullptr);
  const QFT2dPoint starts[] = {{0.5, 0.5}, {0.01, 0.99}, {-0.25, 1.75}};
  for (const QFT2dPoint& s : starts) ExpectFullOrderedWalk(*pattern, s);
  QFT2dPoint q{};
  EXPECT_FALSE(pattern->GetPoint(-1, q));
  EXPECT_FALSE(pattern->GetPoint(65, q));
}

TEST(QFTStratified, CellCentresJitterAndEmptyPattern) {
  CQFTUl2dStratifiedSamplePattern centres(4, 0.0);
  EXPECT_EQ(centres.PointCount(), 16);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      QFT2dPoint q{};
      // Points are numbered row by row, with x from j and y from i. Index 6 is i = 1, j = 2, so
      // its centre is (0.625, 0.375).
      ASSERT_TRUE(centres.GetPoint(4 * i + j, q));
      EXPECT_DOUBLE_EQ(q.x, (j + 0.5) / 4);
      EXPECT_DOUBLE_EQ(q.y, (i + 0.5) / 4);
    }
  CQFTUl2dStratifiedSamplePattern jittered(5, 1.0);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      QFT2dPoint q{};
      ASSERT_TRUE(jittered.GetPoint(5 * i + j, q));
      // Full jitter may move a point anywhere in its own cell but not out of it: for j = 2, x
      // stays within 0.4 and 0.6. The 1e-12 absorbs rounding at the edges.
      EXPECT_GE(q.x, j / 5.0 - 1e-12);
      EXPECT_LE(q.x, (j + 1) / 5.0 + 1e-12);
      EXPECT_GE(q.y, i / 5.0 - 1e-12);
      EXPECT_LE(q.y, (i + 1) / 5.0 + 1e-12);
    }
  ExpectFullOrderedWalk(jittered, {0.95, 0.02});
  // A pattern of side 0 has no points, yet NewIterator must still return an object, whose first
  // NextPoint is false.
  CQFTUl2dStratifiedSamplePattern empty(0, 0.5);
  QFT2dPoint q{};
  EXPECT_FALSE(empty.GetPoint(0, q));
  std::unique_ptr<IQFTUl2dSamplePatternIterator> it(empty.NewIterator({0.5, 0.5}));
  int index = 0;
  double d2 = 0;
  EXPECT_FALSE(it->NextPoint(index, d2));
}

}  // namespace
