#pragma once
// A bounded wait for calls that could wait for ever: the call runs on a
// thread of its own, and one that has not ended within the patience leaves
// the process, so that a hang fails its test instead of holding the run.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

// Answers true once work has ended (what it threw stays on its thread's
// side: work catches what it expects); never answers when it has not.
inline bool FinishesWithin(std::chrono::milliseconds patience, std::function<void()> work) {
  std::packaged_task<void()> task(std::move(work));
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(patience) != std::future_status::ready) {
    std::fprintf(stderr, "the call did not end within %lld ms\n", static_cast<long long>(patience.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  runner.join();
  return true;
}
