#pragma once
// The plug-in's thread for reads in the background: the change runs'
// bitmaps (Materials/ContentManagerTextureReads.h) and the light domes'
// skies (Scene/TolvekPalvioLightDome.cpp) are read on it, one after another
// in the order posted, while the render thread goes on with the run. One
// thread, started at the first read and kept for the process: a thread of
// its own for each change run and each sky (and the team of row threads
// each such thread started for its rows) left an allocator arena behind
// each time, which the process kept resident.
//
// Owner: the process (Get), or a test. Threads: Post from any thread; the
// jobs run on the reads' thread, named "Tolvek::Reads". Locks: the queue's
// mutex is a leaf (never held while a job runs).

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

class TolvekBackgroundReads {
 public:
  static TolvekBackgroundReads& Get();

  explicit TolvekBackgroundReads(std::string threadName);
  // Closes.
  ~TolvekBackgroundReads();
  TolvekBackgroundReads(const TolvekBackgroundReads&) = delete;
  TolvekBackgroundReads& operator=(const TolvekBackgroundReads&) = delete;

  // Queues the job after those posted before it. The future is ready once
  // it has run, and holds what it threw. No future (not valid), the job
  // not taken, when the thread cannot be started or the reads are closing:
  // the caller runs it. A job taken always runs.
  std::future<void> Post(std::function<void()> job);
  // Refuses every later job, runs the jobs still queued, then ends the
  // thread (for good: a closed thread is never started again). A job that
  // posts while the reads close is refused too and runs the job itself.
  void Close();

 private:
  void Run();

  const std::string m_threadName;
  std::mutex m_mutex;
  std::condition_variable m_posted;
  std::deque<std::packaged_task<void()>> m_queue;
  bool m_closing = false;
  std::thread m_thread;
};
