#pragma once
// Time-outs of the waiting operations, in milliseconds.

#include <chrono>
#include <cstdint>

namespace Orvex {

// Waits for ever.
constexpr uint32_t kWaitInfinite = 0xFFFFFFFFu;

// The steady-clock moment a wait of ms milliseconds started now ends.
inline std::chrono::steady_clock::time_point WaitDeadline(uint32_t ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace Orvex
