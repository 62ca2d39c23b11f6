/*
 * Measures where the process's memory lies and describes it in one line. One reader parses the XML
 * of malloc_info for what each arena holds, another sorts the resident bytes of /proc/self/smaps
 * by kind of mapping, and a third counts threads by name from /proc/self/task. DescribeSoakMemory
 * calls all three in turn, so its figures are not one snapshot: memory and threads can change
 * between the readings. Nothing is kept from call to call.
 */
#include "SoakMemory.h"

#include <malloc.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The number after `key="` in a line of malloc_info's XML, 0 when absent.
double Attribute(const std::string& line, const char* key) {
  const std::string wanted = std::string(key) + "=\"";
  const size_t at = line.find(wanted);
  return at == std::string::npos ? 0 : std::strtod(line.c_str() + at + wanted.size(), nullptr);
}

bool Has(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// glibc's non-main arenas live in heaps of this size, aligned to it.
constexpr uint64_t kArenaHeapSize = 64ull << 20;

// The address line fills everything but rss, which the Rss line after it adds, in bytes.
struct Mapping {
  uint64_t start = 0, end = 0;
  bool writable = false, inaccessible = false, anonymous = false;
  std::string path;
  double rss = 0;
};

}  // namespace

SoakArenas ReadSoakArenas() {
  SoakArenas arenas;
#if defined(__GLIBC__)
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (out == nullptr) return arenas;
  const bool answered = malloc_info(0, out) == 0;
  // Closing the stream completes text and size, so it comes before they are read; the buffer is
  // then ours to free.
  std::fclose(out);
  std::istringstream lines(answered && text != nullptr ? std::string(text, size) : std::string());
  std::free(text);
  // malloc_info repeats the total and system lines for the whole process after the last heap;
  // inHeap keeps those out of the last arena's figures.
  bool inHeap = false;
  std::string line;
  while (std::getline(lines, line)) {
    if (Has(line, "<heap nr=")) {
      inHeap = true;
      arenas.systemBytes.push_back(0);
      arenas.freeBytes.push_back(0);
    } else if (Has(line, "</heap>")) {
      inHeap = false;
    } else if (inHeap && Has(line, "<system type=\"current\"")) {
      arenas.systemBytes.back() = Attribute(line, "size");
    } else if (inHeap && (Has(line, "<total type=\"fast\"") || Has(line, "<total type=\"rest\""))) {
      // Fast bins and the other bins come on two lines: 1024 and 4096 bytes add up to 5120.
      arenas.freeBytes.back() += Attribute(line, "size");
    } else if (!inHeap && Has(line, "<total type=\"mmap\"")) {
      arenas.mmappedBytes = Attribute(line, "size");
    }
  }
  arenas.known = answered;
#endif
  return arenas;
}

