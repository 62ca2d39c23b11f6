// Native code for linked programs: one engine per context (one LLJIT), one
// JITDylib per compiled program, a cache keyed by the program's code key (its
// text with generated names renumbered, and its layouts), so relinks of
// unchanged text, and programs that differ only in generated names, reuse
// code, and compile jobs that may run on
// several threads at once. Code is freed when no handle uses it any more
// (a few unused modules stay for a relink of the same text).
#pragma once

#include "jit/Abi.h"
#include "cache/CodeCache.h"
#include "jit/Symbols.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quarvel::compiler {
struct LinkedProgram;
}

namespace quarvel::jit {

// The entry points of one program's native code; null where the stage or
// function does not exist.
struct CompiledProgram {
  QvEntry main = nullptr;    // the tracing stage's main
  QvEntry setup = nullptr;   // the tracing stage's setup
  QvEntry vertex = nullptr;  // the vertex stage's main
  uint64_t codeHash = 0;  // the hash of the program's code key
  // main leaves the invocation's globals as it found them (the engine's
  // privateMainGlobals): callers may pass shared starting globals uncopied.
  bool privateMainGlobals = false;
  // The code may queue rays: its object names one of the runtime's emission
  // services (kQvEmissionServices), from an entry point or any function it
  // calls. False only when none is named, so callers may leave out what
  // only emissions read; true where the object's symbols cannot be read.
  bool mayEmit = true;
  // The code steps its invocation's random stream: its object defines
  // kQvDrawsNumbersMark. False only when it does not, so callers may leave
  // the stream's start unmade; true where the object's symbols cannot be read.
  bool drawsNumbers = true;
  // Made by the quick pipeline (FirstCode::Quick): it computes what the full
  // code computes, slower, and floating-point results may differ in the last
  // bits (multiply-adds fused elsewhere). Never kept on disk.
  bool quick = false;
};

// What a request for a program's code may be answered with while its full
// code is not made yet.
enum class FirstCode {
  Full,   // only the fully optimised code
  // Code of a quick pipeline (no inliner but for always-inline functions, a
  // few scalar clean-ups, code generation without optimisation): about a
  // quarter of the full compile's work. The full code, when made
  // (Compile with FirstCode::Full, FullIfMade), replaces it. The full code
  // answers when it is made already or found in the code cache on disk.
  Quick,
};

struct JitCounters {
  uint64_t modulesCompiled = 0;  // compile jobs that made full native code
  uint64_t quickModulesCompiled = 0;  // compile jobs that made quick code (FirstCode::Quick)
  uint64_t modulesLoaded = 0;    // modules taken from the code cache on disk
  uint64_t cacheHits = 0;        // requests answered from the cache
  uint64_t modulesLive = 0;      // modules whose code is in memory
  uint64_t compileFailures = 0;
};

// How an engine makes code. Everything here is part of the code cache's key.
struct JitOptions {
  std::shared_ptr<CodeCache> cache;  // null: nothing is kept on disk
  std::string cpu;                   // empty: the host's processor
  // LLVM's module pipeline: 1 (O1), 2 (O2) or 3 (O3). O1 by measurement: on
  // the showroom it compiles faster than O2 and its passes are no slower
  // (docs/Benchmark.md).
  int optimisation = 1;
  // Mains leave the invocation's globals as they found them and work on a
  // private copy, which lets the optimiser keep globals in registers: for a
  // runtime that starts every invocation from the same globals and never
  // reads them after main. Off: main's writes stay in the globals.
  bool privateMainGlobals = false;
};

class JitEngine {
 public:
  // Modules no handle uses that stay in memory for a relink of the same text.
  static constexpr size_t kRetainedUnusedModules = 8;

  // A new engine resolving runtime symbols from the registry; null with a
  // reason when the native target cannot be set up.
  static std::unique_ptr<JitEngine> Create(const SymbolRegistry& symbols, std::string* error,
                                           const JitOptions& options = {});

  // Has LLVM make, once per process, what it keeps in statics made on first
  // use (by optimising, compiling, linking and looking up a small function
  // as programs are). The process destroys statics at exit in the reverse
  // order of their making, so what must outlive them (threads that may still
  // compile) is to be made after this call.
  static void MakeLazyStatics();

  // What besides the program decides its code (LLVM version, target, CPU
  // and features, options, the build of the runtime and compiler
  // libraries); the code cache's key starts with it.
  const std::string& CodeIdentity() const;
  ~JitEngine();
  JitEngine(const JitEngine&) = delete;
  JitEngine& operator=(const JitEngine&) = delete;

  // Native code of the program, made now or taken from the cache. Safe to
  // call from several threads; one program is compiled once (others wait).
  // Null with a reason when the program cannot be compiled (the failure is
  // remembered for its code key). The handle keeps the code alive; the
  // engine may be destroyed before the handles.
  std::shared_ptr<const CompiledProgram> Compile(const std::shared_ptr<const compiler::LinkedProgram>& program,
                                                 std::string* error, FirstCode first = FirstCode::Full);

  // What CompileThen hands a program's code to: the handle, or null with the reason.
  using Done = std::function<void(std::shared_ptr<const CompiledProgram> code, std::string error)>;

  // As Compile, but the code goes to done, called once: on this thread when
  // the code is made here or found made, or, when another thread is making
  // the same code, on that thread once it is made, this call returning at
  // once. So a thread of a pool never sits waiting for another's compile of
  // the same code while other programs wait for a thread.
  void CompileThen(const std::shared_ptr<const compiler::LinkedProgram>& program, Done done,
                   FirstCode first = FirstCode::Full);

  // The program's full code when it is made already; null otherwise (made
  // neither here nor taken from disk, under way, or failed). Never waits.
  std::shared_ptr<const CompiledProgram> FullIfMade(const compiler::LinkedProgram& program);

  // Tests: runs on the compiling thread before each program's module is made
  // (anew or from the cache on disk), so that a test can hold a compile under
  // way. Set before the first compile.
  void SetBeforeBuildForTesting(std::function<void()> hook);

  JitCounters Counters() const;

 private:
  struct State;
  explicit JitEngine(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace quarvel::jit
