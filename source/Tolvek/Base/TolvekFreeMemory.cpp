#include "Base/TolvekFreeMemory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <Orvex/ThreadName.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Counts the renderers' starts of work. Outside the give-back's object, and
// trivially destroyed, so that a render thread that notes work while the
// process exits touches nothing destroyed.
std::atomic<uint64_t> g_rendererWork{0};

// Set once the give-back's object is gone (the process exits): a renderer
// that finishes a picture after that asks nothing of it.
std::atomic<bool> g_giveBackGone{false};

// The give-back thread, its request and the test giver.
class FreeMemoryGiveBack {
 public:
  static FreeMemoryGiveBack& Get() {
    static FreeMemoryGiveBack giveBack;
    return giveBack;
  }

  ~FreeMemoryGiveBack() {
    g_giveBackGone = true;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_closing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

  void Give() {
    std::function<void()> giver;
    {
      // The giver is copied and counted as running under the lock, so that
      // a test that replaces it knows when no call of the old one is left.
      std::lock_guard<std::mutex> lock(m_mutex);
      giver = m_giver;
      ++m_giversRunning;
    }
    if (giver) {
      giver();
    } else {
#if defined(__GLIBC__)
      // Every arena's free pages, not only the top of the main heap's.
      malloc_trim(0);
#endif
    }
    giver = nullptr;  // what the test giver holds goes before it counts as returned
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      --m_giversRunning;
    }
    m_changed.notify_all();
  }

  void Ask() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_closing) return;
      if (!m_thread.joinable() && !m_startRefused) {
        try {
          m_thread = Orvex::StartNamedThread("Tolvek::Memory", [this] { Run(); });
        } catch (const std::system_error&) {
          m_startRefused = true;
        }
      }
      if (m_thread.joinable()) {
        m_asked = true;
        m_changed.notify_all();
        return;
      }
    }
    // No thread to be had: the memory goes back here and now.
    Give();
  }

  bool Pending() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_asked || m_giving;
  }

  bool WaitUntilGiven(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return !m_asked && !m_giving; });
  }

  // Sets the giver once no call of the one it replaces is running; returns
  // the one it replaced.
  std::function<void()> SetGiver(std::function<void()> giver) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_giversRunning == 0; });
    std::swap(m_giver, giver);
    return giver;
  }

 private:
  FreeMemoryGiveBack() = default;

  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [this] { return m_asked || m_closing; });
      if (m_closing) return;
      // The idle moment: no renderer starts work for the quiet time. Work
      // started meanwhile puts the give-back off to the next quiet time.
      const uint64_t work = g_rendererWork.load(std::memory_order_relaxed);
      if (m_changed.wait_for(lock, std::chrono::milliseconds(kFreeMemoryQuietMs), [this] { return m_closing; }))
        return;
      if (g_rendererWork.load(std::memory_order_relaxed) != work) continue;
      m_asked = false;
      m_giving = true;
      // Never held while the memory goes back: an edit's notes and asks,
      // and a waiter's checks, go on meanwhile.
      lock.unlock();
      Give();
      lock.lock();
      m_giving = false;
      m_changed.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;  // asked, given, closing, a giver returned
  bool m_asked = false;               // a picture finished since the last give-back began
  bool m_giving = false;              // the thread gives back now
  bool m_closing = false;             // the process exits
  bool m_startRefused = false;        // no thread could be started: each ask gives back at once
  int m_giversRunning = 0;
  std::function<void()> m_giver;
  std::thread m_thread;
};

}  // namespace

void TolvekGiveBackFreeMemory() {
  if (!g_giveBackGone) FreeMemoryGiveBack::Get().Give();
}

void TolvekGiveBackFreeMemoryWhenIdle() {
  if (!g_giveBackGone) FreeMemoryGiveBack::Get().Ask();
}

void TolvekNoteRendererAtWork() { g_rendererWork.fetch_add(1, std::memory_order_relaxed); }

bool TolvekIsFreeMemoryGiveBackPending() { return !g_giveBackGone && FreeMemoryGiveBack::Get().Pending(); }

bool TolvekWaitForFreeMemoryGiven(std::chrono::milliseconds timeout) {
  return g_giveBackGone || FreeMemoryGiveBack::Get().WaitUntilGiven(timeout);
}

TolvekFreeMemoryGiverForTests::TolvekFreeMemoryGiverForTests(std::function<void()> giver) {
  TolvekWaitForFreeMemoryGiven(std::chrono::seconds(30));
  m_previous = FreeMemoryGiveBack::Get().SetGiver(std::move(giver));
}

TolvekFreeMemoryGiverForTests::~TolvekFreeMemoryGiverForTests() {
  FreeMemoryGiveBack::Get().SetGiver(std::move(m_previous));
}
