#include "ImgOpWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <Orvex/ThreadName.h>

namespace Orvex::Render {

namespace {

struct Worker {
  std::thread thread;
  std::condition_variable woken;
  // Set while lent: the job and the promise its future reads.
  bool lent = false;
  std::function<void()> job;
  std::promise<void> done;
};

}  // namespace

// Shared with the threads: a worker still lent when the process exits (its
// pool never let go) outlives the crew and finds the state still there.
struct ImgOpWorkers::State {
  std::mutex mutex;
  std::vector<std::shared_ptr<Worker>> workers;
  std::vector<Worker*> parked;
  bool closing = false;
};

namespace {

void WorkerMain(ImgOpWorkers::State& state, Worker& worker) {
  std::unique_lock<std::mutex> lock(state.mutex);
  for (;;) {
    worker.woken.wait(lock, [&] { return worker.lent || state.closing; });
    if (!worker.lent) return;
    std::function<void()> job = std::move(worker.job);
    std::promise<void> done = std::move(worker.done);
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr;  // what it holds goes before the lender hears of the end
    lock.lock();
    // Parked before its future is ready: a pool that waited for its workers
    // finds them all parked when it borrows again.
    worker.lent = false;
    state.parked.push_back(&worker);
    if (failure) {
      done.set_exception(failure);
    } else {
      done.set_value();
    }
  }
}

}  // namespace

ImgOpWorkers& ImgOpWorkers::Get() {
  static ImgOpWorkers workers;
  return workers;
}

ImgOpWorkers::ImgOpWorkers() : m_state(std::make_shared<State>()) {}

ImgOpWorkers::~ImgOpWorkers() {
  std::vector<std::shared_ptr<Worker>> parked;
  {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->closing = true;
    for (const std::shared_ptr<Worker>& worker : m_state->workers) {
      // A lent worker runs a pool that was never released: it ends on its
      // own once that pool stops it.
      if (worker->lent) {
        worker->thread.detach();
      } else {
        parked.push_back(worker);
        worker->woken.notify_one();
      }
    }
  }
  for (const std::shared_ptr<Worker>& worker : parked) worker->thread.join();
}

std::vector<std::future<void>> ImgOpWorkers::Lend(int count, const std::function<void(int)>& job) {
  count = std::max(0, count);
  std::lock_guard<std::mutex> lock(m_state->mutex);
  if (m_state->closing) return {};
  State& state = *m_state;
  try {
    // Room first: a thread once started is always kept, and every worker
    // finds room to park again (WorkerMain parks without allocating).
    const size_t missing = static_cast<size_t>(count) - std::min(state.parked.size(), static_cast<size_t>(count));
    state.workers.reserve(state.workers.size() + missing);
    state.parked.reserve(state.workers.size() + missing);
    while (state.parked.size() < static_cast<size_t>(count)) {
      auto worker = std::make_shared<Worker>();
      worker->thread = StartNamedThread("Orvex::ImgOpThread", [shared = m_state, worker] { WorkerMain(*shared, *worker); });
      state.workers.push_back(worker);
      state.parked.push_back(worker.get());
    }
    // Every job and promise is made before the first worker is handed one:
    // a loan lends all its workers or none.
    std::vector<std::function<void()>> jobs;
    std::vector<std::promise<void>> promises;
    std::vector<std::future<void>> done;
    jobs.reserve(static_cast<size_t>(count));
    promises.reserve(static_cast<size_t>(count));
    done.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      jobs.emplace_back([job, i] { job(i); });
      promises.emplace_back();
      done.push_back(promises.back().get_future());
    }
    for (int i = 0; i < count; ++i) {
      Worker* worker = state.parked.back();
      state.parked.pop_back();
      worker->job = std::move(jobs[static_cast<size_t>(i)]);
      worker->done = std::move(promises[static_cast<size_t>(i)]);
      worker->lent = true;
      worker->woken.notify_one();
    }
    return done;
  } catch (const std::system_error&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

int ImgOpWorkers::GetParkedCount() {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return static_cast<int>(m_state->parked.size());
}

int ImgOpWorkers::GetThreadCount() {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return static_cast<int>(m_state->workers.size());
}

}  // namespace Orvex::Render
