// The process's worker threads: one fewer than the processor count, at least
// one (or the environment variable QUARVEL_THREADS), started on first use, parked while
// there is no work, joined when the process ends (jobs not started by then
// are dropped, running ones finish first). Frames run teams of workers on it;
// compile jobs run on it in the background.
#pragma once

#include <chrono>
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
  // through a counter, not owned by a member index. Member 0 looks for the
  // others' end for up to kTeamEndSpin before it sleeps: the last of them
  // usually ends sooner than a sleeping thread is woken. A member that
  // throws, on the calling thread or on a pool thread, closes the team
  // (members not started never run); once every member that started has
  // returned, RunTeam throws the first failure. The pool threads go on.
  void RunTeam(int members, const std::function<void(int)>& member);

  // Wakes the parked threads and keeps them looking for jobs, without
  // parking, for the time given (at most kReadyLimit): a caller that will
  // run a team once its own preparation is done has the members started at
  // once, their wake-ups spent during that preparation rather than at the
  // team's start.
  void Ready(std::chrono::microseconds time);

  static constexpr std::chrono::microseconds kReadyLimit{5000};
  static constexpr std::chrono::microseconds kTeamEndSpin{2000};
  // How long a pool thread that ran a team's member looks for the next job
  // before it parks: frames follow each other after a short serial part on
  // the calling thread, and a team whose threads are still looking starts
  // without a wake-up each (tens to hundreds of microseconds where idle
  // processors sleep, more when a woken thread lands on a busy processor).
  static constexpr std::chrono::microseconds kTeamLinger{2000};

  // Jobs submitted together that can be dropped and waited for as one, such
  // as a context's compiles.
  struct Group {
    int unfinished = 0;  // submitted and neither finished nor dropped (under the pool's lock)
    int failed = 0;      // ended by an exception (under the pool's lock)
  };

  // Runs job on a pool thread some time later, as one of the group's jobs
  // when group is not null. A job must not wait for another job or for a team.
  // A job that throws has failed: it counts as finished (and in its group's
  // failed), and the thread goes on; a job that must tell its waiter about a
  // failure catches its own exceptions.
  void Submit(std::function<void()> job, std::shared_ptr<Group> group = nullptr);

  // Runs the group's oldest job that has not started on the calling thread,
  // so that a thread waiting for the group's work does some of it; false
  // when none is queued. Not to be called from a job.
  bool RunQueued(const std::shared_ptr<Group>& group);

  // Drops the group's jobs that have not started and waits until every one
  // that started has finished, its function destroyed with what it held.
  // Not to be called from a job.
  void Cancel(const std::shared_ptr<Group>& group);

  // The group's jobs submitted and neither finished nor dropped yet.
  int Unfinished(const std::shared_ptr<Group>& group) const;

 private:
  explicit Pool(int threads);
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quarvel::trace
