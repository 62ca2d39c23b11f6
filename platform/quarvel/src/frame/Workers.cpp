#include "frame/Workers.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace quarvel {

int PoolThreadsWanted() {
  if (const char* text = std::getenv("QUARVEL_THREADS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && value > 0) return static_cast<int>(std::min<long>(value, kMaxPoolThreads));
  }
  // The rendering thread works in every team too: one thread fewer keeps a
  // frame's team at the processor count.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, kMaxPoolThreads);
}

int FrameTeamSize(int threadLimit, int poolThreads) {
  const int available = std::max(poolThreads, 0) + 1;
  return threadLimit > 0 ? std::min(threadLimit, available) : available;
}

}  // namespace quarvel
