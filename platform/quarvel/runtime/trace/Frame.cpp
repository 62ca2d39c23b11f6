#include "trace/Frame.h"

#include "compiler/LinkedProgram.h"
#include "frame/TestFaults.h"
#include "trace/Film.h"
#include "trace/FloatMode.h"
#include "trace/Pool.h"
#include "trace/ProgramStates.h"
#include "trace/Random.h"
#include "trace/TileOrder.h"
#include "trace/Uniforms.h"
#include "trace/Worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace quarvel::trace {
namespace {

constexpr int kTile = TileFilm::kTileSize;
constexpr int32_t kMaxBudget = 4096;
// Camera rays a tile may queue before they are traced.
constexpr size_t kOpenRaysPerChunk = 16384;

void Identity(float* m) {
  std::fill(m, m + 16, 0.0f);
  for (int i = 0; i < 4; ++i) m[i * 5] = 1.0f;
}

// The built-ins every invocation of the frame shares.
QvBuiltins FrameBuiltins(const Snapshot& snapshot) {
  QvBuiltins builtins{};
  Identity(builtins.primitiveTransform);
  Identity(builtins.primitiveTransformInverse);
  Identity(builtins.primitiveTransformInverseTranspose);
  builtins.position[3] = 1.0f;
  std::fill(builtins.outputRayCount, builtins.outputRayCount + 8, 1);
  builtins.frameNumber = static_cast<int32_t>(snapshot.frameNumber);
  builtins.viewportOrigin[0] = snapshot.viewport[0];
  builtins.viewportOrigin[1] = snapshot.viewport[1];
  builtins.viewportSize[0] = snapshot.viewport[2];
  builtins.viewportSize[1] = snapshot.viewport[3];
  const AttachmentSnapshot& first = snapshot.attachments[0];
  builtins.frameBufferSize[0] = first.pixels != nullptr ? first.width : snapshot.viewport[2];
  builtins.frameBufferSize[1] = first.pixels != nullptr ? first.height : snapshot.viewport[3];
  builtins.maxRayDepth = snapshot.rayDepth;
  builtins.sampleIndex = -1;
  return builtins;
}

// Whether the frame program's main (or what it calls) names the budget, the
// one writable built-in of its stage (the position is the vertex stage's):
// only then is it set again before each pixel. True without a link.
bool NamesBudget(const compiler::LinkedProgram* linked) {
  if (linked == nullptr) return true;
  const std::vector<std::string>& names = linked->builtinsRead;
  return std::find(names.begin(), names.end(), "qv_OutputRayCount") != names.end();
}

// Everything invocations of the frame program read and nobody writes.
struct FrameProgram {
  const jit::CompiledProgram* code = nullptr;
  // The uniforms, blocks and globals (what each invocation starts from,
  // after setup): a state kept from an earlier frame is shared, not copied.
  std::shared_ptr<const RayProgram> state;
  size_t payloadBytes = 0;
  QvBuiltins builtins{};
  bool namesBudget = true;  // NamesBudget of its link
  const TextureTable* textures = nullptr;
};

// One worker's reusable memory for invocations.
struct Invoker {
  const FrameProgram& program;
  const RayFrame* rayFrame = nullptr;
  QvWorker worker;
  RayWorker rays;
  std::vector<uint8_t> globals;
  std::vector<uint8_t> payload;
  QvBuiltins builtins{};
  // What the built-ins need before the next pixel besides its own
  // coordinates and the sample's index: all of them (none set yet), the
  // budget (code that names it may have written it) or nothing.
  enum class BuiltinsDue : uint8_t { All, Budget, Nothing };
  BuiltinsDue builtinsDue = BuiltinsDue::All;
  bool frameEmitterReady = false;  // PrepareFrameEmitter has run
  // What a pixel reads of the program's code and budget, kept here once:
  // neither changes during the frame, and through the program and its code
  // each was two loads more at every pixel (the generated code in between
  // may write memory, so nothing is kept in registers across it).
  const QvEntry mainEntry;
  const bool mainShared;        // main works on a private copy: it may be given the program's globals uncopied
  const bool mainDrawsNumbers;  // the code steps its stream (qvRandom)
  int32_t pixelBudget = 0;      // the budget main starts each pixel with (PrepareFrameEmitter)
  // The invocation every pixel runs as: what points at this invoker's state
  // is set once, Run sets the globals and what generated code writes (the
  // loop budget; a frame program has no pending varyings).
  QvInvocation invocation{};

