// The interface between the object model (libQuarvel.so) and the renderer
// (libQuarvelRuntime.so, loaded on first use). The runtime exports one C
// function, QuarvelRuntimeCreate(kRuntimeAbiVersion), that answers the
// process's one IRuntime, or null when the versions differ.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace quarvel {
namespace compiler {
struct LinkedProgram;
}
struct Snapshot;

// Raised whenever a type shared by both libraries changes its layout or an
// operation its meaning.
inline constexpr int kRuntimeAbiVersion = 7;
inline constexpr const char* kRuntimeFactorySymbol = "QuarvelRuntimeCreate";

// What the runtime measured in one frame; the object model adds the wall time.
struct FrameStatistics {
  double traceSeconds = 0.0;  // summed over workers: time in the tracer
  double shadeSeconds = 0.0;  // summed over workers: time in program invocations
  int64_t raysTraced = 0;
  int64_t primaryRays = 0;
  int64_t secondaryRays = 0;
};

// Running totals of one context, for tests.
struct RuntimeCounters {
  int64_t modulesCompiled = 0;
  int64_t codeCacheHits = 0;
  int64_t geometriesBuilt = 0;
  int64_t geometriesShared = 0;
  int64_t geometryBuildsCutShort = 0;
  int64_t samples = 0;
  int64_t refusedByBudget = 0;
  int64_t refusedByDepth = 0;
  int64_t refusedByMemory = 0;
  int64_t refusedBadRay = 0;
  int64_t nonFiniteDropped = 0;
  int64_t loopsCut = 0;
  int64_t setupsRun = 0;
  int64_t quickModulesCompiled = 0;
  int64_t quickCodeReplaced = 0;
  int64_t framesWithQuickCode = 0;  // frames that ran the quick code of any program
  // What the renderer holds for the context now (not totals): programs with
  // native code kept, compile jobs on the pool not finished (those that may
  // answer with quick code; those of full code only) and programs whose
  // code is being made ahead.
  int64_t programsWithCode = 0;
  int64_t compilesUnfinished = 0;
  int64_t fullCompilesUnfinished = 0;
  int64_t programsPreparing = 0;
};

// One frame's link back to the object model while it runs: the stop flag,
// which another thread may set at any time, and the context's diagnostics.
class FrameControl {
 public:
  virtual ~FrameControl() = default;
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  const std::atomic<bool>& StopFlag() const { return stop_; }
  // Sends an asynchronous diagnostic about object (a program id, or 0) through
  // the context's error callback. May be called from any thread.
  virtual void Diagnose(uint32_t object, const std::string& message) = 0;

  FrameStatistics statistics;  // filled by the runtime

 private:
  std::atomic<bool> stop_{false};
};

// How a frame ended. A frame that failed rendered nothing or only part of
// its pass: what it wrote, if anything, is no pass.
enum class FrameEnd {
  kRendered,     // ran to its end, or stopped, or had nothing to run
  kOutOfMemory,  // memory ran out while it was prepared or rendered
  kFailed,       // another failure while it was prepared or rendered
};

class IRuntime {
 public:
  // Renders one frame of the snapshot; returns after every worker has left
  // the frame, so nothing writes an attachment after it returns, whether it
  // rendered or failed (the program's diagnosis then says why).
  virtual FrameEnd RenderFrame(const Snapshot& snapshot, FrameControl& control) = 0;
  // Makes native code for the program of the context now; false with the
  // reason in log.
  virtual bool CompileProgram(uint32_t contextId, uint32_t programId,
                              std::shared_ptr<const compiler::LinkedProgram> program, std::string& log) = 0;
  // Starts making native code for the program's new link on the pool and
  // returns at once; a frame of the program then uses it (or waits for it).
  // A relink or a ForgetProgram before it is done leaves the code unused.
  // quickFirst: quick code first (jit::FirstCode::Quick), as the context's frames ask.
  virtual void PrepareProgram(uint32_t contextId, uint32_t programId,
                              std::shared_ptr<const compiler::LinkedProgram> program, bool quickFirst) = 0;
  // The program was deleted or relinked: its code may go once no frame uses it.
  virtual void ForgetProgram(uint32_t contextId, uint32_t programId) = 0;
  // The context is gone (no frame of it runs): everything kept for it goes.
  virtual void ForgetContext(uint32_t contextId) = 0;
  virtual RuntimeCounters Counters(uint32_t contextId) const = 0;

 protected:
  ~IRuntime() = default;  // the runtime lives as long as the process
};

using RuntimeFactory = IRuntime* (*)(int abiVersion);

}  // namespace quarvel
