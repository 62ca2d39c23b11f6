// The cache of checked units by source: what it holds itself stays bounded
// by what its callers hold, in entries and in key bytes (a key is the whole
// source), however many sources went through it.
#include "cache/UnitCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quarvel::cache {
namespace {

// A ray shader whose source is made distinct by its number and grown by a comment.
std::string Source(int number, size_t padding) {
  return "uniform float u" + std::to_string(number) + ";\n// " + std::string(padding, 'x') +
         "\nvoid main() { float y = u" + std::to_string(number) + " * 2.0; if (y > 0.0) { y = 1.0 / y; } }\n";
}

TEST(UnitCacheTest, HeldAndDeadUnitsKeepTheCacheBoundedInEntriesAndBytes) {
  struct Case {
    const char* what;
    int sources;
    size_t padding;  // comment bytes in each source
    int holdEvery;   // every n-th unit is held by the caller (0: none)
  };
  const Case cases[] = {
      {"many small sources, every tenth held", 200, 64, 10},
      {"many small sources, none held", 200, 64, 0},
      {"few large sources, none held", 12, 3u << 19, 0},
      {"few large sources, every fourth held", 12, 3u << 19, 4},
  };
  for (const Case& c : cases) {
    UnitCache cache(nullptr);
    std::vector<compiler::CompileOutput> held;
    std::vector<std::string> heldSources;
    uint64_t heldBytes = 0, largestKey = 0;
    for (int i = 0; i < c.sources; ++i) {
      const std::string source = Source(i, c.padding);
      compiler::CompileOutput output = cache.Compile({source}, compiler::ShaderKind::Ray);
      ASSERT_TRUE(output.ok) << c.what << ": " << output.log;
      const uint64_t keyBytes = UnitKey({source}, compiler::ShaderKind::Ray).size();
      largestKey = std::max(largestKey, keyBytes);
      if (c.holdEvery > 0 && i % c.holdEvery == 0) {
        held.push_back(std::move(output));
        heldSources.push_back(source);
        heldBytes += keyBytes;
      }
    }
    // Dead entries go once the entries or their bytes double, so at most
    // about as many as the held ones (and the one just compiled) remain, above
    // the floors from which the cache sweeps.
    const UnitCache::Holdings holdings = cache.GetHoldings();
    EXPECT_EQ(holdings.alive, held.size()) << c.what;
    EXPECT_LE(holdings.entries, 2 * (held.size() + 1) + UnitCache::kSweepEntries) << c.what;
    EXPECT_LE(holdings.keyBytes, 2 * (heldBytes + largestKey) + UnitCache::kSweepKeyBytes) << c.what;
    // The held units are found again, not compiled again.
    const uint64_t compiled = cache.GetCounters().compiled;
    for (size_t i = 0; i < held.size(); ++i)
      EXPECT_EQ(cache.Compile({heldSources[i]}, compiler::ShaderKind::Ray).unit, held[i].unit) << c.what;
    EXPECT_EQ(cache.GetCounters().compiled, compiled) << c.what;
  }
}

}  // namespace
}  // namespace quarvel::cache