  Invoker(const FrameProgram& frameProgram, const FrameControl& control, const RayFrame* frame = nullptr)
      : program(frameProgram), rayFrame(frame), globals(frameProgram.state->globals),
        payload(std::max<size_t>(std::max(frameProgram.payloadBytes, frame ? frame->payloadBytes : 0), 1)),
        mainEntry(frameProgram.code->main), mainShared(frameProgram.code->privateMainGlobals),
        mainDrawsNumbers(frameProgram.code->drawsNumbers) {
    worker.control = &control;
    worker.textures = frameProgram.textures;
    invocation.uniforms = program.state->uniforms.data();
    invocation.payload = payload.data();
    invocation.builtins = &builtins;
    invocation.blocks = program.state->blocks.data();
    invocation.worker = &worker;
    if (rayFrame == nullptr) return;
    invocation.random = &rays.emitter.random;
    invocation.emitter = &rays.emitter;
    rays.world = rayFrame->world;
    rays.emitter.rayCones = rayFrame->rayCones ? 1 : 0;
    rays.arena.Configure(rayFrame->payloadBytes, rayFrame->rayMemoryBytes);
    rays.PrepareInlineEmissions(&control);
    worker.rays = &rays;
  }

  // Traces and shades the rays queued so far; false when a stop ended them.
  // The rays' programs set the emitter for themselves, so the frame
  // program's is set again after them.
  bool TraceRays() {
    if (rayFrame == nullptr || rayFrame->world == nullptr || rays.arena.Queued() == 0) return true;
    RayShader shader(*rayFrame, worker, rays, program.builtins);
    const bool whole = rays.generations.Run(*rayFrame->world, rays.arena, shader);
    PrepareFrameEmitter();
    return whole;
  }

  // The emitter's part that is the same for every pixel of the frame
  // program's main (its depth limit, frame, payload and miss target, the
  // budget's classes, the first generation's queues, the worker's samples and
  // the queueing a begun sample turns on), set once before the pixels and
  // again after the rays are shaded, not at every pixel. Call it once the
  // worker's film and samples are set.
  void PrepareFrameEmitter() {
    if (worker.rays == nullptr) return;
    EmitterState& emitter = rays.emitter;
    emitter.maxDepth = rayFrame->maxDepth;
    emitter.frameNumber = rayFrame->frameNumber;
    Budget::SetFrame(emitter.budget, program.builtins.outputRayCount[0]);
    pixelBudget = emitter.budget.left[0];
    emitter.inheritedMissTarget = 0;
    emitter.payload = payload.data();
    // What beginning a sample sets, for generated code that begins one
    // itself: with a film to add to, the worker's samples, and the queues
    // and queueInline the sample's camera rays take.
    emitter.samples = worker.film != nullptr && worker.samples.marks != nullptr ? &worker.samples : nullptr;
    emitter.queues = rays.arena.QueuesAt(1);
    emitter.sampleQueueInline = rays.inlineEmissions && emitter.maxDepth >= 1 ? 1 : 0;
    frameEmitterReady = true;
  }

  // Adds what the rays did to the worker's counts.
  void CountRays() {
    WorkerCounts& counts = worker.counts;
    const GenerationStatistics& statistics = rays.generations.Statistics();
    counts.raysTraced += static_cast<int64_t>(statistics.raysTraced + rays.queriesTraced);
    counts.traceSeconds += statistics.traceSeconds;
    counts.primaryRays += static_cast<int64_t>(rays.primaryQueued);
    counts.secondaryRays += static_cast<int64_t>(rays.counters.queued - rays.primaryQueued);
    counts.refusedByBudget += static_cast<int64_t>(rays.counters.byBudget);
    counts.refusedByDepth += static_cast<int64_t>(rays.counters.byDepth);
    counts.refusedByMemory += static_cast<int64_t>(rays.counters.byMemory);
    counts.refusedBadRay += static_cast<int64_t>(rays.counters.byBadRay);
  }

