/*
 * Collects timestamped memory samples in one process-wide log and writes them out as CSV.
 * MemoryUsageLogEnable must come first: until then logging and dumping return false. Enabling
 * again restarts the clock and drops the samples. A successful dump empties the log but leaves it
 * enabled, so the next dump holds only newer samples.
 */
#include <Orvex/MemoryUsageLog.h>

#include <atomic>
#include <cstdio>
#include <locale>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <Orvex/ManualTimer.h>
#include <Orvex/SystemInfo.h>

namespace Orvex {

namespace {

struct Sample {
  std::string task;
  int index;
  float timeStamp;
  MemoryInfo memory;
};

struct MemoryLog {
  // Atomic because the logging and dumping functions test it before they take the guard.
  std::atomic<bool> enabled{false};
  std::mutex guard;
  ManualTimer timeBase;
  std::vector<Sample> samples;
};

MemoryLog& Log() {
  static MemoryLog log;
  return log;
}

// The log exists from library load on.
const bool g_logMade = (Log(), true);

// A CSV field in double quotes; quotes inside are doubled, so names with
// commas, quotes or line breaks read back as one field.
void WriteQuoted(std::ostream& out, const std::string& text) {
  out << '"';
  for (char c : text) {
    // The text a"b is written as "a""b".
    if (c == '"') out << '"';
    out << c;
  }
  out << '"';
}

std::string FormatSamples(const std::vector<Sample>& samples) {
  std::ostringstream out;
  // A global locale with a decimal comma or digit grouping would otherwise split numbers into
  // extra columns.
  out.imbue(std::locale::classic());
  out << "timestamp,task,index,workingSetSizeKB,peakWorkingSetSizeKB,pagefileUsageKB,peakPagefileUsageKB,"
         "pageFaultCount\n";
  for (const Sample& s : samples) {
    out << s.timeStamp << ',';
    WriteQuoted(out, s.task);
    out << ',' << s.index << ',' << s.memory.workingSetSizeKB << ',' << s.memory.peakWorkingSetSizeKB << ','
        << s.memory.pagefileUsageKB << ',' << s.memory.peakPagefileUsageKB << ',' << s.memory.pageFaultCount << '\n';
  }
  return out.str();
}

}  // namespace

void MemoryUsageLogEnable() {
  MemoryLog& log = Log();
  std::lock_guard<std::mutex> hold(log.guard);
  log.timeBase.Reset();
  log.samples.clear();
  log.enabled = true;
}

bool MemoryUsageLog(const char* task, int index) {
  MemoryLog& log = Log();
  if (!log.enabled) return false;
  Sample sample{task != nullptr ? task : "", index, 0.0f, MemoryInfo()};
  // Done before locking, so other threads are not held up by the file read; on failure the sample
  // keeps its default values.
  GetMemoryInfo(sample.memory);
  std::lock_guard<std::mutex> hold(log.guard);
  // Stamped under the guard, so samples are stored in the order of their times.
  sample.timeStamp = static_cast<float>(log.timeBase.Elapsed());
  log.samples.push_back(std::move(sample));
  return true;
}

bool MemoryUsageLogDumpCSV(const char* path) {
  MemoryLog& log = Log();
  if (!log.enabled || path == nullptr) return false;
  std::lock_guard<std::mutex> hold(log.guard);
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const std::string text = FormatSamples(log.samples);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing flushes buffered bytes, so a full disk may show only here; the samples are then kept.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return false;
  log.samples.clear();
  return true;
}

}  // namespace Orvex
