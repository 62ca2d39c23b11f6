#pragma once
// A compile run: while one is open, an effect whose graph must be compiled
// makes the graph's text and starts its compile on another thread
// (IQVShader::StartString), then waits in the run instead of compiling its
// root, linking and uploading at once. Closing the run finishes every
// waiting effect in the order it arrived: the graph's compile answered (its
// messages translated to library lines as ever), the root compiled, the
// program linked and the uploads made. So the texts of a change's materials
// are made one after another while their compiles run side by side.
// A run opened to finish ahead finishes the effects at the head of the
// queue whose compiles are done already, in the same order, as the next
// effect comes to wait: their programs are linked, and their native code
// started, while the later texts are made.
// The effects manager owns the one run (IMgrEffects::GetCompileRun).
// Threads: the thread that uses the effects manager; only the started
// compiles run elsewhere.

#include <vector>

#include <Orvex/Result.h>

namespace Orvex {

class IMgrConsole;

namespace Effects {

class IEffect;

class CompileRun {
 public:
  explicit CompileRun(IMgrConsole* console = nullptr) : m_console(console) {}
  CompileRun(const CompileRun&) = delete;
  CompileRun& operator=(const CompileRun&) = delete;

  void SetConsole(IMgrConsole* console) { m_console = console; }
  // Opens the run; opens nest, and only the outermost close finishes. A
  // run any open asked to finish ahead does so until its outermost close.
  void Open(bool finishAhead = false) {
    ++m_depth;
    m_finishAhead = m_finishAhead || finishAhead;
  }
  // Closes the run. At the outermost close every waiting effect is updated
  // (IEffect::Update); a failing effect's messages are printed to the
  // console, as the Update that deferred it would have, and added to the
  // result. False when one failed.
  bool Close(Result* result);
  bool IsOpen() const { return m_depth > 0; }
  // The effect waits for the close (once, however often it is deferred).
  // In a run that finishes ahead, the effects at the head of the queue whose
  // compiles are done are finished first, in their order; a failing one
  // prints its messages at once, and they reach the close's result.
  void Defer(IEffect* effect);
  // An effect going away waits no more.
  void Forget(IEffect* effect);
  int GetCountWaiting() const;

 private:
  IMgrConsole* m_console;
  int m_depth = 0;
  bool m_finishAhead = false;
  // Finishes the waiting effects from the head of the queue on, up to the
  // first whose compile is not done.
  void _FinishDone();
  // Updates the effect; false, its messages printed and kept, when it fails.
  bool _Finish(IEffect* effect, Result& failures);

  // Waiting effects; a finished or forgotten one leaves a null behind while
  // the close goes through them.
  std::vector<IEffect*> m_waiting;
  size_t m_finished = 0;  // m_waiting's head finished before the close
  bool m_finishing = false;
  // What the effects finished before the close left for its result.
  bool m_allFinished = true;
  Result m_failures;
};

// Opens a run for its scope; a null run does nothing.
class CompileRunScope {
 public:
  explicit CompileRunScope(CompileRun* run, bool finishAhead = false) : m_run(run) {
    if (m_run != nullptr) m_run->Open(finishAhead);
  }
  ~CompileRunScope() {
    if (m_run != nullptr) m_run->Close(nullptr);
  }
  CompileRunScope(const CompileRunScope&) = delete;
  CompileRunScope& operator=(const CompileRunScope&) = delete;

 private:
  CompileRun* m_run;
};

}  // namespace Effects
}  // namespace Orvex
