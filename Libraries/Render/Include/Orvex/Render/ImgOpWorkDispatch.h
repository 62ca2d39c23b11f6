#pragma once
// The image-operation pool: per-pixel work cut into units, one per worker
// thread, run in parallel on one process-wide set of threads. The pool lives
// from the first AcquireImgOpWorkDispatch to the matching last
// ReleaseImgOpWorkDispatch. Its worker threads outlive it: a pool borrows
// them when it starts and hands them back, parked, when it shuts down, so
// the pool made again for the next holder starts none. ORVEX_THREADED_DISPLAY=0
// switches the threads off; the same work then runs on the calling thread.

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <Orvex/ConditionVariable.h>
#include <Orvex/Mutex.h>
#include <Orvex/MutexWaitable.h>
#include <Orvex/SystemInfo.h>

namespace Orvex::Render {

// One piece of per-pixel work. Its owner fills its parameters before each
// dispatch; Execute(index, count) does the share of the work that belongs to
// index out of count, so any unit of a dispatch may run any index.
class IImgOpWorkUnit {
 public:
  virtual ~IImgOpWorkUnit() {}
  virtual void Execute(int first, int step) = 0;
};

class IImgOpWorkDispatch {
 public:
  virtual bool Init() = 0;
  virtual void Shutdown() = 0;
  // Runs Execute(i, count) of units[i] for every i below count and returns
  // when all have finished. More units than threads: false, nothing runs.
  // A unit that throws ends its own index only: once every index has
  // finished, the dispatch throws the first failure (once; the others are
  // dropped), and the pool dispatches again as before.
  virtual bool Dispatch(IImgOpWorkUnit** units, int count) = 0;
  virtual int GetNumThreads() = 0;
  virtual int GetNumPackages() = 0;

  // Added after the published operations, which keep their slots.
  // The same, and the calling thread runs caller->Execute(count, count + 1)
  // while the workers wake and run theirs: for units that share their work
  // through a counter, where the caller starts on it at once instead of
  // only waiting. More units than threads: false, nothing runs. Failures
  // as Dispatch's; the caller's own comes first.
  virtual bool DispatchJoined(IImgOpWorkUnit** units, int count, IImgOpWorkUnit* caller) = 0;
  // Starts Execute(i, count) of units[i] for every i below count on the
  // workers and returns at once: for work that runs beside the caller's
  // own. WaitDetached returns once they have all finished, and any later
  // dispatch starts only then. Unthreaded they run here before it returns.
  // More units than threads: false, nothing runs. The first failure of its
  // units reaches the thread that posted it, once: from its next
  // WaitDetached, or from its next dispatch when it posts one first (which
  // then runs nothing); another thread's wait only waits.
  virtual bool DispatchDetached(IImgOpWorkUnit** units, int count) = 0;
  // Returns once the units of the last detached dispatch have all finished
  // (at once when none runs); throws the failure of a detached dispatch the
  // calling thread posted (see DispatchDetached).
  virtual void WaitDetached() = 0;

 protected:
  ~IImgOpWorkDispatch() {}
};

class ImgOpWorkDispatch final : public IImgOpWorkDispatch {
 public:
  ImgOpWorkDispatch();
  ~ImgOpWorkDispatch();

  // Reads ORVEX_THREADED_DISPLAY and the processor layout, then borrows
  // cores - 1 worker threads (at least one), starting those not parked.
  bool Init() override;
  // The same with the switch and the processor layout given by the caller.
  // Without a layout (null) the pool runs unthreaded.
  bool InitWith(bool threaded, const ProcessorInfo* processors);
  // Stops the workers and returns once each has left this pool (they go
  // back to the parked ones). Throws nothing: a detached dispatch's failure
  // that no wait took goes with it.
  void Shutdown() override;
  bool Dispatch(IImgOpWorkUnit** units, int count) override;
  bool DispatchJoined(IImgOpWorkUnit** units, int count, IImgOpWorkUnit* caller) override;
  bool DispatchDetached(IImgOpWorkUnit** units, int count) override;
  void WaitDetached() override;
  int GetNumThreads() override { return m_threadCount; }
  int GetNumPackages() override { return m_packageCount; }
  bool IsThreaded() const { return m_threaded; }

