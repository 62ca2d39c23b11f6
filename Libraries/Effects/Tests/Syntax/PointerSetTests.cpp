#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <vector>

#include <Orvex/Effects/PointerSet.h>

namespace Orvex {
namespace Effects {
namespace {

// Random inserts, erases and lookups of aligned addresses, against a
// standard set: the table grows through several sizes and is kept near its
// fullest, so entries run in long probe sequences that wrap around the
// table's end, and erasing from their middle has to move the entries after
// the hole back without losing any.
TEST(PointerSet, AnswersAsAStandardSetThroughGrowthAndErasesFromLongProbeRuns) {
  struct Block {
    alignas(16) char bytes[16];
  };
  std::vector<Block> blocks(8600);
  std::mt19937 random(20261217);
  for (const size_t pool : {size_t{68}, size_t{1075}, blocks.size()}) {
    PointerSet<Block> set;
    std::unordered_set<Block*> expected;
    std::uniform_int_distribution<size_t> pick(0, pool - 1);
    for (int step = 0; step < 60000; ++step) {
      Block* block = &blocks[pick(random)];
      switch (random() % 5) {
        case 0:
        case 1: ASSERT_EQ(set.Insert(block), expected.insert(block).second) << pool << " " << step; break;
        case 2: ASSERT_EQ(set.Erase(block), expected.erase(block) == 1) << pool << " " << step; break;
        default: ASSERT_EQ(set.Contains(block), expected.count(block) == 1) << pool << " " << step; break;
      }
      ASSERT_EQ(set.Size(), expected.size());
    }
    std::vector<Block*> entries = set.Entries();
    std::vector<Block*> wanted(expected.begin(), expected.end());
    std::sort(entries.begin(), entries.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(entries, wanted) << pool;
    // Emptied in a random order, every erase finds its entry.
    std::shuffle(wanted.begin(), wanted.end(), random);
    for (Block* block : wanted) ASSERT_TRUE(set.Erase(block));
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(&blocks[0]));
  }
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
