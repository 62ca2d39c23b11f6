#pragma once
// A nestable stopwatch that reports "<name>: <seconds> seconds" to an output
// context when it goes out of scope.

#include <cstdint>

#include "Utilities/QFTString.h"

class CQFTOutputContext {
 public:
  virtual ~CQFTOutputContext() = default;
  // Writes the text and a line break to the debugger output.
  virtual void Output(const CQFTString& text);
};

class CQFTProfiler {
 public:
  // Takes the output context over (it may be null).
  CQFTProfiler(const CQFTString& name, bool startNow, CQFTOutputContext* output);
  virtual ~CQFTProfiler();
  CQFTProfiler(const CQFTProfiler&) = delete;
  CQFTProfiler& operator=(const CQFTProfiler&) = delete;

  void Start();
  void Stop();
  void Report();

  int64_t AccumulatedTicks() const { return m_accumulated; }
  static int64_t TicksPerSecond();
  static int64_t ReadCounter();

 private:
  CQFTString m_name;
  int64_t m_accumulated;
  int64_t m_start;
  CQFTOutputContext* m_output;
  uint32_t m_nesting;
  int32_t m_reported;
};