  // Runs main at a pixel (kMain) or another entry (setup). Always inline:
  // once a pixel, and called it saved and restored most registers around
  // every pixel, which the tile's loop keeps in them.
  template <bool kMain>
  [[gnu::always_inline]] void Run(QvEntry entry, int32_t x, int32_t y) {
    // Setup writes the globals; a main that leaves them as it found them
    // starts from the program's own.
    const bool shared = kMain && mainShared;
    if (!shared && !globals.empty()) std::memcpy(globals.data(), program.state->globals.data(), globals.size());
    // (Copies and fills of a known size, which need no call.)
    ZeroBytes(payload.data(), payload.size());
    // Only the budget, in code that names it, and the sample's index (set
    // by beginning a sample, named or not) change from one pixel to the next.
    if (builtinsDue != BuiltinsDue::Nothing) {
      if (builtinsDue == BuiltinsDue::All)
        builtins = program.builtins;
      else
        std::memcpy(builtins.outputRayCount, program.builtins.outputRayCount, sizeof builtins.outputRayCount);
      builtinsDue = program.namesBudget ? BuiltinsDue::Budget : BuiltinsDue::Nothing;
    }
    builtins.sampleIndex = program.builtins.sampleIndex;
    builtins.pixelCoord[0] = x;
    builtins.pixelCoord[1] = y;
    builtins.samplePosition[0] = static_cast<float>(x) + 0.5f;
    builtins.samplePosition[1] = static_cast<float>(y) + 0.5f;
    worker.StartInvocation(x, y);
    if (worker.rays != nullptr) {
      // The frame program's emissions: camera rays of this pixel's samples
      // (the rest of the emitter is PrepareFrameEmitter's).
      if (!frameEmitterReady) PrepareFrameEmitter();
      EmitterState& emitter = rays.emitter;
      emitter.BeginFrameInvocation(x, y);
      emitter.budget.left[0] = pixelBudget;  // the program's budget: the built-in copied above
      // The stream qvRandom steps, for code that steps one.
      if (mainDrawsNumbers) emitter.random = FrameInvocationState(emitter.pixelState, emitter.frameNumber);
      emitter.queueInline = 0;  // until a sample is begun
      rays.canEmit = kMain;
      if constexpr (!kMain) {  // (the pixels run main; an entry that may not emit queues nothing inline)
        emitter.sampleQueueInline = 0;
        frameEmitterReady = false;
      }
    }
    invocation.globals = shared ? const_cast<uint8_t*>(program.state->globals.data()) : globals.data();
    invocation.loopBudget = worker.loops.Budget();
    invocation.varyingsPending = 0;
    entry(&invocation);
    // Every ray it queued (inline or through the service) is a camera ray
    // and makes the invocation one that contributed.
    if (rays.emitter.frameProgram && rays.emitter.emissions > 0) {
      rays.primaryQueued += rays.emitter.emissions;
      worker.contributed = true;
    }
    rays.emitter.queueInline = 0;
    rays.canEmit = false;
    if (worker.loops.LimitHit()) ++worker.counts.loopsCut;
  }

