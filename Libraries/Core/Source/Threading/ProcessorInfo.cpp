/*
 * Counts packages, cores, hyper-threaded cores and NUMA nodes from the directory tree Linux keeps
 * under /sys/devices/system. ReadProcessorTopology walks whatever root it is given, and
 * GetProcessorInfo falls back to the standard library's thread count when that walk finds no core.
 */
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <Orvex/SystemInfo.h>

namespace Orvex {

namespace {

namespace fs = std::filesystem;

// True for "<prefix><digits>".
bool IsNumbered(const std::string& name, const char* prefix) {
  const std::string p(prefix);
  // Rejects the bare prefix too: "cpu12" passes, "cpu" and "cpufreq" do not.
  if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) return false;
  for (size_t i = p.size(); i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool ReadNumber(const fs::path& file, long& value) {
  std::ifstream in(file);
  return static_cast<bool>(in >> value);
}

}  // namespace

bool ReadProcessorTopology(const std::string& systemRoot, ProcessorInfo& info) {
  info = ProcessorInfo();
  std::error_code error;
  const fs::path root(systemRoot);

  // Logical processors per (package, core).
  std::map<std::pair<long, long>, int> cores;
  std::set<long> packages;
  // With the error code passed in, a missing directory yields an empty loop instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "cpu", error)) {
    if (!IsNumbered(entry.path().filename().string(), "cpu")) continue;
    const fs::path topology = entry.path() / "topology";
    long package = 0;
    long core = 0;
    if (!ReadNumber(topology / "physical_package_id", package) || !ReadNumber(topology / "core_id", core)) continue;
    packages.insert(package);
    // Core ids may repeat in different packages, hence the pair. Logical processors at (0,0),
    // (0,0), (1,0) and (1,0) give 2 cores with a count of 2 each, so both are reported as
    // hyper-threaded.
    ++cores[{package, core}];
  }
  if (cores.empty()) return false;

  int nodes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "node", error))
    if (IsNumbered(entry.path().filename().string(), "node")) ++nodes;

  info.processorPackageCount = static_cast<int>(packages.size());
  info.processorCoreCount = static_cast<int>(cores.size());
  for (const auto& core : cores)
    if (core.second > 1) ++info.hyperThreadedCoreCount;
  info.numaNodeCount = nodes > 0 ? nodes : 1;
  return true;
}

bool GetProcessorInfo(ProcessorInfo& info) {
  if (ReadProcessorTopology("/sys/devices/system", info)) return true;
  const unsigned threads = std::thread::hardware_concurrency();
  info = ProcessorInfo();
  info.processorPackageCount = 1;
  // hardware_concurrency may return 0; otherwise each logical processor counts as a core here.
  info.processorCoreCount = threads > 0 ? static_cast<int>(threads) : 1;
  info.numaNodeCount = 1;
  return true;
}

}  // namespace Orvex
