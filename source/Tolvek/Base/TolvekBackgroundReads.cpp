#include "Base/TolvekBackgroundReads.h"

#include <system_error>
#include <utility>

#include <Orvex/ThreadName.h>

TolvekBackgroundReads& TolvekBackgroundReads::Get() {
  static TolvekBackgroundReads reads("Tolvek::Reads");
  return reads;
}

TolvekBackgroundReads::TolvekBackgroundReads(std::string threadName) : m_threadName(std::move(threadName)) {}

TolvekBackgroundReads::~TolvekBackgroundReads() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closing = true;
  }
  m_posted.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

std::future<void> TolvekBackgroundReads::Post(std::function<void()> job) {
  std::packaged_task<void()> task(std::move(job));
  std::future<void> done = task.get_future();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_thread.joinable()) {
    try {
      m_thread = Orvex::StartNamedThread(m_threadName, [this] { Run(); });
    } catch (const std::system_error&) {
      return std::future<void>();
    }
  }
  m_queue.push_back(std::move(task));
  m_posted.notify_one();
  return done;
}

void TolvekBackgroundReads::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_posted.wait(lock, [this] { return !m_queue.empty() || m_closing; });
    if (m_queue.empty()) return;
    {
      std::packaged_task<void()> task = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      task();
    }  // what the job held goes without the lock
    lock.lock();
  }
}
