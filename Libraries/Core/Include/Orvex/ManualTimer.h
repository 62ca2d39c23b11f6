#pragma once
// A stopwatch on the steady clock. One thread at a time uses it.

#include <chrono>
#include <cstdint>

namespace Orvex {

class ManualTimer {
 public:
  ManualTimer() { Reset(); }

  void Reset() { m_start = Now(); }
  // Milliseconds since the last reset.
  double Elapsed() const {
    typedef std::chrono::steady_clock::period Period;
    const double ticks = static_cast<double>(Now() - m_start);
    return ticks * 1000.0 * Period::num / Period::den;
  }

 private:
  static int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

  int64_t m_start = 0;
};

}  // namespace Orvex
