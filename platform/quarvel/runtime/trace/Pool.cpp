#include "trace/Pool.h"

#include "frame/Workers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvel::trace {
namespace {

// Members of one team that a pool thread may still pick up.
struct Team {
  std::mutex mutex;
  std::condition_variable done;
  bool closed = false;  // member 0 returned: members not started yet are skipped
  int running = 0;
};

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
  bool quitting = false;
  std::vector<std::thread> threads;

  void Work() {
    for (;;) {
      Queued queued;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return quitting || !jobs.empty(); });
        if (quitting) return;  // jobs still queued at process exit are dropped
        queued = std::move(jobs.front());
        jobs.pop_front();
      }
      Run(queued);
    }
  }

  void Run(Queued& queued) {
    queued.job();
    // The function goes before its group hears of it: what it held (a
    // context's code, say) is gone when the group's waiter returns.
    queued.job = nullptr;
    if (queued.group) {
      std::lock_guard<std::mutex> lock(mutex);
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
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (group) ++group->unfinished;
    state_->jobs.push_back({std::move(job), std::move(group)});
  }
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
  }
  dropped.clear();  // what they held goes here, on the caller's thread, outside the lock
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->groupFinished.wait(lock, [&] { return group->unfinished == 0; });
}

void Pool::RunTeam(int members, const std::function<void(int)>& member) {
  auto team = std::make_shared<Team>();
  for (int i = 1; i < members; ++i)
    Submit([team, i, &member] {
      {
        std::lock_guard<std::mutex> lock(team->mutex);
        if (team->closed) return;  // the team finished without this member: member may be gone
        ++team->running;
      }
      member(i);
      std::lock_guard<std::mutex> lock(team->mutex);
      if (--team->running == 0) team->done.notify_all();
    });
  member(0);
  std::unique_lock<std::mutex> lock(team->mutex);
  team->closed = true;
  team->done.wait(lock, [&] { return team->running == 0; });
}

}  // namespace quarvel::trace
