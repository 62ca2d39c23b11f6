/*
 * Checks the elapsed-time clock and the queries for processor and memory figures. What the real
 * machine answers is not known beforehand, so those tests check relations between the figures,
 * such as a peak not lying below the current value. Exact counts are tested on small folder trees,
 * which WriteTopology builds in a TempFolder and ReadProcessorTopology reads through the root path
 * it is given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <Orvex/ManualTimer.h>
#include <Orvex/SystemInfo.h>

#include "TempFolder.h"

using namespace Orvex;

TEST(ManualTimer, MeasuresMillisecondsSinceReset) {
  ManualTimer timer;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  timer.Reset();
  // 30 ms have passed since construction, so a reading under 20 shows that Reset moved the start.
  EXPECT_LT(timer.Elapsed(), 20.0);
  ManualTimer copy;
  copy = timer;
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  // Read once and stored, so that the copy, read later from the same start, cannot show less.
  const double elapsed = timer.Elapsed();
  EXPECT_GE(elapsed, 115.0);
  EXPECT_LT(elapsed, 1000.0);
  EXPECT_GE(copy.Elapsed(), elapsed);  // the copy keeps the same start
}

TEST(GetProcessorInfo, AnswersAtLeastOneCoreAndPackage) {
  ProcessorInfo info;
  ASSERT_TRUE(GetProcessorInfo(info));
  EXPECT_GE(info.processorCoreCount, 1);
  EXPECT_GE(info.processorPackageCount, 1);
  EXPECT_LE(info.processorPackageCount, info.processorCoreCount);
  EXPECT_LE(info.hyperThreadedCoreCount, info.processorCoreCount);
  EXPECT_GE(info.numaNodeCount, 1);
}

namespace {
struct Cpu {
  int package;
  int core;  // -1: no topology (offline processor)
};

// Builds the folder layout that Linux uses for processors under root: cpu/cpuN/topology with a
// package and a core id, and node/nodeN. A core of -1 leaves the cpuN folder without its topology
// folder.
void WriteTopology(const std::filesystem::path& root, const std::vector<Cpu>& cpus, int nodes) {
  for (size_t i = 0; i < cpus.size(); ++i) {
    const auto dir = root / "cpu" / ("cpu" + std::to_string(i));
    std::filesystem::create_directories(dir);
    if (cpus[i].core < 0) continue;
    std::filesystem::create_directories(dir / "topology");
    std::ofstream(dir / "topology" / "physical_package_id") << cpus[i].package << "\n";
    std::ofstream(dir / "topology" / "core_id") << cpus[i].core << "\n";
  }
  std::filesystem::create_directories(root / "cpu" / "cpufreq");  // not a processor
  for (int n = 0; n < nodes; ++n) std::filesystem::create_directories(root / "node" / ("node" + std::to_string(n)));
  if (nodes > 0) std::filesystem::create_directories(root / "node" / "power");
}
}  // namespace

TEST(ReadProcessorTopology, CountsPackagesCoresSharedCoresAndNodes) {
  struct Case {
    const char* name;
    std::vector<Cpu> cpus;
    int nodes;
    bool found;
    ProcessorInfo expected;
  };
  // Expected values are packages, cores, shared cores and nodes. In the first case eight
  // processors form four distinct package and core pairs, each used twice, giving {2, 4, 4, 2};
  // core ids repeat across packages, so the pair has to be counted. In the mixed case cores 0, 4
  // and 5 count, only core 0 is shared, and the absent node folder still gives one node.
  const Case cases[] = {
      {"two packages, two threads per core", {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}}, 2, true,
       {2, 4, 4, 2}},
      {"one package without shared cores", {{0, 0}, {0, 1}, {0, 2}}, 1, true, {1, 3, 0, 1}},
      {"mixed, one offline, no node folder", {{0, 0}, {0, 0}, {0, 4}, {0, 5}, {0, -1}}, 0, true, {1, 3, 1, 1}},
      {"no topology at all", {{0, -1}}, 1, false, {0, 0, 0, 0}},
  };
  TempFolder temp;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto root = temp.Path() / std::to_string(index++);
    WriteTopology(root, c.cpus, c.nodes);
    // The nines would show through if a field were left unwritten, also in the failing case, which
    // expects four zeros.
    ProcessorInfo info{9, 9, 9, 9};
    EXPECT_EQ(ReadProcessorTopology(root.string(), info), c.found);
    EXPECT_EQ(info.processorPackageCount, c.expected.processorPackageCount);
    EXPECT_EQ(info.processorCoreCount, c.expected.processorCoreCount);
    EXPECT_EQ(info.hyperThreadedCoreCount, c.expected.hyperThreadedCoreCount);
    EXPECT_EQ(info.numaNodeCount, c.expected.numaNodeCount);
  }
}

TEST(GetMemoryInfo, CountersAreConsistentAndGrowWithUse) {
  MemoryInfo before;
  ASSERT_TRUE(GetMemoryInfo(before));
  EXPECT_GT(before.workingSetSizeKB, 0u);
  EXPECT_LE(before.workingSetSizeKB, before.peakWorkingSetSizeKB);
  EXPECT_LE(before.pagefileUsageKB, before.peakPagefileUsageKB);
  EXPECT_GT(before.pageFaultCount, 0u);

  // Touch 32 MB so the resident size and the fault count must grow.
  std::vector<char> block(32u << 20);
  // One write every 4096 bytes reaches every page where pages are at least that large: 8192 writes
  // for the block.
  for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(i);
  MemoryInfo after;
  ASSERT_TRUE(GetMemoryInfo(after));
  // Asks for 16384 KB of growth, half of the block, so the check holds even if part of it is not
  // resident.
  EXPECT_GE(after.peakWorkingSetSizeKB, before.workingSetSizeKB + 16u * 1024u);
  EXPECT_GT(after.pageFaultCount, before.pageFaultCount);
  EXPECT_LE(after.workingSetSizeKB, after.peakWorkingSetSizeKB);
}
