// The image-operation pool and its process-wide reference count.

#include <Orvex/Render/ImgOpWorkDispatch.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "ImgOpWorkers.h"

namespace Orvex::Render {

namespace {

bool ThreadedDisplayFromEnvironment() {
  const char* value = std::getenv("ORVEX_THREADED_DISPLAY");
  return value == nullptr || std::atoi(value) != 0;
}

// Looks at what another thread changes until done() or the time is up. The
// clock is read every few dozen looks only: a look is a load and a pause,
// the clock's read many times that.
template <typename Done>
void LookFor(std::chrono::microseconds time, Done done) {
  constexpr int kLooksPerClockRead = 32;
  const auto until = std::chrono::steady_clock::now() + time;
  for (;;) {
    for (int look = 0; look < kLooksPerClockRead; ++look) {
      if (done()) return;
      __builtin_ia32_pause();
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

// Runs one index of a dispatch; the first failure of the dispatch is kept in
// failure, and the index counts as done all the same.
void RunUnit(IImgOpWorkUnit* unit, int index, int count, std::exception_ptr& failure) {
  try {
    unit->Execute(index, count);
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
}

// Runs every unit of a dispatch on the calling thread, then throws the first
// failure.
void RunHere(IImgOpWorkUnit** units, int count, IImgOpWorkUnit* caller) {
  std::exception_ptr failure;
  for (int i = 0; i < count; ++i) RunUnit(units[i], i, count, failure);
  if (caller != nullptr) RunUnit(caller, count, count + 1, failure);
  if (failure) std::rethrow_exception(failure);
}

// The pool and its count are taken and dropped from the display's, the
// sampler's and the tone maps' threads.
std::mutex g_poolMutex;
ImgOpWorkDispatch* g_pool = nullptr;
int g_poolReferences = 0;

}  // namespace

ImgOpWorkDispatch::ImgOpWorkDispatch() {
  m_workPosted.SetLock(&m_poolLock);
  m_workDone.SetLock(&m_poolLock);
}

ImgOpWorkDispatch::~ImgOpWorkDispatch() { Shutdown(); }

bool ImgOpWorkDispatch::Init() {
  if (!ThreadedDisplayFromEnvironment()) return InitWith(false, nullptr);
  ProcessorInfo processors;
  if (!GetProcessorInfo(processors)) return InitWith(true, nullptr);
  return InitWith(true, &processors);
}

bool ImgOpWorkDispatch::InitWith(bool threaded, const ProcessorInfo* processors) {
  Shutdown();
  m_threaded = false;
  m_threadCount = m_coreCount = m_packageCount = 1;
  if (!threaded) return true;
  // Without a processor layout the pool stays unthreaded, so that its users
  // still get one unit to dispatch; Init then reports the failure.
  if (processors == nullptr) return false;

  m_stop.store(false, std::memory_order_relaxed);
  m_pending.store(0, std::memory_order_relaxed);
  m_remaining.store(0, std::memory_order_relaxed);
  m_packageCount = std::max(1, processors->processorPackageCount);
  m_coreCount = std::max(1, processors->processorCoreCount);
  const int threadCount = std::max(1, m_coreCount - 1);
  m_records.reset(new (std::nothrow) ThreadRecord[threadCount]);
  if (!m_records) return false;
  for (int i = 0; i < threadCount; ++i) m_records[i].index = i;
  // Borrowed from the process's parked workers (started when too few are
  // parked); a refused thread leaves none of them lent.
  m_workers = ImgOpWorkers::Get().Lend(threadCount, [this](int i) { WorkerLoop(&m_records[i]); });
  if (m_workers.empty()) {
    Shutdown();
    return false;
  }
  m_threadCount = threadCount;
  m_threaded = true;
  return true;
}

bool ImgOpWorkDispatch::TakeIndex(int& index) {
  int pending = m_pending.load(std::memory_order_acquire);
  while (pending > 0) {
    if (m_pending.compare_exchange_weak(pending, pending - 1, std::memory_order_acquire)) {
      index = pending - 1;
      return true;
    }
  }
  return false;
}

void ImgOpWorkDispatch::WorkerLoop(ThreadRecord* /*record*/) {
  bool worked = false;
  for (;;) {
    if (worked) LookFor(kWorkerLookAhead, [&] { return m_pending.load(std::memory_order_relaxed) > 0; });
    // An index is taken without the pool's lock: a dispatch's workers,
    // looking for it at once, would otherwise queue on the lock one after
    // another. Only a thread that finds none sleeps, under the lock, which
    // a dispatch takes to post its units.
    int index = 0;
    if (!TakeIndex(index)) {
      m_poolLock.Acquire();
      while (!TakeIndex(index)) m_workPosted.Sleep(kWaitInfinite);
      m_poolLock.Release();
    }
    if (m_stop.load(std::memory_order_acquire)) return;
    // The unit posted for this index; a thread whose own record is unused
    // in a short dispatch still runs the index it took.
    IImgOpWorkUnit* unit = m_records[index].unit;
    const int count = m_records[index].count;
    const bool detached = m_detached.load(std::memory_order_relaxed);

    // A unit that throws fails its dispatch, not the worker: the failure is
    // kept for the dispatch's caller (before its index counts as done, so
    // that the caller finds it), and the worker stays the pool's.
    std::exception_ptr failure;
    if (unit != nullptr) RunUnit(unit, index, count, failure);
    if (failure) KeepFailure(std::move(failure), detached);

    // Only the last index to finish wakes the dispatcher: each earlier
    // wake-up would only have it find work left and sleep again. It takes
    // the lock first, so that a waiter that saw work left is asleep by then.
    // (The next dispatch may already be posted when it has the lock.)
    if (m_remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      m_poolLock.Acquire();
      m_poolLock.Release();
      // The dispatcher, and the waiter for a detached dispatch besides it.
      m_workDone.WakeAll();
    }
    // Detached work runs beside the caller's own, which needs the
    // processors more than the next dispatch needs a worker awake.
    worked = !detached;
  }
}

bool ImgOpWorkDispatch::Dispatch(IImgOpWorkUnit** units, int count) { return DispatchJoined(units, count, nullptr); }

bool ImgOpWorkDispatch::DispatchJoined(IImgOpWorkUnit** units, int count, IImgOpWorkUnit* caller) {
  if (!m_threaded || count <= 1) {
    RunHere(units, count, caller);
    return true;
  }
  if (count > m_threadCount) return false;

  m_dispatchMutex.Acquire(kWaitInfinite);
  m_poolLock.Acquire();
  WaitIdleLocked();
  if (std::exception_ptr earlier = TakeDetachedFailureLocked()) {
    m_poolLock.Release();
    m_dispatchMutex.Release();
    std::rethrow_exception(earlier);
  }
  PostLocked(units, count, false);
  m_poolLock.Release();
  // The caller's own failure waits for the workers: their units may read
  // what the caller's unit shares with them.
  std::exception_ptr failure;
  if (caller != nullptr) RunUnit(caller, count, count + 1, failure);
  LookFor(kDispatcherLookAhead, [&] { return m_remaining.load(std::memory_order_relaxed) == 0; });
  m_poolLock.Acquire();
  while (m_remaining.load(std::memory_order_acquire) > 0) m_workDone.Sleep(kWaitInfinite);
  for (int i = 0; i < count; ++i) {
    m_records[i].unit = nullptr;
    m_records[i].count = 0;
  }
  std::exception_ptr workers = std::exchange(m_failure, nullptr);
  m_poolLock.Release();
  m_dispatchMutex.Release();
  if (failure) std::rethrow_exception(failure);
  if (workers) std::rethrow_exception(workers);
  return true;
}

void ImgOpWorkDispatch::PostLocked(IImgOpWorkUnit** units, int count, bool detached) {
  for (int i = 0; i < count; ++i) {
    m_records[i].unit = units[i];
    m_records[i].count = count;
  }
  m_detached.store(detached, std::memory_order_relaxed);
  m_remaining.store(count, std::memory_order_relaxed);
  // Last: a worker that takes an index sees the records and counts above.
  m_pending.store(count, std::memory_order_release);
  m_workPosted.WakeAll();
}

void ImgOpWorkDispatch::WaitIdleLocked() {
  while (m_remaining.load(std::memory_order_acquire) > 0) m_workDone.Sleep(kWaitInfinite);
}

void ImgOpWorkDispatch::KeepFailure(std::exception_ptr failure, bool detached) {
  m_poolLock.Acquire();
  if (!detached) {
    if (!m_failure) m_failure = std::move(failure);
  } else if (!m_detachedFailure) {
    m_detachedFailure = std::move(failure);
    m_detachedFailureBy = m_detachedBy;
  }
  m_poolLock.Release();
}

std::exception_ptr ImgOpWorkDispatch::TakeDetachedFailureLocked() {
  if (!m_detachedFailure || m_detachedFailureBy != std::this_thread::get_id()) return nullptr;
  return std::exchange(m_detachedFailure, nullptr);
}

bool ImgOpWorkDispatch::DispatchDetached(IImgOpWorkUnit** units, int count) {
  if (!m_threaded) {
    RunHere(units, count, nullptr);
    return true;
  }
  if (count > m_threadCount) return false;
  if (count <= 0) return true;
  m_dispatchMutex.Acquire(kWaitInfinite);
  m_poolLock.Acquire();
  WaitIdleLocked();
  if (std::exception_ptr earlier = TakeDetachedFailureLocked()) {
    m_poolLock.Release();
    m_dispatchMutex.Release();
    std::rethrow_exception(earlier);
  }
  m_detachedBy = std::this_thread::get_id();
  PostLocked(units, count, true);
  m_poolLock.Release();
  m_dispatchMutex.Release();
  return true;
}

void ImgOpWorkDispatch::WaitDetached() {
  if (!m_threaded) return;
  m_poolLock.Acquire();
  // A detached dispatch runs while its units are not all finished; the
  // next dispatch is posted only after them.
  while (m_detached.load(std::memory_order_relaxed) && m_remaining.load(std::memory_order_acquire) > 0)
    m_workDone.Sleep(kWaitInfinite);
  std::exception_ptr failure = TakeDetachedFailureLocked();
  m_poolLock.Release();
  if (failure) std::rethrow_exception(failure);
}

void ImgOpWorkDispatch::StopThreads() {
  m_poolLock.Acquire();
  WaitIdleLocked();
  // Every worker takes one index, finds the stop and goes back to the
  // parked workers.
  m_stop.store(true, std::memory_order_relaxed);
  m_remaining.store(static_cast<int>(m_workers.size()), std::memory_order_relaxed);
  m_pending.store(static_cast<int>(m_workers.size()), std::memory_order_release);
  m_workPosted.WakeAll();
  m_poolLock.Release();
  for (std::future<void>& worker : m_workers) worker.wait();
  m_workers.clear();
  // A detached dispatch's failure that its caller never waited for goes
  // with the pool: the destructor shuts it down, and throws nothing.
  m_poolLock.Acquire();
  m_failure = nullptr;
  m_detachedFailure = nullptr;
  m_poolLock.Release();
}

void ImgOpWorkDispatch::Shutdown() {
  if (!m_workers.empty()) StopThreads();
  m_records.reset();
  m_threaded = false;
}

IImgOpWorkDispatch* AcquireImgOpWorkDispatch() {
  std::lock_guard<std::mutex> guard(g_poolMutex);
  if (g_pool == nullptr) {
    g_pool = new (std::nothrow) ImgOpWorkDispatch();
    if (g_pool == nullptr) return nullptr;
    g_pool->Init();
  }
  ++g_poolReferences;
  return g_pool;
}

int ReleaseImgOpWorkDispatch() {
  std::lock_guard<std::mutex> guard(g_poolMutex);
  if (g_poolReferences == 0) return 0;
  if (--g_poolReferences == 0) {
    delete g_pool;
    g_pool = nullptr;
  }
  return g_poolReferences;
}

int PassBlockSize(int pass) {
  return pass < 0 ? 1 << std::min<long long>(-static_cast<long long>(pass), 30) : 1;
}

void ComputeImageBand(int height, int unit, int unitCount, int pass, int& start, int& end) {
  const int block = PassBlockSize(pass);
  unitCount = std::max(1, unitCount);
  int rows = static_cast<int>(std::ceil(static_cast<float>(height) / static_cast<float>(unitCount)));
  if (block >= 2) rows = rows + block - (rows % block);
  // Far bands of huge blocks would overflow an int; they start past the end.
  const long long first = static_cast<long long>(unit) * rows;
  start = static_cast<int>(std::min<long long>(first, INT_MAX));
  end = static_cast<int>(std::min<long long>(height, first + rows));
}

}  // namespace Orvex::Render

namespace Orvex::Render {

namespace {

// Band `first` of the dispatch's `bands` (the workers' and the caller's).
class BandUnit : public IImgOpWorkUnit {
 public:
  BandUnit(int count, int bands, const std::function<void(int, int)>& band)
      : m_count(count), m_bands(bands), m_band(band) {}
  void Execute(int first, int /*step*/) override {
    int start = 0, end = 0;
    ComputeImageBand(m_count, first, m_bands, 1, start, end);
    if (start < end) m_band(start, end);
  }

 private:
  int m_count;
  int m_bands;
  const std::function<void(int, int)>& m_band;
};

}  // namespace

void DispatchBands(IImgOpWorkDispatch* pool, int count, const std::function<void(int, int)>& band) {
  if (count <= 0) return;
  const int threads = pool != nullptr ? pool->GetNumThreads() : 1;
  // The caller takes the last band itself rather than only waiting for the
  // workers' (it has a processor of its own while they run).
  const int workers = std::min(threads, count - 1);
  if (threads <= 1 || workers < 1) {
    band(0, count);
    return;
  }
  const int bands = workers + 1;
  std::vector<BandUnit> units(static_cast<size_t>(bands), BandUnit(count, bands, band));
  std::vector<IImgOpWorkUnit*> pointers;
  for (int i = 0; i < workers; ++i) pointers.push_back(&units[static_cast<size_t>(i)]);
  if (!pool->DispatchJoined(pointers.data(), workers, &units.back())) band(0, count);
}

}  // namespace Orvex::Render
