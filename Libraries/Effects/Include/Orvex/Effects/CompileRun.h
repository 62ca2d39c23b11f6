#pragma once
// A compile run: while one is open, an effect whose graph must be compiled
// makes the graph's text and starts its compile on another thread
// (IQVShader::StartString), then waits in the run instead of compiling its
// root, linking and uploading at once. Closing the run finishes every
// waiting effect in the order it arrived: the graph's compile answered (its
// messages translated to library lines as ever), the root compiled, the
// program linked and the uploads made. So the texts of a change's materials
// are made one after another while their compiles run side by side.
// The effects manager owns the one run (IMgrEffects::GetCompileRun).
// Threads: the thread that uses the effects manager; only the started
// compiles run elsewhere.

#include <vector>

namespace Orvex {

class IMgrConsole;
class Result;

namespace Effects {

class IEffect;

class CompileRun {
 public:
  explicit CompileRun(IMgrConsole* console = nullptr) : m_console(console) {}
  CompileRun(const CompileRun&) = delete;
  CompileRun& operator=(const CompileRun&) = delete;

  void SetConsole(IMgrConsole* console) { m_console = console; }
  // Opens the run; opens nest, and only the outermost close finishes.
  void Open() { ++m_depth; }
  // Closes the run. At the outermost close every waiting effect is updated
  // (IEffect::Update); a failing effect's messages are printed to the
  // console, as the Update that deferred it would have, and added to the
  // result. False when one failed.
  bool Close(Result* result);
  bool IsOpen() const { return m_depth > 0; }
  // The effect waits for the close (once, however often it is deferred).
  void Defer(IEffect* effect);
  // An effect going away waits no more.
  void Forget(IEffect* effect);
  int GetCountWaiting() const;

 private:
  IMgrConsole* m_console;
  int m_depth = 0;
  // Waiting effects; a forgotten one leaves a null behind while the close
  // goes through them.
  std::vector<IEffect*> m_waiting;
};

// Opens a run for its scope; a null run does nothing.
class CompileRunScope {
 public:
  explicit CompileRunScope(CompileRun* run) : m_run(run) {
    if (m_run != nullptr) m_run->Open();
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
