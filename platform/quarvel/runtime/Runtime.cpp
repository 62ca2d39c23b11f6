#include "Runtime.h"

#include "CompileAnswer.h"
#include "ProgramCodes.h"
#include "compiler/LinkedProgram.h"
#include "frame/Snapshot.h"
#include "frame/TestFaults.h"
#include "frame/Workers.h"
#include "jit/JitEngine.h"
#include "trace/Frame.h"
#include "trace/RayFrame.h"
#include "trace/ProgramStates.h"
#include "trace/Scene.h"
#include "trace/TileOrder.h"
#include "trace/Pool.h"
#include "trace/Worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <new>
#include <set>

namespace quarvel {

namespace {

enum class Event { NoNativeCode, LoopCut, NonFinite, OutOfMemory, Failed };

// A compile job on the pool that a frame waits for while it watches its stop flag.
struct CompileJob {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::shared_ptr<const jit::CompiledProgram> code;
  std::string error;
};

// A frame that failed: its program's diagnosis says why (once; with no
// memory for the message either, the frame's error alone tells), and the
// frame ends as out of memory or as failed.
template <class Diagnose, class Message>
FrameEnd Failed(Diagnose& diagnose, Event event, Message message) {
  try {
    diagnose(event, message());
  } catch (...) {
  }
  return event == Event::OutOfMemory ? FrameEnd::kOutOfMemory : FrameEnd::kFailed;
}

std::string ProgramLabel(const PrimitiveSnapshot& primitive) {
  return "program '" + (primitive.programName.empty() ? std::to_string(primitive.programId) : primitive.programName) +
         "'";
}

}  // namespace

struct Runtime::ContextState {
  std::mutex mutex;
  std::unique_ptr<jit::JitEngine> engine;
  std::string engineError;
  // The code each program's current link uses, held until the program is
  // relinked or deleted; quick code until its full code replaces it between frames.
  ProgramCodes programs;
  // The link whose code is being made ahead of its frames, by program; a
  // relink or a forgotten program drops what an older job makes.
  std::map<uint32_t, const compiler::LinkedProgram*> prepared;
  std::set<std::pair<uint32_t, Event>> reported;
  RuntimeCounters counters;
  // The context's compile jobs on the pool, dropped or waited for when the
  // context goes, in two groups. Those that allow quick code (quick code,
  // or full code read from the disk): a frame waiting for its code runs the
  // ones still queued on its thread, each over within a quick compile's time.
  std::shared_ptr<trace::Pool::Group> compiles = std::make_shared<trace::Pool::Group>();
  // Those of the fully optimised code (a context without quick code first,
  // and the full code that replaces quick code): a frame waiting for its
  // code never runs them on its thread, where its stop would wait for one.
  std::shared_ptr<trace::Pool::Group> fullCompiles = std::make_shared<trace::Pool::Group>();
  // Geometry and the world, and the primitives' prepared program states,
  // kept between frames (frames of a context run one at a time).
  trace::Scene scene;
  trace::ProgramStates states;
  trace::TileOrder tileOrder;

  // The engine, made on first use; null with engineError when it cannot be made.
  jit::JitEngine* Engine() {
    if (!engine && engineError.empty()) {
      jit::SymbolRegistry symbols = jit::SymbolRegistry::WithLibraryFunctions();
      trace::RegisterFrameServices(symbols);
      trace::RegisterRayServices(symbols);
      trace::RegisterTextureServices(symbols);
      jit::JitOptions options;
      options.cache = jit::CodeCache::FromEnvironment();
      // Every invocation starts from the globals setup left; none is read after main.
      options.privateMainGlobals = true;
      engine = jit::JitEngine::Create(symbols, &engineError, options);
      if (!engine && engineError.empty()) engineError = "the native code generator could not be set up";
    }
    return engine.get();
  }

