#include "Base/TolvekBackgroundReads.h"

#include <system_error>
#include <utility>

#include <Orvex/ThreadName.h>

TolvekBackgroundReads& TolvekBackgroundReads::Get() {
  static TolvekBackgroundReads reads("Tolvek::Reads");
  return reads;
}

TolvekBackgroundReads::TolvekBackgroundReads(std::string threadName) : m_threadName(std::move(threadName)) {}

TolvekBackgroundReads::~TolvekBackgroundReads() { Close(); }

void TolvekBackgroundReads::Close() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closing = true;
  }
  m_posted.notify_all();
  // Joined by one closer; a second one (the destructor after Close) finds
  // nothing to join. The reads' thread itself never closes them.
  std::thread ending;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ending = std::move(m_thread);
  }
  if (ending.joinable()) ending.join();
}

std::future<void> TolvekBackgroundReads::Post(std::function<void()> job) {
  std::packaged_task<void()> task(std::move(job));
  std::future<void> done = task.get_future();
  std::lock_guard<std::mutex> lock(m_mutex);
  // Once closing, a job queued now might find the thread gone and never
  // run, leaving its waiter waiting (or start a thread nothing joins).
  if (m_closing) return std::future<void>();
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
