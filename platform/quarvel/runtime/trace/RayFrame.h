// The ray side of a frame: the world it traces, each primitive's ray program
// as invocations read it (code, uniforms, blocks, globals after setup,
// budgets, varyings, matrices), and the shading of a worker's deliveries.
#pragma once

#include "frame/RuntimeInterface.h"
#include "frame/Snapshot.h"
#include "jit/JitEngine.h"
#include "trace/RayWorker.h"
#include "trace/Scene.h"
#include "trace/Stats.h"

#include <array>
#include <memory>
#include <vector>

struct QvWorker;

namespace quarvel::trace {

class ProgramStates;
class TileOrder;

// The ray and hit built-ins a delivery provides, in groups a program reads
// or not (RayProgram::builtinsRead); the shading loop writes only the groups
// its programs read, so the others keep what an earlier delivery left.
enum RayBuiltinGroup : uint32_t {
  kReadsSample = 1u << 0,     // qv_PixelCoord, qv_SampleIndex, qv_SamplePosition
  kReadsRay = 1u << 1,        // qv_RayOrigin, qv_RayDirection, qv_RayTMin, qv_RayTMax
  kReadsRayFacts = 1u << 2,   // qv_RayClass, qv_RayDepth, qv_RayIsShadow, qv_RayMissTarget, qv_RayPrefix, qv_RayConeSpread
  kReadsHit = 1u << 3,        // qv_HitFound, qv_HitDistance, qv_HitPosition
  kReadsSurface = 1u << 4,    // qv_GeometricNormal, qv_FrontFacing, qv_Barycentrics, qv_TriangleIndex
  kReadsConeWidth = 1u << 5,  // qv_RayConeWidth
  kNamesOutputRayCount = 1u << 6,  // qv_OutputRayCount (the program's budgets, which it may also write)
  kReadsAllRayBuiltins = (1u << 7) - 1,
};

// The groups of ray built-ins a linked program's tracing stage reads (the
// linker's LinkedProgram::builtinsRead).
uint32_t RayBuiltinsRead(const compiler::LinkedProgram& program);

struct RayProgram {
  std::shared_ptr<const jit::CompiledProgram> code;  // null: nothing runs for the primitive
  std::shared_ptr<const compiler::LinkedProgram> linked;
  bool prefix = false;  // a prefix program (runs for rays that name the primitive as their prefix)
  std::vector<uint8_t> uniforms;
  std::vector<QvBlock> blocks;
  std::vector<BlockBytes> heldBlocks;  // the storage blocks point into
  std::vector<uint8_t> globals;  // what main starts from (after setup)
  int budget[kRayClassCount] = {1, 1, 1, 1, 1, 1, 1, 1};
  VaryingLayout varyings;
  uint64_t varyingsRead = 0;   // QvVaryingBit of each varying slot main (or what it calls) reads
  bool readsVaryings = false;  // main (or what it calls) reads a varying
  uint32_t builtinsRead = kReadsAllRayBuiltins;  // RayBuiltinGroup bits main (or what it calls) reads
  std::array<float, 16> matrix{}, inverse{}, inverseTranspose{};
};

struct RayFrame {
  const World* world = nullptr;
  // By frame-local index (null: none); a state kept from an earlier frame is
  // shared with the kept states, not copied.
  std::vector<std::shared_ptr<const RayProgram>> programs;
  int maxDepth = 0;
  int frameNumber = 0;
  size_t payloadBytes = 0;
  size_t rayMemoryBytes = kDefaultRayMemoryBytes;
  bool rayCones = true;  // false: every cone reads (0, 0)

  // The ray program (hits, misses, targets) or prefix program of a primitive, or null.
  const RayProgram* ProgramOf(uint32_t local) const { return Runnable(local, false); }
  const RayProgram* PrefixOf(uint32_t local) const { return Runnable(local, true); }

