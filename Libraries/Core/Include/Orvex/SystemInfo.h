#pragma once
// The process's memory counters and the machine's processor layout.

#include <cstdint>
#include <string>

namespace Orvex {

struct MemoryInfo {
  uint64_t workingSetSizeKB = 0;      // resident memory
  uint64_t peakWorkingSetSizeKB = 0;  // highest resident memory
  uint64_t pagefileUsageKB = 0;       // address space in use
  uint64_t peakPagefileUsageKB = 0;   // highest address space in use
  uint64_t pageFaultCount = 0;        // minor and major faults
};

struct ProcessorInfo {
  int processorPackageCount = 0;
  int processorCoreCount = 0;
  int hyperThreadedCoreCount = 0;  // cores with more than one logical processor
  int numaNodeCount = 0;
};

// Fills info from /proc/self/status and getrusage; false (info unchanged)
// when the counters cannot be read.
bool GetMemoryInfo(MemoryInfo& info);

// Fills info from the processor topology under /sys. It always answers true:
// without a readable topology it counts one package, one NUMA node and one
// core per hardware thread (at least one).
bool GetProcessorInfo(ProcessorInfo& info);

// The topology walk behind GetProcessorInfo over a tree laid out like
// /sys/devices/system ("cpu/cpuN/topology/...", "node/nodeN"). False when no
// processor with a topology is found there; info is zeroed first.
bool ReadProcessorTopology(const std::string& systemRoot, ProcessorInfo& info);

}  // namespace Orvex
