// Random streams and hashes: reproducible from their inputs, distinct for
// distinct inputs, within their ranges.
#include "trace/Random.h"
#include "trace/ShadingOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <vector>

namespace quarvel::trace {
namespace {

// Checks the random states and hashes by equality, distinctness and coarse statistics over fixed
// inputs, so each run repeats the last. A state is a plain integer from one of the state
// functions, and each draw advances it in place. The rest covers ShadingOrder, which sorts keys
// into an order of indices, gathers items by rank, and ranks primitives as they first appear after
// BeginBatch. Its tests reuse one object from call to call, so that anything an earlier call left
// behind would show.
TEST(RandomTest, StreamsFollowOnlyFromTheirInputs) {
  uint64_t a = CameraRayState(3, 4, 7, 0, 1), b = CameraRayState(3, 4, 7, 0, 1);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(NextRandom(a), NextRandom(b));
  // Each input changes the state.
  const std::set<uint64_t> states = {CameraRayState(3, 4, 7, 0, 1), CameraRayState(4, 3, 7, 0, 1),
                                     CameraRayState(3, 4, 8, 0, 1), CameraRayState(3, 4, 7, 1, 1),
                                     CameraRayState(3, 4, 7, 0, 2), FrameInvocationState(3, 4, 7),
                                     ChildRayState(a, 1), ChildRayState(a, 2), SeededState(1), SeededState(2)};
  // The set drops duplicates, so two equal states among the ten would leave it smaller. The child
  // states derive from a as it stands after its 100 draws.
  EXPECT_EQ(states.size(), 10u);
}

// Neighbouring pixels, frames, samples and emissions start unrelated
// streams: the first numbers of a regular grid of them spread evenly, also
// in pairs (a stripe or a diagonal pattern would show in the quadrants), and
// so do the children of one ray.
TEST(RandomTest, StatesOfNeighbouringInputsStartUnrelatedStreams) {
  struct Inputs {
    const char* what;
    std::function<uint64_t(int i, int j)> state;
  };
  // Declared before the grids because the lambda for children holds it by reference.
  const uint64_t parent = CameraRayState(10, 20, 3, 0, 0);
  const Inputs grids[] = {
      {"pixels", [](int i, int j) { return CameraRayState(i, j, 1, 0, 0); }},
      {"frames and samples", [](int i, int j) { return CameraRayState(5, 5, i, j, 0); }},
      {"emissions", [](int i, int j) { return CameraRayState(i, 7, 2, 0, static_cast<uint32_t>(j)); }},
      {"frame invocations", [](int i, int j) { return FrameInvocationState(i, j, 4); }},
      {"children", [&](int i, int j) { return ChildRayState(parent + static_cast<uint64_t>(i), static_cast<uint32_t>(j)); }},
  };
  for (const Inputs& grid : grids) {
    SCOPED_TRACE(grid.what);
    double sum = 0;
    int quadrants[4] = {0, 0, 0, 0};
    constexpr int kSide = 128;
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        // Each cell takes just the first two numbers of a fresh stream; drawing on from one state
        // would test the generator and not how the streams start.
        uint64_t state = grid.state(i, j);
        const float a = NextRandomFloat(state), b = NextRandomFloat(state);
        sum += a;
        // The first number picks the column and the second the row: a = 0.7 with b = 0.2 counts in
        // quadrant 1, a = 0.3 with b = 0.8 in quadrant 2.
        ++quadrants[(a < 0.5f ? 0 : 1) + (b < 0.5f ? 0 : 2)];
      }
    constexpr double kCount = kSide * kSide;
    // With 16384 cells the mean of even numbers strays by about 0.0023 and a quadrant's share by
    // about 0.0034, so both tolerances are a little over four standard deviations.
    EXPECT_NEAR(sum / kCount, 0.5, 0.01);
    for (int q : quadrants) EXPECT_NEAR(q / kCount, 0.25, 0.015);
  }
}

TEST(RandomTest, NumbersLieInTheUnitIntervalAndSpreadEvenly) {
  uint64_t state = SeededState(42);
  double sum = 0;
  int low = 0;
  for (int i = 0; i < 20000; ++i) {
    const float x = NextRandomFloat(state);
    ASSERT_GE(x, 0.0f);
    ASSERT_LT(x, 1.0f);
    sum += x;
    low += x < 0.25f;
  }
  EXPECT_NEAR(sum / 20000, 0.5, 0.01);
  EXPECT_NEAR(low / 20000.0, 0.25, 0.01);
}

TEST(RandomTest, HashesAreStatelessAndInRange) {
  EXPECT_EQ(HashInts({1, 2}), HashInts({1, 2}));
  EXPECT_NE(HashInts({1, 2}), HashInts({2, 1}));
  // The length counts too: a trailing zero must change the hash.
  EXPECT_NE(HashInts({1}), HashInts({1, 0}));
  std::set<int32_t> seen;
  for (int i = -500; i < 500; ++i) {
    const int32_t h = HashInts({i});
    EXPECT_GE(h, 0);
    seen.insert(h);
    const float f = HashToFloat(i);
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
  }
  // No two of the 1000 inputs may collide.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(ShadingOrderTest, SortsStablyByPrimitive) {
  ShadingOrder sorter;
  std::vector<uint32_t> order;
  const std::vector<uint32_t> keys = {5, 2, 70000, 2, 5, 0, 300, 2};
  sorter.Sort(keys.data(), keys.size(), order);
  // The result holds indices, not keys: key 0 is at index 5, key 2 at 1, 3 and 7 in that order,
  // then key 5 at 0 and 4.
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 1, 3, 7, 0, 4, 6, 2}));
  sorter.Sort(keys.data(), 0, order);
  EXPECT_TRUE(order.empty());
}

