#pragma once
// The effects manager's timing registry: named lists of durations in
// milliseconds, each list in the order the durations were added. Meant for
// developers; nothing reads it but the dump. No lock is taken.

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace Orvex {

class Profiler {
 public:
  // Appends one duration to the list of that name, creating the list.
  void AddTime(const std::string& name, float milliseconds);

  // One line per name, in byte-wise name order: the name, " (ms):" and the
  // durations separated by ", ", ended by a line feed.
  std::string GetDumpText() const;
  // Writes the dump text to the debugger output, which is stderr here.
  void Dump() const;

  const std::map<std::string, std::vector<float>>& GetTimes() const { return _mapTimes; }

 private:
  std::map<std::string, std::vector<float>> _mapTimes;
};

// Times the block it lives in and adds the duration under its name when it
// goes out of scope. A null profiler times nothing.
class ProfilerScope {
 public:
  ProfilerScope(Profiler* profiler, const std::string& name);
  ~ProfilerScope();
  ProfilerScope(const ProfilerScope&) = delete;
  ProfilerScope& operator=(const ProfilerScope&) = delete;

 private:
  Profiler* _pProfiler;
  std::string _sName;
  std::chrono::steady_clock::time_point _tStart;
};

}  // namespace Orvex