SoakMappings ReadSoakMappings() {
  std::vector<Mapping> maps;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  while (std::getline(smaps, line)) {
    if (line.empty()) continue;
    // A mapping's line starts with its address in lower-case hexadecimal;
    // its fields' lines with a capitalised name.
    const char first = line[0];
    if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
      uint64_t start = 0, end = 0;
      char perms[8] = {};
      unsigned long long inode = 0;
      int pathAt = 0;
      // Four conversions count: both addresses, the permissions and the inode. The starred fields
      // and %n do not, and %n gives the column where the path begins.
      if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " %7s %*x %*s %llu %n", &start, &end, perms, &inode,
                      &pathAt) < 4)
        continue;
      Mapping m;
      m.start = start, m.end = end;
      m.writable = perms[1] == 'w';
      m.inaccessible = std::strncmp(perms, "---", 3) == 0;
      if (pathAt > 0 && static_cast<size_t>(pathAt) <= line.size()) m.path = line.substr(static_cast<size_t>(pathAt));
      m.anonymous = inode == 0 && (m.path.empty() || m.path[0] == '[');
      maps.push_back(m);
    } else if (line.rfind("Rss:", 0) == 0 && !maps.empty()) {
      maps.back().rss = std::strtod(line.c_str() + 4, nullptr) * 1024.0;
    }
  }
  SoakMappings m;
  // A second walk, since telling heaps and stacks apart needs the mapping after or before; those
  // with nothing resident are skipped but still serve as neighbours.
  for (size_t i = 0; i < maps.size(); ++i) {
    const Mapping& map = maps[i];
    if (map.rss == 0) continue;
    if (!map.anonymous) {
      m.files += map.rss;
    } else if (map.path == "[heap]") {
      m.mainHeap += map.rss;
    } else if (map.path == "[stack]") {
      m.stacks += map.rss, ++m.stackCount;
    } else if (map.writable && map.start % kArenaHeapSize == 0 && i + 1 < maps.size() && maps[i + 1].inaccessible &&
               maps[i + 1].start == map.end && maps[i + 1].end <= map.start + kArenaHeapSize) {
      // The part in use starts on a 64 MiB boundary and the reserved rest follows it,
      // inaccessible: 0x7f0000000000 to 0x7f0000021000 in use, then no access up to
      // 0x7f0004000000.
      m.arenaHeaps += map.rss, ++m.arenaHeapCount;
    } else if (map.writable && map.start % kArenaHeapSize == 0 && map.end - map.start == kArenaHeapSize) {
      m.arenaHeaps += map.rss, ++m.arenaHeapCount;  // a heap grown to its whole size
    } else if (map.writable && i > 0 && maps[i - 1].inaccessible && maps[i - 1].end == map.start &&
               maps[i - 1].end - maps[i - 1].start <= (1u << 16)) {
      // The guard may be at most 64 KiB. Heaps are tested first, so one that lies right above a
      // small inaccessible mapping is not taken for a stack.
      m.stacks += map.rss, ++m.stackCount;  // a thread's stack: its guard page lies below it
    } else {
      m.otherAnonymous += map.rss, ++m.otherAnonymousCount;
    }
  }
  return m;
}

std::string DescribeSoakThreads() {
  std::map<std::string, int> byName;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    // A thread that ended since the listing has no name to read and is left out.
    if (std::getline(comm, name)) ++byName[name];
  }
  std::vector<std::pair<int, std::string>> sorted;
  // Negated counts make the ascending sort put the most frequent first and ties in name order: a 1
  // and b 3 come out as b 3, a 1.
  for (const auto& [name, count] : byName) sorted.emplace_back(-count, name);
  std::sort(sorted.begin(), sorted.end());
  std::string text;
  for (const auto& [count, name] : sorted) text += (text.empty() ? "" : ", ") + name + " " + std::to_string(-count);
  return text;
}

std::string DescribeSoakMemory() {
  constexpr double kMiB = 1048576.0;
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(1);
  const SoakArenas arenas = ReadSoakArenas();
  if (arenas.known) {
    double system = 0, free = 0;
    for (size_t i = 0; i < arenas.systemBytes.size(); ++i) system += arenas.systemBytes[i], free += arenas.freeBytes[i];
    out << arenas.systemBytes.size() << " arenas, " << system / kMiB << " MiB from the system, " << free / kMiB
        << " free, mapped chunks " << arenas.mmappedBytes / kMiB << "; each (system/free):";
    for (size_t i = 0; i < arenas.systemBytes.size(); ++i)
      out << " " << arenas.systemBytes[i] / kMiB << "/" << arenas.freeBytes[i] / kMiB;
    out << "; ";
  }
  const SoakMappings m = ReadSoakMappings();
  out << "resident: main heap " << m.mainHeap / kMiB << ", arena heaps " << m.arenaHeaps / kMiB << " ("
      << m.arenaHeapCount << "), stacks " << m.stacks / kMiB << " (" << m.stackCount << "), other anonymous "
      << m.otherAnonymous / kMiB << " (" << m.otherAnonymousCount << " mappings), files " << m.files / kMiB
      << " MiB; threads: " << DescribeSoakThreads();
  return out.str();
}