  // Whether this is the first report of the event for the program.
  bool FirstReport(uint32_t programId, Event event) {
    std::lock_guard<std::mutex> lock(mutex);
    return reported.insert({programId, event}).second;
  }
};

namespace {

using ContextState = Runtime::ContextState;

std::shared_ptr<const jit::CompiledProgram> CachedCode(ContextState& state, uint32_t programId,
                                                       const std::shared_ptr<const compiler::LinkedProgram>& linked) {
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.programs.Find(programId, linked);
}

void Remember(ContextState& state, uint32_t programId, const std::shared_ptr<const compiler::LinkedProgram>& linked,
              const std::shared_ptr<const jit::CompiledProgram>& code) {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.programs.Set(programId, linked, code);
}

// What a frame made for its snapshot's link, kept unless the program was linked again meanwhile.
void KeepFrameCode(ContextState& state, uint32_t programId,
                   const std::shared_ptr<const compiler::LinkedProgram>& linked,
                   const std::shared_ptr<const jit::CompiledProgram>& code) {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.programs.Keep(programId, linked, code);
}

// The context's engine, made on first use; null with the reason.
jit::JitEngine* EngineOf(ContextState& state, std::string& error) {
  std::lock_guard<std::mutex> lock(state.mutex);
  jit::JitEngine* engine = state.Engine();
  if (engine == nullptr) error = state.engineError;
  return engine;
}

// Compiles on the calling thread.
std::shared_ptr<const jit::CompiledProgram> CompileNow(ContextState& state,
                                                       const std::shared_ptr<const compiler::LinkedProgram>& linked,
                                                       std::string& error) {
  jit::JitEngine* engine = EngineOf(state, error);
  return engine != nullptr ? engine->Compile(linked, &error) : nullptr;
}

// The group of a compile job: see ContextState::compiles.
const std::shared_ptr<trace::Pool::Group>& GroupOf(const ContextState& state, jit::FirstCode first) {
  return first == jit::FirstCode::Quick ? state.compiles : state.fullCompiles;
}

// Compiles on a pool thread and hands the code to done(code, error), the
// code null with the reason when it could not be made. done runs on the pool
// thread, or, when another thread is making the same code, on that thread
// once it is made: the pool thread goes on to the next job instead of
// waiting (jit::JitEngine::CompileThen). A job of a context that goes before
// it starts never runs (nor calls done). The job is one of the context's
// group for its first code (GroupOf). The queued job holds the link weakly:
// a link that nothing else holds by the time the job starts (its program
// relinked or deleted, no frame running it) is not compiled, and done gets
// null with an empty reason.
template <typename Done>
void CompileOnPool(const std::shared_ptr<ContextState>& state, std::weak_ptr<const compiler::LinkedProgram> weak,
                   jit::FirstCode first, Done done) {
  trace::Pool::Instance().Submit([state, weak = std::move(weak), first, done] {
    const std::shared_ptr<const compiler::LinkedProgram> linked = weak.lock();
    if (!linked) return done(nullptr, std::string());
    CompileAnswering(done, [&](const auto& answer) {
      std::string why;
      jit::JitEngine* engine = EngineOf(*state, why);
      if (engine == nullptr) return answer(nullptr, std::move(why));
      engine->CompileThen(linked, answer, first);
    });
  }, GroupOf(*state, first));
}

// Starts a compile on the pool; the job finishes even when no frame waits
// for it any more and leaves its code in the engine's cache.
std::shared_ptr<CompileJob> StartCompile(const std::shared_ptr<ContextState>& state,
                                         const std::shared_ptr<const compiler::LinkedProgram>& linked,
                                         jit::FirstCode first) {
  auto job = std::make_shared<CompileJob>();
  CompileOnPool(state, linked, first, [job](std::shared_ptr<const jit::CompiledProgram> code, std::string why) {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->code = std::move(code);
    job->error = std::move(why);
    job->finished = true;
    job->done.notify_all();
  });
  return job;
}

// Asks the pool for the full code of the programs that run quick code, once
// each; the code made is offered to the context's programs, which take it
// at the next frame's start. Called after a frame, so that every program
// the frame waited for had its quick code first.
void StartFullCompiles(const std::shared_ptr<ContextState>& state) {
  std::vector<std::pair<uint32_t, ProgramCodes::WeakLinked>> asked;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    asked = state->programs.TakeFullCompiles();
  }
  for (auto& [programId, linked] : asked) {
    const ProgramCodes::Linked held = linked.lock();
    if (!held) continue;
    const compiler::LinkedProgram* link = held.get();
    CompileOnPool(state, linked, jit::FirstCode::Full,
                  [state, programId = programId, link](std::shared_ptr<const jit::CompiledProgram> code,
                                                       const std::string&) {
                    if (!code) return;  // the quick code stays
                    std::lock_guard<std::mutex> lock(state->mutex);
                    state->programs.OfferFull(programId, link, std::move(code));
                  });
  }
}

// Waits for a compile while the frame watches its stop flag every
// millisecond. Null with an empty error when the frame was stopped first.
// Meanwhile the waiting thread compiles the context's programs still queued
// that allow quick code (the frame needs them too, and on few processors the
// pool alone leaves this thread idle), one at a time, looking at the stop
// flag between them: a stop (an edit, a resize, a close) is seen within a
// quick compile's time. Full compiles it leaves to the pool.
std::shared_ptr<const jit::CompiledProgram> AwaitCompile(CompileJob& job, ContextState& state,
                                                         const FrameControl& control, std::string& error) {
  std::unique_lock<std::mutex> lock(job.mutex);
  while (!job.done.wait_for(lock, std::chrono::milliseconds(1), [&] { return job.finished; })) {
    if (control.StopRequested()) return nullptr;
    lock.unlock();
    const bool helped = trace::Pool::Instance().RunQueued(state.compiles);
    lock.lock();
    if (helped && control.StopRequested() && !job.finished) return nullptr;
  }
  error = job.error;
  return job.code;
}

// The native code of every program a frame runs: the programs without code
// are all handed to the pool at once, and the frame waits for each only
// when it needs it, so the compiles run side by side.
class FrameCode {
 public:
  FrameCode(const std::shared_ptr<ContextState>& state, const Snapshot& snapshot)
      : state_(state), first_(snapshot.quickFirstCode ? jit::FirstCode::Quick : jit::FirstCode::Full) {
    Start(snapshot.FramePrimitive());
    for (const PrimitiveSnapshot& primitive : snapshot.primitives)
      if (primitive.local != 0 && IsRayProgram(primitive)) Start(primitive);
  }