  [[gnu::always_inline]] void RunMain(int32_t x, int32_t y) { Run<true>(mainEntry, x, y); }
};

// Runs setup when the program has one: the globals (into state, the
// program's) and the ray budget main starts with.
void RunSetup(FrameProgram& program, RayProgram& state, const FrameControl& control, FrameOutcome& outcome) {
  program.builtins.outputRayCount[0] = 1;
  if (program.code->setup == nullptr) return;
  Invoker setup(program, control);  // no film: nothing accumulates in setup
  setup.Run<false>(program.code->setup, 0, 0);
  state.globals = setup.globals;
  program.builtins.outputRayCount[0] = std::clamp(setup.builtins.outputRayCount[0], 0, kMaxBudget);
  outcome.counts += setup.worker.counts;
  ++outcome.setupsRun;
}

// The frame program's uniforms, blocks, globals and budget: kept from an
// earlier frame when nothing they are made from changed, else made and setup run.
void PrepareFrameProgram(const Snapshot& snapshot, const RaySetup& raySetup, FrameProgram& program,
                         const FrameControl& control, FrameOutcome& outcome) {
  const PrimitiveSnapshot& primitive = snapshot.FramePrimitive();
  const ProgramStateKey key = ProgramStateKeyOf(snapshot, primitive, program.code);
  if (std::shared_ptr<const RayProgram> kept = raySetup.states ? raySetup.states->Find(0, key) : nullptr) {
    program.builtins.outputRayCount[0] = kept->budget[0];
    program.state = std::move(kept);
    return;
  }
  auto state = std::make_shared<RayProgram>();
  state->linked = primitive.program;
  state->uniforms = PrepareUniforms(snapshot, primitive);
  state->blocks = PrepareBlocks(primitive);
  state->heldBlocks = HeldBlocks(primitive);
  state->globals = PrepareGlobals(primitive, state->uniforms);
  program.state = state;
  RunSetup(program, *state, control, outcome);
  state->budget[0] = program.builtins.outputRayCount[0];
  if (raySetup.states == nullptr || control.StopRequested()) return;  // a setup a stop cut short is not kept
  raySetup.states->Keep(0, key, std::move(state));
}

// The fault the test control asked of this frame's team: the member it
// names throws as it starts, once. The calling thread's member waits for a
// pool member to start, so that one meets a pool member's fault.
class MemberFault {
 public:
  MemberFault(const FrameMemberFault& fault, int members)
      : fault_(fault), pending_(fault.where != FrameMemberFault::Where::kNone) {
    if (fault.where == FrameMemberFault::Where::kPoolMember && members < 2) pending_ = false;
  }
  void Meet(int member) {
    if (!pending_.load(std::memory_order_acquire)) return;
    const bool onPool = fault_.where == FrameMemberFault::Where::kPoolMember;
    if (member == 0 && onPool) {
      for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
           pending_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
      return;
    }
    if ((member != 0) != onPool || !pending_.exchange(false)) return;
    if (fault_.outOfMemory) throw std::bad_alloc();
    throw std::runtime_error("a team member failed at the test control's request");
  }

 private:
  const FrameMemberFault fault_;
  std::atomic<bool> pending_;
};

}  // namespace

PixelRegion FrameRegion(const Snapshot& snapshot) {
  PixelRegion region;
  const int64_t x = snapshot.viewport[0], y = snapshot.viewport[1];
  int64_t right = x + snapshot.viewport[2], bottom = y + snapshot.viewport[3];
  int64_t width = -1, height = -1;
  for (const AttachmentSnapshot& attachment : snapshot.attachments)
    if (attachment.pixels != nullptr) {
      width = std::max<int64_t>(width, attachment.width);
      height = std::max<int64_t>(height, attachment.height);
    }
  if (width >= 0) {
    right = std::min(right, width);
    bottom = std::min(bottom, height);
  }
  region.x0 = static_cast<int>(std::clamp<int64_t>(x, 0, INT32_MAX));
  region.y0 = static_cast<int>(std::clamp<int64_t>(y, 0, INT32_MAX));
  region.x1 = static_cast<int>(std::clamp<int64_t>(right, 0, INT32_MAX));
  region.y1 = static_cast<int>(std::clamp<int64_t>(bottom, 0, INT32_MAX));
  return region;
}

