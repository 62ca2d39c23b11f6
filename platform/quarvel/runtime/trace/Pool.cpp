#include "trace/Pool.h"

#include "frame/Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvel::trace {
namespace {

using Clock = std::chrono::steady_clock;

// Members of one team that a pool thread may still pick up.
struct Team {
  std::mutex mutex;
  std::condition_variable done;
  // Member 0 returned, or a member failed: members not started yet are skipped.
  bool closed = false;
  // Members running now: raised under the mutex (so that none starts once
  // closed), lowered without it, the last one's notify under it.
  std::atomic<int> running{0};
  std::exception_ptr failure;  // the first member's exception (under the mutex)

  // Keeps the first failure and closes the team to the members not started.
  void Fail(std::exception_ptr thrown) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::move(thrown);
    closed = true;
  }
};

// A pause for a thread that waits by looking again. It gives its processor
// to any other thread ready to run there: a thread that looks for work must
// not slow a team member that shares its processor (the one whose last tile
// the team waits for, say).
inline void Pause() {
  __builtin_ia32_pause();
  std::this_thread::yield();
}

}  // namespace

struct Pool::State {
  struct Queued {
    std::function<void()> job;
    std::shared_ptr<Group> group;
  };
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable groupFinished;  // some group's last unfinished job finished
  std::deque<Queued> jobs;
  std::atomic<size_t> queuedJobs{0};  // jobs.size(), for threads that look without the lock
  bool quitting = false;
  int parked = 0;  // threads waiting for wake
  // Ready woke one parked thread, which wakes the others (see Ready).
  bool wakeParked = false;
  Clock::time_point readyUntil{};  // threads look for jobs without parking until then
  std::vector<std::thread> threads;

  void Work() {
    for (;;) {
      Queued queued;
      {
        std::unique_lock<std::mutex> lock(mutex);
        while (!quitting && jobs.empty()) {
          const Clock::time_point until = readyUntil;
          if (Clock::now() < until) {
            lock.unlock();
            while (queuedJobs.load(std::memory_order_relaxed) == 0 && Clock::now() < until) Pause();
            lock.lock();
            continue;
          }
          ++parked;
          wake.wait(lock);
          --parked;
          if (wakeParked) {
            wakeParked = false;
            if (parked > 0) {
              lock.unlock();
              wake.notify_all();
              lock.lock();
            }
          }
        }
        if (quitting) return;  // jobs still queued at process exit are dropped
        queued = std::move(jobs.front());
        jobs.pop_front();
        queuedJobs.store(jobs.size(), std::memory_order_relaxed);
      }
      Run(queued);
    }
  }

  // Threads look for jobs without parking until at least then.
  void LookUntil(Clock::time_point until) {
    std::lock_guard<std::mutex> lock(mutex);
    readyUntil = std::max(readyUntil, until);
  }

  // Queues jobs under the lock; wakes parked threads for them (threads that
  // are looking find them without a wake-up).
  void Queue(std::vector<Queued> added) {
    const size_t count = added.size();
    bool anyParked = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (Queued& job : added) {
        if (job.group) ++job.group->unfinished;
        jobs.push_back(std::move(job));
      }
      queuedJobs.store(jobs.size(), std::memory_order_relaxed);
      anyParked = parked > 0;
    }
    if (!anyParked) return;
    if (count == 1)
      wake.notify_one();
    else
      wake.notify_all();
  }

  void Run(Queued& queued) {
    // A job that throws (out of memory in a compile's completion, say) ends
    // here: on a pool thread it would end the process, and uncounted it
    // would leave its group's waiter (a context's destruction) waiting.
    bool failed = false;
    try {
      queued.job();
    } catch (...) {
      failed = true;
    }
    // The function goes before its group hears of it: what it held (a
    // context's code, say) is gone when the group's waiter returns.
    queued.job = nullptr;
    if (queued.group) {
      std::lock_guard<std::mutex> lock(mutex);  // the group's counts and their waiters
      queued.group->failed += failed ? 1 : 0;
      if (--queued.group->unfinished == 0) groupFinished.notify_all();
    }
  }
};

Pool& Pool::Instance() {
  static Pool pool(PoolThreadsWanted());
  return pool;
}