  static bool IsRayProgram(const PrimitiveSnapshot& primitive) {
    return primitive.program && (primitive.program->tracing.kind == compiler::ShaderKind::Ray ||
                                 primitive.program->tracing.kind == compiler::ShaderKind::Prefix);
  }

  // The primitive's code, waiting for its compile; null with an empty error
  // when the frame was stopped first.
  std::shared_ptr<const jit::CompiledProgram> Get(const PrimitiveSnapshot& primitive, const FrameControl& control,
                                                  std::string& error) {
    if (auto code = CachedCode(*state_, primitive.programId, primitive.program)) return code;
    auto found = jobs_.find({primitive.programId, primitive.program.get()});
    const std::shared_ptr<CompileJob> job =
        found != jobs_.end() ? found->second : StartCompile(state_, primitive.program, first_);
    std::shared_ptr<const jit::CompiledProgram> code = AwaitCompile(*job, *state_, control, error);
    if (code) KeepFrameCode(*state_, primitive.programId, primitive.program, code);
    return code;
  }

 private:
  void Start(const PrimitiveSnapshot& primitive) {
    if (!primitive.program || CachedCode(*state_, primitive.programId, primitive.program)) return;
    auto& job = jobs_[{primitive.programId, primitive.program.get()}];
    if (!job) job = StartCompile(state_, primitive.program, first_);
  }

