#pragma once
// The render thread of a render control and its record: the command that
// tells the thread what to do next, guarded by the record's lock, and the
// condition the thread sleeps on while it waits for work.
//
// The thread makes the session's context current, then waits while the
// command is kWait. kRun and kRunAgain run the pass loop once; when the
// loop ends its run, kRun goes back to waiting and kRunAgain runs the loop
// again. kExit ends the thread.
//
// The thread is a worker of the process's kept crew (ImgOpWorkers), lent
// for the record's life: a view's render thread comes and goes with its
// renderer (a view opened or closed, a resize), and a thread started
// afresh each time spread the process's memory over the allocator arenas
// it left behind, together with the parallel-loop team it started for its
// rows. The worker bears the record's name while it is lent, and goes back
// to the crew as a new thread would start: no context current, no error
// pending.

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <Orvex/ConditionVariable.h>
#include <Orvex/Mutex.h>

namespace Orvex {
class IQuarvelContext;
}

namespace Orvex::Render {

class RenderThread {
 public:
  enum Command : int { kNone = 0, kWait = 1, kRun = 2, kRunAgain = 3, kExit = 4 };

  RenderThread(const char* name, IQuarvelContext* context, std::function<void()> passLoop);
  // Stops the thread when it still runs.
  ~RenderThread();
  RenderThread(const RenderThread&) = delete;
  RenderThread& operator=(const RenderThread&) = delete;

  // Starts the thread, waiting; false when the system refused a thread.
  bool Start();
  // Sets kExit, wakes the thread and waits until it ended (the pass loop in
  // progress finishes first).
  void Stop();
  bool IsRunning() const { return m_ended.valid(); }
  bool IsCallingThread() const { return m_threadId.load() == std::this_thread::get_id(); }
  const std::string& GetName() const { return m_name; }

  Command GetCommand();
  // Sets the command and wakes the thread.
  void SetCommandAndWake(Command command);
  // Replaces the command when it is from, then wakes the thread; whether it
  // was replaced.
  bool ReplaceCommand(Command from, Command to);
  // Called by the pass loop when it begins: true, with the command kRun, when
  // a run is still asked for; false when it was cancelled meanwhile.
  bool ClaimRun();
  // Called by the pass loop before it lets others see that it ended: the
  // claimed run is done (kRun goes back to kWait; kRunAgain stays). Runs
  // asked for from then on are new ones.
  void EndRun();
  // Withdraws a run that was asked for (kRun or kRunAgain become kWait); a
  // pass loop that claimed its run and has not ended it is not affected, so
  // the end of that loop cannot swallow a run asked for after it.
  void CancelRun();

 private:
  void Run();

  std::string m_name;
  IQuarvelContext* m_context;
  std::function<void()> m_passLoop;
  // Ready once the lent worker has left Run; valid from Start to Stop.
  std::future<void> m_ended;
  // The worker's id while it runs Run (none before and after).
  std::atomic<std::thread::id> m_threadId{};
  Mutex m_lock;
  ConditionVariable m_woken;
  Command m_command = kWait;
  // A pass loop claimed its run and has not ended it yet.
  bool m_looping = false;
};

}  // namespace Orvex::Render