Pool::Pool(int threads) : state_(std::make_unique<State>()) {
  for (int i = 0; i < threads; ++i) state_->threads.emplace_back([state = state_.get()] { state->Work(); });
}

Pool::~Pool() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->quitting = true;
  }
  state_->wake.notify_all();
  for (std::thread& thread : state_->threads) thread.join();
  state_->jobs.clear();
}

int Pool::ThreadCount() const { return static_cast<int>(state_->threads.size()); }

void Pool::Submit(std::function<void()> job, std::shared_ptr<Group> group) {
  std::vector<State::Queued> added;
  added.push_back({std::move(job), std::move(group)});
  state_->Queue(std::move(added));
}

void Pool::Ready(std::chrono::microseconds time) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->readyUntil = std::max(state_->readyUntil, Clock::now() + std::min(time, kReadyLimit));
    if (state_->parked == 0) return;
    state_->wakeParked = state_->parked > 1;
  }
  // One thread woken here, the others by it: each wake-up costs its waker
  // tens of microseconds where idle processors sleep, and the caller goes on
  // preparing its frame after one of them instead of after all.
  state_->wake.notify_one();
}

bool Pool::RunQueued(const std::shared_ptr<Group>& group) {
  State::Queued queued;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto it = std::find_if(state_->jobs.begin(), state_->jobs.end(),
                           [&](const State::Queued& q) { return q.group == group; });
    if (state_->quitting || it == state_->jobs.end()) return false;
    queued = std::move(*it);
    state_->jobs.erase(it);
    state_->queuedJobs.store(state_->jobs.size(), std::memory_order_relaxed);
  }
  state_->Run(queued);
  return true;
}

void Pool::Cancel(const std::shared_ptr<Group>& group) {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (auto it = state_->jobs.begin(); it != state_->jobs.end();) {
      if (it->group != group) {
        ++it;
        continue;
      }
      dropped.push_back(std::move(it->job));
      --group->unfinished;
      it = state_->jobs.erase(it);
    }
    state_->queuedJobs.store(state_->jobs.size(), std::memory_order_relaxed);
  }
  dropped.clear();  // what they held goes here, on the caller's thread, outside the lock
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->groupFinished.wait(lock, [&] { return group->unfinished == 0; });
}

int Pool::Unfinished(const std::shared_ptr<Group>& group) const {
  std::lock_guard<std::mutex> lock(state_->mutex);  // the count changes under the pool's lock
  return group->unfinished;
}

void Pool::RunTeam(int members, const std::function<void(int)>& member) {
  auto team = std::make_shared<Team>();
  // Whatever fails, the team is closed and every member that started has
  // left before RunTeam returns or throws: members reach member, the
  // caller's function, and the frame's locals it reads.
  try {
    std::vector<State::Queued> added;
    for (int i = 1; i < members; ++i)
      added.push_back({[this, team, i, &member] {
                         {
                           std::lock_guard<std::mutex> lock(team->mutex);
                           if (team->closed) return;  // the team finished without this member: member may be gone
                           team->running.fetch_add(1, std::memory_order_relaxed);
                         }
                         try {
                           member(i);
                         } catch (...) {
                           team->Fail(std::current_exception());
                         }
                         // Frames run back to back: the thread looks for the
                         // next team's job before it parks (see kTeamLinger).
                         state_->LookUntil(Clock::now() + kTeamLinger);
                         if (team->running.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
                         std::lock_guard<std::mutex> lock(team->mutex);
                         team->done.notify_all();
                       },
                       nullptr});
    // Jobs queued before a failure here find the team closed.
    if (!added.empty()) state_->Queue(std::move(added));
    member(0);
  } catch (...) {
    team->Fail(std::current_exception());
  }
  {
    std::lock_guard<std::mutex> lock(team->mutex);
    team->closed = true;
  }
  for (const Clock::time_point until = Clock::now() + kTeamEndSpin;
       team->running.load(std::memory_order_acquire) != 0 && Clock::now() < until;)
    Pause();
  std::unique_lock<std::mutex> lock(team->mutex);
  team->done.wait(lock, [&] { return team->running.load(std::memory_order_acquire) == 0; });
  if (team->failure) std::rethrow_exception(team->failure);
}

}  // namespace quarvel::trace
