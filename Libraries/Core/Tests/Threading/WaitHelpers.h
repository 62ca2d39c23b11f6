#pragma once
// Bounded waiting for the threading tests: nothing here blocks for ever.

#include <chrono>
#include <functional>
#include <thread>

// Polls until condition holds or ms milliseconds passed; answers the last result.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Gives another thread time to get past a point it should not pass.
inline void Linger() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