  std::shared_ptr<ContextState> state_;
  jit::FirstCode first_;
  std::map<std::pair<uint32_t, const compiler::LinkedProgram*>, std::shared_ptr<CompileJob>> jobs_;
};

// How long the pool's threads wait for the frame's team without parking.
constexpr std::chrono::microseconds kTeamWakeAhead{2000};

int TeamSize(const Snapshot& snapshot) {
  return FrameTeamSize(snapshot.threadLimit, trace::Pool::Instance().ThreadCount());
}

}  // namespace

Runtime& Runtime::Instance() {
  static auto* runtime = new Runtime();  // lives as long as the process; never unloaded
  return *runtime;
}

Runtime::Runtime() {
  // LLVM keeps some of what it makes on first use (the code generator's type
  // tables, the library-function tables) in statics that the process destroys
  // at exit, in the reverse order of their making. A compile still running
  // then crashes or hangs in them. So LLVM makes them here first, and the
  // pool that runs compiles is made after them: it is torn down before them,
  // dropping the jobs not started and waiting for the running ones while
  // everything LLVM uses is still there.
  jit::JitEngine::MakeLazyStatics();
  trace::Pool::Instance();
}

std::shared_ptr<Runtime::ContextState> Runtime::State(uint32_t contextId) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<ContextState>& state = contexts_[contextId];
  if (!state) state = std::make_shared<ContextState>();
  return state;
}

