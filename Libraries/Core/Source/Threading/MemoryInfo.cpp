/*
 * Reports the process's memory use and page faults on Linux. GetMemoryInfo has ReadStatusKB pick
 * four sizes out of /proc/self/status, adds the fault counts from getrusage, and hands over the
 * result only when both sources succeeded.
 */
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <Orvex/SystemInfo.h>

namespace Orvex {

namespace {

// Reads "Name:   1234 kB" lines of /proc/self/status.
bool ReadStatusKB(std::istream& in, const char* const names[], uint64_t* values[], int count) {
  int found = 0;
  std::string line;
  while (found < count && std::getline(in, line)) {
    for (int i = 0; i < count; ++i) {
      const size_t length = std::strlen(names[i]);
      // The colon must follow the name directly, so a longer name that merely starts with this one
      // does not match.
      if (line.compare(0, length, names[i]) != 0 || line.size() <= length || line[length] != ':') continue;
      char* end = nullptr;
      const unsigned long long kb = std::strtoull(line.c_str() + length + 1, &end, 10);
      // No number could be read after the colon.
      if (end == line.c_str() + length + 1) return false;
      *values[i] = kb;
      ++found;
    }
  }
  return found == count;
}

}  // namespace

bool GetMemoryInfo(MemoryInfo& info) {
  // Filled separately so that a failure leaves the caller's info as it was.
  MemoryInfo read;
  std::ifstream status("/proc/self/status");
  if (!status) return false;
  static const char* const names[] = {"VmRSS", "VmHWM", "VmSize", "VmPeak"};
  uint64_t* values[] = {&read.workingSetSizeKB, &read.peakWorkingSetSizeKB, &read.pagefileUsageKB,
                        &read.peakPagefileUsageKB};
  if (!ReadStatusKB(status, names, values, 4)) return false;
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
  read.pageFaultCount = static_cast<uint64_t>(usage.ru_minflt) + static_cast<uint64_t>(usage.ru_majflt);
  // The peaks are sampled by the kernel; never report a peak below the
  // current value.
  if (read.peakWorkingSetSizeKB < read.workingSetSizeKB) read.peakWorkingSetSizeKB = read.workingSetSizeKB;
  if (read.peakPagefileUsageKB < read.pagefileUsageKB) read.peakPagefileUsageKB = read.pagefileUsageKB;
  info = read;
  return true;
}

}  // namespace Orvex