 private:
  const RayProgram* Runnable(uint32_t local, bool prefix) const {
    if (local >= programs.size() || !programs[local]) return nullptr;
    const RayProgram& program = *programs[local];
    return program.code && program.code->main && program.prefix == prefix ? &program : nullptr;
  }
};

// What the runtime made ready for rays before the frame: the world and the
// native code of each primitive's program (by frame-local index; null where
// nothing runs).
struct RaySetup {
  const World* world = nullptr;
  std::vector<std::shared_ptr<const jit::CompiledProgram>> codeByLocal;
  // The states kept from earlier frames (none: every state is made anew).
  ProgramStates* states = nullptr;
  // The kept states the caller found already, by frame-local index (null:
  // looked up here, by a key made here).
  std::vector<std::shared_ptr<const RayProgram>> keptByLocal;
  // The order of the frame's tiles, kept from the frame before (none: row by row).
  TileOrder* tileOrder = nullptr;
};

// The frame's ray programs (their setups run here unless a kept state
// holds) and limits.
RayFrame PrepareRayFrame(const Snapshot& snapshot, const RaySetup& setup, const QvBuiltins& frameBuiltins,
                         const FrameControl& control, WorkerCounts& counts, int64_t& setupsRun);

// The primitive's matrices M, M^-1 and (M^-1)^T, column-major.
void PrimitiveMatrices(const std::array<float, 12>& transform, float* matrix, float* inverse, float* inverseTranspose);

// Prepares a primitive's ray program: uniforms, blocks, globals, and setup
// (which gives the budgets and, when it writes globals, main's start).
RayProgram PrepareRayProgram(const Snapshot& snapshot, const PrimitiveSnapshot& primitive,
                             std::shared_ptr<const jit::CompiledProgram> code, const QvBuiltins& frameBuiltins,
                             const FrameControl& control, WorkerCounts& counts, bool& ranSetup);

// The geometry source of a primitive: its attribute bindings and draw, and
// its program's vertex stage (positions from location 0 without one).
// kept, when not null, is the primitive's program state kept from an
// earlier frame under the same key: its uniform block and block pointers are
// the ones PrepareUniforms and PrepareBlocks would make, so they are not
// made again.
GeometrySource GeometryOf(const Snapshot& snapshot, const PrimitiveSnapshot& primitive,
                          std::shared_ptr<const jit::CompiledProgram> code, const FrameControl& control,
                          const RayProgram* kept = nullptr);

// Runs the programs of a worker's deliveries: the ray's prefix program
// first when it names one, then (unless the prefix ended the ray) the hit,
// miss or target program on the payload the prefix left.
class RayShader : public ShadingSink {
 public:
  RayShader(const RayFrame& frame, QvWorker& worker, RayWorker& rays, const QvBuiltins& frameBuiltins);
  void Shade(const Delivery* const* deliveries, size_t count) override;
  bool StopRequested() const override;

 private:
  // What the deliveries of a run to the same programs share: the prefix
  // program and the ray program (null: none), the built-in groups either
  // reads (RayBuiltinGroup), whether they start from the ray's own random
  // stream, and whether they need the cone's width at the ray's end (to
  // read or to emit rays from).
  struct Programs {
    const RayProgram* prefix = nullptr;
    const RayProgram* program = nullptr;
    uint32_t reads = 0;
    bool streams = false;
    bool cone = false;
  };
  // The programs of deliveries to primitive with the ray's prefix primitive
  // (0: none) to run first.
  Programs ProgramsOf(uint32_t prefix, uint32_t primitive) const;
  // Runs the programs of one delivery (prefix: the prefix primitive it runs, 0: none).
  void ShadeOne(const Delivery& delivery, const Programs& programs, uint32_t prefix);
  // The ray and hit built-ins of the groups the programs read
  // (RayBuiltinGroup) and the delivered-ray facts of a delivery (the cone's
  // width only where they need it).
  void Describe(const Delivery& delivery, DeliveredRay& delivered, const Programs& programs);
  // Runs one program for the described ray on its payload; answers whether it ended the ray.
  bool Run(const Delivery& delivery, DeliveredRay& delivered, uint8_t* payload, const RayProgram& program,
           uint32_t primitive);

  const RayFrame& frame_;
  QvWorker& worker_;
  RayWorker& rays_;
  // The invocations' built-ins: the frame's values from the start, the ray's
  // set by Describe (the groups the delivery's programs read), the program's
  // (matrices, budget, primitive) by Run.
  // Programs write only their budget, which Run sets again for each program that names it.
  QvBuiltins builtins_{};
  const RayProgram* matricesOf_ = nullptr;  // whose matrices builtins_ holds
  std::vector<uint8_t> globals_;
  std::vector<uint8_t> payload_;  // the payload of a frame without ray attributes
  std::vector<uint8_t> varyings_;
  QvCorners corners_{};  // the hit's corners while varyings are pending
  // The delivery being shaded (Describe writes what its programs may read:
  // the hit's facts only where read) and the invocation its programs run
  // as (Run sets what changes; the rest points at this shader's state).
  DeliveredRay delivered_;
  QvInvocation invocation_{};
};

}  // namespace quarvel::trace