FrameEnd Runtime::RenderFrame(const Snapshot& snapshot, FrameControl& control) {
  if (!snapshot.HasWork()) return FrameEnd::kRendered;
  // The team's threads wake while the frame is prepared (the world, the
  // programs' states: well under a millisecond when nothing changed), so
  // that they start with the team instead of one wake-up after another.
  if (TeamSize(snapshot) > 1) trace::Pool::Instance().Ready(kTeamWakeAhead);
  const std::shared_ptr<ContextState> state = State(snapshot.contextId);
  const PrimitiveSnapshot& framePrimitive = snapshot.FramePrimitive();
  const std::string label = ProgramLabel(framePrimitive);
  auto diagnose = [&](Event event, const std::string& text) {
    if (state->FirstReport(framePrimitive.programId, event)) control.Diagnose(framePrimitive.programId, text);
  };
  // Quick code that a frame ran has its full code asked for once the frame
  // is over, however it ended.
  struct FullCompilesAfter {
    const std::shared_ptr<ContextState>& state;
    ~FullCompilesAfter() {
      try {
        StartFullCompiles(state);
      } catch (...) {
        // Out of memory: the quick code stays until a later frame asks again.
      }
    }
  } fullCompilesAfter{state};
  try {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->counters.quickCodeReplaced += state->programs.BeginFrame();
    }
    FrameCode frameCode(state, snapshot);
    std::string frameError;
    std::shared_ptr<const jit::CompiledProgram> code = frameCode.Get(framePrimitive, control, frameError);
    if (!code) {
      // A program without native code renders nothing.
      if (!frameError.empty())
        diagnose(Event::NoNativeCode, label + " could not be compiled to native code: " + frameError);
      return FrameEnd::kRendered;
    }
    // Native code of the other primitives' ray and prefix programs, and the scene their geometry makes.
    trace::RaySetup rays;
    rays.states = &state->states;
    rays.tileOrder = &state->tileOrder;
    state->states.BeginFrame(snapshot);
    rays.codeByLocal.resize(snapshot.primitives.size());
    rays.keptByLocal.resize(snapshot.primitives.size());
    std::vector<trace::ScenePrimitive> scenePrimitives;
    for (const PrimitiveSnapshot& primitive : snapshot.primitives) {
      if (primitive.local == 0) continue;
      std::shared_ptr<const jit::CompiledProgram> rayCode;
      if (FrameCode::IsRayProgram(primitive)) {
        std::string error;
        rayCode = frameCode.Get(primitive, control, error);
        if (control.StopRequested()) return FrameEnd::kRendered;
        if (!rayCode && !error.empty() && state->FirstReport(primitive.programId, Event::NoNativeCode))
          control.Diagnose(primitive.programId,
                           ProgramLabel(primitive) + " could not be compiled to native code: " + error);
      }
      rays.codeByLocal[primitive.local] = rayCode;
      trace::ScenePrimitive& scenePrimitive = scenePrimitives.emplace_back();
      scenePrimitive.id = primitive.id;
      scenePrimitive.local = primitive.local;
      scenePrimitive.visible = primitive.visible;
      scenePrimitive.occluder = primitive.occluder;
      scenePrimitive.clockwise = primitive.frontFace == QV_CW;
      scenePrimitive.transform = primitive.transform;
      // A state kept from an earlier frame holds the uniform block and the
      // block pointers the vertex stage reads too.
      std::shared_ptr<const trace::RayProgram> kept =
          rayCode ? state->states.Find(primitive.id, trace::ProgramStateKeyOf(snapshot, primitive, rayCode.get()))
                  : nullptr;
      scenePrimitive.geometry = trace::GeometryOf(snapshot, primitive, rayCode, control, kept.get());
      rays.keptByLocal[primitive.local] = std::move(kept);  // found once: the ray frame takes it as it is
    }
    const bool sceneReady = state->scene.Prepare(scenePrimitives, &control.StopFlag());
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->counters.geometriesBuilt = state->scene.Geometries().Built();
      state->counters.geometriesShared = state->scene.Geometries().Shared();
      state->counters.geometryBuildsCutShort = state->scene.Geometries().CutShort();
    }
    if (!sceneReady && control.StopRequested()) return FrameEnd::kRendered;
    rays.world = &state->scene.GetWorld();

    if (TakeFrameExhaustion()) throw std::bad_alloc();
    const trace::FrameOutcome outcome = trace::RunFrameProgram(snapshot, *code, control, TeamSize(snapshot), rays);
    const bool ranQuickCode =
        code->quick || std::any_of(rays.codeByLocal.begin(), rays.codeByLocal.end(),
                                   [](const std::shared_ptr<const jit::CompiledProgram>& ray) { return ray && ray->quick; });
    control.statistics.shadeSeconds = outcome.counts.shadeSeconds;
    control.statistics.traceSeconds = outcome.counts.traceSeconds;
    control.statistics.raysTraced = outcome.counts.raysTraced;
    control.statistics.primaryRays = outcome.counts.primaryRays;
    control.statistics.secondaryRays = outcome.counts.secondaryRays;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->counters.samples += outcome.counts.samples;
      state->counters.nonFiniteDropped += outcome.counts.nonFiniteDropped;
      state->counters.loopsCut += outcome.counts.loopsCut;
      state->counters.setupsRun += outcome.setupsRun;
      state->counters.framesWithQuickCode += ranQuickCode ? 1 : 0;
      state->counters.refusedByBudget += outcome.counts.refusedByBudget;
      state->counters.refusedByDepth += outcome.counts.refusedByDepth;
      state->counters.refusedByMemory += outcome.counts.refusedByMemory;
      state->counters.refusedBadRay += outcome.counts.refusedBadRay;
    }
    if (outcome.counts.loopsCut > 0) diagnose(Event::LoopCut, label + ": a loop ran past its limit and was cut");
    if (outcome.counts.nonFiniteDropped > 0)
      diagnose(Event::NonFinite, label + ": " + std::to_string(outcome.counts.nonFiniteDropped) +
                                     " non-finite values given to accumulate were dropped");
  } catch (const std::bad_alloc&) {
    // The frame rendered nothing or only part of the pass (its team has
    // left it), so it fails, and its program's diagnosis says why (once).
    return Failed(diagnose, Event::OutOfMemory, [&] { return label + ": the frame ran out of memory and was not rendered"; });
  } catch (const std::exception& failure) {
    return Failed(diagnose, Event::Failed,
                  [&] { return label + ": the frame failed (" + failure.what() + ") and was not rendered"; });
  } catch (...) {
    return Failed(diagnose, Event::Failed, [&] { return label + ": the frame failed and was not rendered"; });
  }
  return FrameEnd::kRendered;
}

