/*
 * Collects named times in milliseconds and writes them to stderr on request. A ProfilerScope
 * measures from its construction to its destruction and adds one value.
 */
#include <Orvex/Effects/Profiler.h>

#include <cstdio>
#include <sstream>

namespace Orvex {

void Profiler::AddTime(const std::string& name, float milliseconds) { _mapTimes[name].push_back(milliseconds); }

// Times 1.5 and 2 under "Load" give the line "Load (ms):1.5, 2".
std::string Profiler::GetDumpText() const {
  std::ostringstream text;
  for (const auto& [name, times] : _mapTimes) {
    text << name << " (ms):";
    for (size_t i = 0; i < times.size(); ++i) {
      if (i > 0) text << ", ";
      text << times[i];
    }
    text << '\n';
  }
  return text.str();
}

void Profiler::Dump() const {
  const std::string text = GetDumpText();
  std::fputs(text.c_str(), stderr);
}

ProfilerScope::ProfilerScope(Profiler* profiler, const std::string& name)
    : _pProfiler(profiler), _sName(name), _tStart(std::chrono::steady_clock::now()) {}

ProfilerScope::~ProfilerScope() {
  // A null profiler switches the scope off. Otherwise the profiler must outlive the scope, which
  // uses it only here.
  if (_pProfiler == nullptr) return;
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - _tStart;
  _pProfiler->AddTime(_sName, static_cast<float>(elapsed.count()));
}

}  // namespace Orvex
