// The process's worker threads: one fewer than the processor count, at least
// one (or the environment variable QUARVEL_THREADS), started on first use, parked while
// there is no work, joined when the process ends. Frames run teams of
// workers on it; compile jobs run on it in the background.
#pragma once

#include <functional>
#include <memory>

namespace quarvel::trace {

class Pool {
 public:
  // The process's pool, started on the first call.
  static Pool& Instance();
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Threads of the pool (the caller of RunTeam adds one more member).
  int ThreadCount() const;

  // Runs member(i) for i in 0..members-1: member 0 on the calling thread, the
  // others on pool threads as they become free. Returns when member 0 has
  // returned and every other member that started has returned; members that
  // had not started by then never run. So the team's work must be shared
  // through a counter, not owned by a member index.
  void RunTeam(int members, const std::function<void(int)>& member);

  // Runs job on a pool thread some time later. A job must not wait for
  // another job or for a team.
  void Submit(std::function<void()> job);

 private:
  explicit Pool(int threads);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quarvel::trace