bool Runtime::CompileProgram(uint32_t contextId, uint32_t programId,
                             std::shared_ptr<const compiler::LinkedProgram> program, std::string& log) {
  if (!program) {
    log = "no linked program";
    return false;
  }
  const std::shared_ptr<ContextState> state = State(contextId);
  if (CachedCode(*state, programId, program)) return true;
  std::shared_ptr<const jit::CompiledProgram> code = CompileNow(*state, program, log);
  if (!code) return false;
  Remember(*state, programId, program, code);
  return true;
}

void Runtime::PrepareProgram(uint32_t contextId, uint32_t programId,
                             std::shared_ptr<const compiler::LinkedProgram> program, bool quickFirst) {
  if (!program) return;
  const std::shared_ptr<ContextState> state = State(contextId);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->prepared[programId] = program.get();
  }
  // A failure is not reported here: the engine remembers it, and the first
  // frame of the program reports it.
  // The job and its answer hold the link weakly (the program holds it), so
  // that a link replaced before its turn neither stays alive nor is compiled.
  const std::weak_ptr<const compiler::LinkedProgram> weak = program;
  CompileOnPool(state, weak, quickFirst ? jit::FirstCode::Quick : jit::FirstCode::Full,
                [state, programId, weak](std::shared_ptr<const jit::CompiledProgram> code, const std::string&) {
                  const std::shared_ptr<const compiler::LinkedProgram> linked = weak.lock();
                  std::lock_guard<std::mutex> lock(state->mutex);
                  auto latest = state->prepared.find(programId);
                  if (latest == state->prepared.end() || !linked || latest->second != linked.get()) return;
                  state->prepared.erase(latest);
                  if (code) state->programs.Set(programId, linked, code);
                });
}

void Runtime::ForgetProgram(uint32_t contextId, uint32_t programId) {
  std::shared_ptr<ContextState> state;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = contexts_.find(contextId);
    if (found == contexts_.end()) return;
    state = found->second;
  }
  std::lock_guard<std::mutex> lock(state->mutex);
  state->programs.Forget(programId);
  state->prepared.erase(programId);
}

void Runtime::ForgetContext(uint32_t contextId) {
  std::shared_ptr<ContextState> state;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = contexts_.find(contextId);
    if (found == contexts_.end()) return;
    state = std::move(found->second);
    contexts_.erase(found);
  }
  // Its compiles not started yet are dropped and the running ones waited
  // for, so no job of it outlives it: its native code and its engine go here,
  // on this thread, with the last reference (no frame of it runs any more).
  trace::Pool::Instance().Cancel(state->fullCompiles);
  trace::Pool::Instance().Cancel(state->compiles);
}

RuntimeCounters Runtime::Counters(uint32_t contextId) const {
  std::shared_ptr<ContextState> state;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = contexts_.find(contextId);
    if (found == contexts_.end()) return {};
    state = found->second;
  }
  std::lock_guard<std::mutex> lock(state->mutex);
  RuntimeCounters counters = state->counters;
  counters.programsWithCode = static_cast<int64_t>(state->programs.Size());
  counters.programsPreparing = static_cast<int64_t>(state->prepared.size());
  counters.compilesUnfinished = trace::Pool::Instance().Unfinished(state->compiles);
  counters.fullCompilesUnfinished = trace::Pool::Instance().Unfinished(state->fullCompiles);
  if (state->engine) {
    const jit::JitCounters jit = state->engine->Counters();
    counters.modulesCompiled = static_cast<int64_t>(jit.modulesCompiled);
    counters.codeCacheHits = static_cast<int64_t>(jit.cacheHits);
    counters.quickModulesCompiled = static_cast<int64_t>(jit.quickModulesCompiled);
  }
  return counters;
}

}  // namespace quarvel

extern "C" __attribute__((visibility("default"))) quarvel::IRuntime* QuarvelRuntimeCreate(int abiVersion) {
  if (abiVersion != quarvel::kRuntimeAbiVersion) return nullptr;
  return &quarvel::Runtime::Instance();
}