 private:
  struct ThreadRecord {
    IImgOpWorkUnit* unit = nullptr;  // null between dispatches
    int index = 0;
    int count = 0;
  };

  void WorkerLoop(ThreadRecord* record);
  // Takes the next index of the posted dispatch, if one is left.
  bool TakeIndex(int& index);
  // With the pool's lock held: posts units[i] for every i below count.
  void PostLocked(IImgOpWorkUnit** units, int count, bool detached);
  // With the pool's lock held: waits until no unit of an earlier dispatch
  // (a detached one) is left.
  void WaitIdleLocked();
  // A worker's unit threw: kept for its dispatch's caller (the first only).
  void KeepFailure(std::exception_ptr failure, bool detached);
  // With the pool's lock held: the failure of a detached dispatch that the
  // calling thread posted and has not taken yet (null when none).
  std::exception_ptr TakeDetachedFailureLocked();

  // A pass's display steps dispatch one after another, microseconds apart:
  // a worker that finished a unit looks for the next dispatch this long
  // before it sleeps, and the dispatcher looks for its units' end this long
  // before it sleeps, each saving a wake-up while work follows closely.
  static constexpr std::chrono::microseconds kWorkerLookAhead{200};
  static constexpr std::chrono::microseconds kDispatcherLookAhead{2000};
  void StopThreads();

  bool m_threaded = false;
  int m_threadCount = 1;
  int m_coreCount = 1;
  int m_packageCount = 1;
  // The workers borrowed from the process's parked ones, each ready once
  // it has left this pool.
  std::vector<std::future<void>> m_workers;
  std::unique_ptr<ThreadRecord[]> m_records;
  MutexWaitable m_dispatchMutex;

  // A dispatch posts under the lock, and threads sleep under it; indices are
  // taken and finished without it (the last to finish takes it to wake the
  // dispatcher).
  Mutex m_poolLock;
  ConditionVariable m_workPosted;
  ConditionVariable m_workDone;
  std::atomic<int> m_pending{0};    // indices not yet taken
  std::atomic<int> m_remaining{0};  // indices not yet finished
  std::atomic<bool> m_detached{false};  // the last dispatch posted was a detached one
  std::atomic<bool> m_stop{false};
  // Under the pool's lock: the first failure of the joined dispatch running
  // now, and that of a detached dispatch not yet taken by its caller (the
  // thread that posted it, m_detachedFailureBy; m_detachedBy posted the
  // last detached dispatch).
  std::exception_ptr m_failure;
  std::exception_ptr m_detachedFailure;
  std::thread::id m_detachedFailureBy;
  std::thread::id m_detachedBy;
};

// Takes one reference to the process-wide pool, creating and initialising it
// when none exists. Null only when it could not be allocated.
IImgOpWorkDispatch* AcquireImgOpWorkDispatch();
// Drops one reference; the pool is shut down and deleted at zero. Answers the
// new count (0 and nothing done when there was no reference).
int ReleaseImgOpWorkDispatch();

// The contiguous band of rows [start, end) of one unit out of unitCount for
// an image of the given height. A negative pass samples blocks of 2^-pass
// rows, and bands then stay multiples of the block size. A unit past the
// last row gets start >= height.
void ComputeImageBand(int height, int unit, int unitCount, int pass, int& start, int& end);

// The side of the pixel blocks a pass samples: 2^-pass for a negative pass,
// else 1.
int PassBlockSize(int pass);

// Runs band(start, end) over [0, count) in contiguous bands, one per thread
// of the pool and one, the last, on the calling thread (bands of a dispatch
// are disjoint and cover the range), or band(0, count) on this thread
// without a pool of threads or when it cannot dispatch.
void DispatchBands(IImgOpWorkDispatch* pool, int count, const std::function<void(int, int)>& band);

}  // namespace Orvex::Render
