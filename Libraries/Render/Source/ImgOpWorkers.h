#pragma once
// The image-operation pool's worker threads, kept for the process. A pool
// borrows its workers when it starts and hands them back when it shuts
// down; they then wait, parked, for the next pool. The pool is made again
// whenever its last holder lets go and another takes it (a view closed and
// opened, a frame buffer resized), and threads started afresh each time
// each left an allocator arena of their own behind, which the process kept
// resident; parked workers keep theirs, and take it up again.
//
// Owner: the process (a static made at the first loan, destroyed at exit).
// Threads: Lend from any thread; each job runs on its worker. Locks: the
// crew's mutex is a leaf (never held while a job runs).

#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace Orvex::Render {

class ImgOpWorkers {
 public:
  static ImgOpWorkers& Get();
  ~ImgOpWorkers();
  ImgOpWorkers(const ImgOpWorkers&) = delete;
  ImgOpWorkers& operator=(const ImgOpWorkers&) = delete;

  // Runs job(i) for every i below count, each on a worker of its own,
  // starting threads while fewer are parked, and returns at once. Each
  // future is ready once its job has returned (and holds what it threw);
  // the worker is parked again by then. Empty, no worker lent and nothing
  // run, when the system refuses a thread or memory runs out (threads
  // started stay parked).
  std::vector<std::future<void>> Lend(int count, const std::function<void(int)>& job);

  // The threads started so far, parked or lent.
  int GetThreadCount();
  // The threads parked now (the others are lent).
  int GetParkedCount();

  struct State;

 private:
  ImgOpWorkers();
  std::shared_ptr<State> m_state;
};

}  // namespace Orvex::Render
