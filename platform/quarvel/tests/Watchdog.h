// Bounded waits for tests of code that could wait for ever: a watchdog ends
// the process when the scope it guards has not ended in time, so that a hang
// fails its test instead of holding the run until ctest's time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class Watchdog {
 public:
  Watchdog(std::chrono::seconds patience, const char* what)
      : thread_([this, patience, what] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (ended_.wait_for(lock, patience, [this] { return over_; })) return;
          std::fprintf(stderr, "%s did not end within %lld s\n", what, static_cast<long long>(patience.count()));
          std::fflush(stderr);
          std::_Exit(EXIT_FAILURE);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool over_ = false;
  std::thread thread_;
};