FrameOutcome RunFrameProgram(const Snapshot& snapshot, const jit::CompiledProgram& code, FrameControl& control,
                             int members, const RaySetup& raySetup) {
  FrameOutcome outcome;
  const PixelRegion region = FrameRegion(snapshot);
  if (region.Empty() || code.main == nullptr) return outcome;
  const PrimitiveSnapshot& primitive = snapshot.FramePrimitive();
  FrameProgram program;
  program.code = &code;
  program.payloadBytes = PayloadBytes(primitive);
  program.builtins = FrameBuiltins(snapshot);
  program.namesBudget = NamesBudget(primitive.program.get());
  program.textures = snapshot.textures.get();
  PrepareFrameProgram(snapshot, raySetup, program, control, outcome);
  const RayFrame rayFrame =
      PrepareRayFrame(snapshot, raySetup, program.builtins, control, outcome.counts, outcome.setupsRun);

  const FilmTargets targets(snapshot);
  const int columns = (region.x1 - region.x0 + kTile - 1) / kTile;
  const int rows = (region.y1 - region.y0 + kTile - 1) / kTile;
  const int64_t tiles = static_cast<int64_t>(columns) * rows;
  std::atomic<int64_t> nextTile{0};
  std::mutex countsMutex;
  // The costliest tiles of the last frame first (row by row without a kept order).
  TileOrder rowOrder;
  TileOrder& tileOrder = raySetup.tileOrder != nullptr ? *raySetup.tileOrder : rowOrder;
  const std::vector<int32_t>& order = tileOrder.Begin(region.x0, region.y0, columns, rows);
  std::vector<float>& tileSeconds = tileOrder.Times();
  std::atomic<bool> cutShort{false};
  // A member that failed fails the frame: the others take no tile more.
  std::atomic<bool> teamFailed{false};
  MemberFault fault(TakeFrameMemberFault(), members);

  const auto member = [&](int index) {
    fault.Meet(index);
    const DenormalsAsZero floatMode;  // every member, the calling thread too (restored at its end)
    Invoker invoker(program, control, &rayFrame);
    TileFilm film;
    invoker.worker.SetFilm(&film);
    invoker.worker.MakeMarkRoom();
    for (;;) {
      if (control.StopRequested() || teamFailed.load(std::memory_order_relaxed)) break;
      const int64_t taken = nextTile.fetch_add(1);
      if (taken >= tiles) break;
      const int64_t tile = order[static_cast<size_t>(taken)];
      const int tx = region.x0 + static_cast<int>(tile % columns) * kTile;
      const int ty = region.y0 + static_cast<int>(tile / columns) * kTile;
      const int tw = std::min(kTile, region.x1 - tx), th = std::min(kTile, region.y1 - ty);
      const auto start = std::chrono::steady_clock::now();
      film.Begin(targets, tx, ty, tw, th);
      bool whole = true;
      WorkerCounts& counts = invoker.worker.counts;
      for (int y = ty; y < ty + th && whole; ++y)
        for (int x = tx; x < tx + tw; ++x) {
          if (control.StopRequested()) {
            whole = false;  // an unfinished tile is dropped
            break;
          }
          invoker.RunMain(x, y);
          const QvWorker& worker = invoker.worker;
          if (worker.contributed) {
            counts.samples += worker.samples.count;
            if (targets.anyAddMode)
              film.AddWeights(x, y, worker.samples.marks, static_cast<size_t>(worker.samples.count));
          }
          // Rays are traced once many are open, and at the end of the tile.
          if (invoker.rays.arena.Queued() >= kOpenRaysPerChunk && !invoker.TraceRays()) whole = false;
        }
      if (whole && !invoker.TraceRays()) whole = false;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      counts.shadeSeconds += seconds;
      tileSeconds[static_cast<size_t>(tile)] = static_cast<float>(seconds);
      if (whole)
        film.Merge();
      else
        cutShort = true;
    }
    if (control.StopRequested()) cutShort = true;
    invoker.CountRays();
    std::lock_guard<std::mutex> lock(countsMutex);
    outcome.counts += invoker.worker.counts;
  };
  // RunTeam throws a member's failure once every member has left.
  Pool::Instance().RunTeam(members, [&](int index) {
    try {
      member(index);
    } catch (...) {
      teamFailed.store(true, std::memory_order_relaxed);
      throw;
    }
  });
  tileOrder.Finish(!cutShort);
  return outcome;
}

}  // namespace quarvel::trace