TEST(ShadingOrderTest, GroupsItemsByRankKeepingTheirOrderWithinAGroup) {
  struct Case {
    const char* name;
    std::vector<uint32_t> ranks;  // of items 100, 101, ...
    std::vector<uint32_t> grouped;
  };
  const std::vector<Case> cases = {
      {"Empty", {}, {}},
      {"OneItem", {0}, {100}},
      {"TwoGroupsInterleaved", {0, 1, 1, 0, 1, 0}, {100, 103, 105, 101, 102, 104}},
      {"ThreeGroupsLastRankFirstSeenLast", {0, 2, 1, 2, 0, 1}, {100, 104, 102, 105, 101, 103}},
      {"AnEmptyGroupBetween", {2, 0, 2, 0}, {101, 103, 100, 102}},
  };
  ShadingOrder order;
  for (int round = 0; round < 2; ++round)  // the counts of one call leave nothing to the next
    for (const Case& c : cases) {
      std::vector<uint32_t> items(c.ranks.size());
      std::iota(items.begin(), items.end(), 100u);
      // The group count is the highest rank plus one, so ranks {2, 0, 2, 0} make three groups with
      // the middle one empty. An empty list has no maximum to read and gets 0.
      const uint32_t groups = c.ranks.empty() ? 0 : *std::max_element(c.ranks.begin(), c.ranks.end()) + 1;
      std::vector<uint32_t> out(items.size(), 0);
      order.Group(c.ranks.data(), items.data(), items.size(), groups, out.data());
      EXPECT_EQ(out, c.grouped) << c.name;
    }
  // A full batch of pointers over many ranks, against a stable sort by rank.
  std::vector<uint32_t> ranks;
  std::vector<const uint32_t*> items;
  for (uint32_t i = 0; i < 512; ++i) ranks.push_back((i * 2654435761u >> 7) % 300);
  // Items point into ranks, which must not grow from here on. Comparing addresses tells items of
  // equal rank apart, so a lost order within a group shows.
  for (const uint32_t& rank : ranks) items.push_back(&rank);
  std::vector<const uint32_t*> expected = items;
  std::stable_sort(expected.begin(), expected.end(), [](const uint32_t* a, const uint32_t* b) { return *a < *b; });
  std::vector<const uint32_t*> out(items.size(), nullptr);
  order.Group(ranks.data(), items.data(), items.size(), 300, out.data());
  EXPECT_EQ(out, expected);
}

TEST(ShadingOrderTest, RanksPrimitivesByTheirFirstDeliveryInEachBatch) {
  struct Case {
    const char* name;
    std::vector<uint32_t> primitives;  // a batch's deliveries in queue order
    std::vector<uint32_t> ranks;
  };
  // Ranks number the distinct primitives as first seen: in {9, 2, 9, 2} the 9 gets 0 although 2 is
  // smaller. Both 0 and 0xFFFFFFFF are ordinary primitives here.
  const std::vector<Case> cases = {
      {"OnePrimitive", {7, 7, 7}, {0, 0, 0}},
      {"HigherNumberFirst", {9, 2, 9, 2}, {0, 1, 0, 1}},
      {"NullPrimitiveAmongOthers", {3, 0, 3, 1}, {0, 1, 0, 2}},
      {"NumbersThatShareHashSlots", {1024, 0, 2048, 1u << 31, 1024, 0xFFFFFFFFu}, {0, 1, 2, 3, 0, 4}},
  };
  ShadingOrder order;
  for (int round = 0; round < 2; ++round)  // a batch ranks from 0 whatever the one before ranked
    for (const Case& c : cases) {
      order.BeginBatch();
      std::vector<uint32_t> ranks;
      for (uint32_t primitive : c.primitives) ranks.push_back(order.Rank(primitive));
      EXPECT_EQ(ranks, c.ranks) << c.name;
      EXPECT_EQ(order.Ranked(), *std::max_element(c.ranks.begin(), c.ranks.end()) + 1) << c.name;
    }
  // As many distinct primitives as a batch may hold, numbered far apart.
  order.BeginBatch();
  for (uint32_t i = 0; i < ShadingOrder::kMaxRanked; ++i) ASSERT_EQ(order.Rank(i * 4096u + 5u), i);
  // A second pass must find every rank again and add none, even with the batch full.
  for (uint32_t i = 0; i < ShadingOrder::kMaxRanked; ++i) ASSERT_EQ(order.Rank(i * 4096u + 5u), i);
  EXPECT_EQ(order.Ranked(), ShadingOrder::kMaxRanked);
}

}  // namespace
}  // namespace quarvel::trace
