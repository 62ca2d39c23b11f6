#pragma once
// A test giver of the free memory's give-back (Base/TolvekFreeMemory.h)
// that is held until let go (a minute at most), counting the calls that
// entered it and those that returned; LetGoAtScopeEnd lets it go whatever
// ends a test, declared after the giver's guard so that it acts first.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class HeldGiveBack {
 public:
  void Enter() {
    ++entered;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_letGo.wait_for(lock, std::chrono::minutes(1), [this] { return m_open; });
    ++returned;
  }
  void LetGo() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open = true;
    }
    m_letGo.notify_all();
  }
  std::atomic<int> entered{0};
  std::atomic<int> returned{0};

 private:
  std::mutex m_mutex;
  std::condition_variable m_letGo;
  bool m_open = false;
};

struct LetGoAtScopeEnd {
  HeldGiveBack& held;
  ~LetGoAtScopeEnd() { held.LetGo(); }
};
