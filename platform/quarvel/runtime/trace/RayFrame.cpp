#include "trace/RayFrame.h"

#include "compiler/LinkedProgram.h"
#include "jit/Layout.h"
#include "trace/ProgramStates.h"
#include "trace/Uniforms.h"
#include "trace/Worker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarvel::trace {
namespace {

// A program's budgets are copied whole into the emitter's and the built-ins'.
static_assert(sizeof(RayProgram::budget) == sizeof(QvBudget::left) &&
              sizeof(RayProgram::budget) == sizeof(QvBuiltins::outputRayCount));

void SetMatrices(QvBuiltins& builtins, const RayProgram& program) {
  std::copy(program.matrix.begin(), program.matrix.end(), builtins.primitiveTransform);
  std::copy(program.inverse.begin(), program.inverse.end(), builtins.primitiveTransformInverse);
  std::copy(program.inverseTranspose.begin(), program.inverseTranspose.end(),
            builtins.primitiveTransformInverseTranspose);
}

ByteStore StoreOf(const std::shared_ptr<const BufferStore>& bytes, uint64_t version) {
  ByteStore store;
  if (!bytes) return store;
  store.owner = bytes;
  store.data = bytes->data();
  store.size = bytes->size();
  store.version = version;
  return store;
}

// What every vertex of one primitive's vertex stage shares.
struct VertexStageInputs {
  std::shared_ptr<const jit::CompiledProgram> code;
  std::vector<uint8_t> uniforms;
  std::vector<QvBlock> blocks;
  std::vector<uint8_t> globals;
  std::vector<int> locations;  // attribute record slot -> attribute location (-1: none)
  QvBuiltins builtins{};
  const FrameControl* control = nullptr;
  std::shared_ptr<const TextureTable> textures;
};

// The words of what a vertex stage reads beyond its attributes: the values
// of the uniforms it reads, the copies of the blocks it reads, the frame's
// texture images (their storage; client memory counts by its address) and
// the transform, each only when the stage reads it.
void AddVertexStageInputs(const Snapshot& snapshot, const PrimitiveSnapshot& primitive,
                          const std::vector<uint8_t>& uniforms, GeometrySource& source) {
  const compiler::LinkedProgram& program = *primitive.program;
  std::vector<uint64_t>& w = source.stageInputs;
  auto reads = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const compiler::VariableLayout& layout : program.uniforms) {
    if (!reads(program.vertexUniforms, layout.name)) continue;
    w.push_back(static_cast<uint64_t>(layout.size));
    for (long long at = 0; at < layout.size; at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, uniforms.data() + layout.offset + at, static_cast<size_t>(std::min<long long>(8, layout.size - at)));
      w.push_back(word);
    }
  }
  for (const auto& [name, bytes] : primitive.blocks) {
    if (!reads(program.vertexBlocks, name)) continue;
    w.push_back(reinterpret_cast<uintptr_t>(bytes.get()));
    if (bytes) source.stageOwners.push_back(bytes);
  }
  if (program.vertexReadsTextures)
    for (const TextureImage& image : snapshot.textures->images) {
      w.insert(w.end(), {image.id, reinterpret_cast<uintptr_t>(image.pixels), reinterpret_cast<uintptr_t>(image.mips.get()),
                         static_cast<uint64_t>(image.width), static_cast<uint64_t>(image.height),
                         static_cast<uint64_t>(image.minFilter), static_cast<uint64_t>(image.magFilter),
                         static_cast<uint64_t>(image.wrapS), static_cast<uint64_t>(image.wrapT)});
      if (image.keepAlive) source.stageOwners.push_back(image.keepAlive);
      if (image.mips) source.stageOwners.push_back(image.mips);
    }
  if (program.vertexReadsTransform)
    for (float value : primitive.transform) {
      uint32_t bits = 0;
      std::memcpy(&bits, &value, 4);
      w.push_back(bits);
    }
}

}  // namespace

uint32_t RayBuiltinsRead(const compiler::LinkedProgram& program) {
  static const std::pair<const char*, uint32_t> kGroups[] = {
      {"qv_PixelCoord", kReadsSample},      {"qv_SampleIndex", kReadsSample},
      {"qv_SamplePosition", kReadsSample},  {"qv_RayOrigin", kReadsRay},
      {"qv_RayDirection", kReadsRay},       {"qv_RayTMin", kReadsRay},
      {"qv_RayTMax", kReadsRay},            {"qv_RayClass", kReadsRayFacts},
      {"qv_RayDepth", kReadsRayFacts},      {"qv_RayIsShadow", kReadsRayFacts},
      {"qv_RayMissTarget", kReadsRayFacts}, {"qv_RayPrefix", kReadsRayFacts},
      {"qv_RayConeSpread", kReadsRayFacts}, {"qv_HitFound", kReadsHit},
      {"qv_HitDistance", kReadsHit},        {"qv_HitPosition", kReadsHit},
      {"qv_GeometricNormal", kReadsSurface}, {"qv_FrontFacing", kReadsSurface},
      {"qv_Barycentrics", kReadsSurface},   {"qv_TriangleIndex", kReadsSurface},
      {"qv_RayConeWidth", kReadsConeWidth}, {"qv_OutputRayCount", kNamesOutputRayCount},
  };
  uint32_t reads = 0;
  for (const std::string& name : program.builtinsRead)
    for (const auto& [builtin, group] : kGroups)
      if (name == builtin) reads |= group;
  return reads;
}

void PrimitiveMatrices(const std::array<float, 12>& transform, float* matrix, float* inverse, float* inverseTranspose) {
  const Affine toWorld = Affine::FromHostRows(transform);
  const std::array<float, 16> m = toWorld.Matrix4();
  const std::array<float, 16> i = toWorld.Inverse().Matrix4();
  const std::array<float, 16> it = Transposed4(i);
  std::copy(m.begin(), m.end(), matrix);
  std::copy(i.begin(), i.end(), inverse);
  std::copy(it.begin(), it.end(), inverseTranspose);
}

RayProgram PrepareRayProgram(const Snapshot& snapshot, const PrimitiveSnapshot& primitive,
                             std::shared_ptr<const jit::CompiledProgram> code, const QvBuiltins& frameBuiltins,
                             const FrameControl& control, WorkerCounts& counts, bool& ranSetup) {
  RayProgram program;
  ranSetup = false;
  if (!code || !primitive.program) return program;
  program.code = std::move(code);
  program.linked = primitive.program;
  program.prefix = primitive.program->tracing.kind == compiler::ShaderKind::Prefix;
  program.uniforms = PrepareUniforms(snapshot, primitive);
  program.blocks = PrepareBlocks(primitive);
  program.heldBlocks = HeldBlocks(primitive);
  program.globals = PrepareGlobals(primitive, program.uniforms);
  program.varyings = VaryingLayout::Of(*primitive.program);
  program.builtinsRead = RayBuiltinsRead(*primitive.program);
  for (size_t i = 0; i < program.varyings.slots.size(); ++i)
    if (program.varyings.slots[i].read) program.varyingsRead |= QvVaryingBit(static_cast<uint32_t>(i));
  program.readsVaryings = program.varyingsRead != 0;
  PrimitiveMatrices(primitive.transform, program.matrix.data(), program.inverse.data(), program.inverseTranspose.data());
  if (program.code->setup == nullptr) return program;
  // setup: uniforms and frame built-ins, varyings zero; its emissions and accumulations go nowhere.
  QvBuiltins builtins = frameBuiltins;
  SetMatrices(builtins, program);
  std::fill(builtins.outputRayCount, builtins.outputRayCount + kRayClassCount, 1);
  builtins.primitive = static_cast<int32_t>(primitive.local);
  QvWorker worker;
  worker.control = &control;
  worker.textures = snapshot.textures.get();
  worker.StartInvocation(0, 0);
  std::vector<uint8_t> globals = program.globals;
  std::vector<uint8_t> payload(std::max<size_t>(PayloadBytes(primitive), 1), 0);
  // No ray is delivered to setup: its varyings read zero.
  std::vector<uint8_t> varyings(std::max<size_t>(program.varyings.bytes, 1), 0);
  QvInvocation invocation{globals.data(), program.uniforms.data(), varyings.data(), payload.data(), &builtins,
                          program.blocks.data(), &worker, worker.loops.Budget(), nullptr, nullptr, 0, nullptr, nullptr};
  program.code->setup(&invocation);
  for (int c = 0; c < kRayClassCount; ++c) program.budget[c] = ClampBudget(builtins.outputRayCount[c]);
  program.globals = std::move(globals);
  if (worker.loops.LimitHit()) ++worker.counts.loopsCut;
  counts += worker.counts;
  ranSetup = true;
  return program;
}

RayFrame PrepareRayFrame(const Snapshot& snapshot, const RaySetup& setup, const QvBuiltins& frameBuiltins,
                         const FrameControl& control, WorkerCounts& counts, int64_t& setupsRun) {
  RayFrame frame;
  frame.world = setup.world;
  frame.maxDepth = snapshot.rayDepth;
  frame.frameNumber = static_cast<int>(snapshot.frameNumber);
  frame.rayCones = snapshot.rayCones;
  frame.rayMemoryBytes = RayMemoryBytes();
  frame.programs.resize(snapshot.primitives.size());
  for (const PrimitiveSnapshot& primitive : snapshot.primitives) {
    if (primitive.program) frame.payloadBytes = std::max(frame.payloadBytes, PayloadBytes(primitive));
    if (primitive.local == 0 || primitive.local >= setup.codeByLocal.size() || !setup.codeByLocal[primitive.local])
      continue;
    if (primitive.local < setup.keptByLocal.size() && setup.keptByLocal[primitive.local]) {
      frame.programs[primitive.local] = setup.keptByLocal[primitive.local];
      continue;
    }
    const std::shared_ptr<const jit::CompiledProgram>& code = setup.codeByLocal[primitive.local];
    const ProgramStateKey key = ProgramStateKeyOf(snapshot, primitive, code.get());
    if (std::shared_ptr<const RayProgram> kept = setup.states ? setup.states->Find(primitive.id, key) : nullptr) {
      frame.programs[primitive.local] = std::move(kept);
      continue;
    }
    bool ran = false;
    auto made = std::make_shared<const RayProgram>(
        PrepareRayProgram(snapshot, primitive, code, frameBuiltins, control, counts, ran));
    setupsRun += ran;
    // A setup a stop cut short is not kept.
    if (setup.states && !control.StopRequested()) setup.states->Keep(primitive.id, key, made);
    frame.programs[primitive.local] = std::move(made);
  }
  if (setup.states) setup.states->FinishFrame();
  return frame;
}

GeometrySource GeometryOf(const Snapshot& snapshot, const PrimitiveSnapshot& primitive,
                          std::shared_ptr<const jit::CompiledProgram> code, const FrameControl& control,
                          const RayProgram* kept) {
  GeometrySource source;
  source.drawCount = primitive.drawCount;
  source.deforming = primitive.animationHint == QV_ANIMATION_DEFORMING;
  for (const VertexAttribSnapshot& a : primitive.vertexAttribs) {
    AttributeSource attribute;
    attribute.location = a.location;
    attribute.constant = a.constant;
    std::copy(a.value, a.value + 3, attribute.value);
    attribute.data = StoreOf(a.data, a.dataVersion);
    attribute.size = a.size;
    attribute.type = a.type;
    attribute.normalized = a.normalized;
    attribute.stride = a.stride;
    attribute.offset = a.offset;
    attribute.indexed = a.indexed;
    attribute.indices = StoreOf(a.indices, a.indicesVersion);
    attribute.indexType = a.indexType;
    attribute.indexStride = a.indexStride;
    attribute.indexOffset = a.indexOffset;
    source.attributes.push_back(std::move(attribute));
  }
  if (!code || code->vertex == nullptr || !primitive.program) return source;

  const compiler::LinkedProgram& program = *primitive.program;
  // The uniform values are part of the key; a kept state holds them already.
  std::shared_ptr<const std::vector<uint8_t>> prepared;
  if (kept == nullptr) prepared = std::make_shared<const std::vector<uint8_t>>(PrepareUniforms(snapshot, primitive));
  AddVertexStageInputs(snapshot, primitive, kept != nullptr ? kept->uniforms : *prepared, source);
  source.vertexCode = code.get();
  source.varyingBytes = static_cast<uint32_t>(jit::VertexRecordBytes(program));
  // The rest of what the stage reads is gathered only when the geometry is
  // built, within the frame: its snapshot (primitive) and kept state still live.
  source.makeVertexStage = [code, prepared, &snapshot, &primitive, &control, kept]() -> VertexStage {
    const compiler::LinkedProgram& linked = *primitive.program;
    auto inputs = std::make_shared<VertexStageInputs>();
    inputs->code = code;
    inputs->uniforms = kept != nullptr ? kept->uniforms : *prepared;
    inputs->blocks = kept != nullptr ? kept->blocks : PrepareBlocks(primitive);
    inputs->globals = jit::InitialGlobals(linked.vertex);
    for (const jit::UniformCopy& copy : jit::MutableUniformCopies(linked, linked.vertex))
      std::memcpy(inputs->globals.data() + copy.globalOffset, inputs->uniforms.data() + copy.uniformOffset,
                  static_cast<size_t>(copy.bytes));
    for (const compiler::Declarator* slot : jit::AttributeDeclarations(linked)) {
      int location = -1;
      if (primitive.attribLocations)
        if (auto found = primitive.attribLocations->find(slot->name); found != primitive.attribLocations->end())
          location = found->second;
      inputs->locations.push_back(location);
    }
    PrimitiveMatrices(primitive.transform, inputs->builtins.primitiveTransform,
                      inputs->builtins.primitiveTransformInverse, inputs->builtins.primitiveTransformInverseTranspose);
    inputs->control = &control;
    inputs->textures = snapshot.textures;
    return [inputs](const VertexInput& in, float position[4], unsigned char* varyings) {
      std::vector<uint8_t> globals = inputs->globals;
      std::vector<float> attributes(inputs->locations.size() * 4 + 4, 0.0f);
      for (size_t i = 0; i < inputs->locations.size(); ++i) {
        const int location = inputs->locations[i];
        float* slot = &attributes[4 * i];
        slot[3] = 1.0f;
        if (location >= 0 && location < kMaxAttributeLocations)
          std::copy(in.attributes[location], in.attributes[location] + 4, slot);
      }
      QvBuiltins builtins = inputs->builtins;
      builtins.vertexId = static_cast<int32_t>(in.vertexId);
      const float start[4] = {0, 0, 0, 1};
      std::copy(start, start + 4, builtins.position);
      QvWorker worker;
      worker.control = inputs->control;
      worker.textures = inputs->textures.get();
      worker.StartInvocation(0, 0);
      QvInvocation invocation{globals.data(), inputs->uniforms.data(), varyings,
                              reinterpret_cast<uint8_t*>(attributes.data()), &builtins, inputs->blocks.data(),
                              &worker, worker.loops.Budget(), nullptr, nullptr, 0, nullptr, nullptr};
      inputs->code->vertex(&invocation);
      std::copy(builtins.position, builtins.position + 4, position);
    };
  };
  return source;
}

RayShader::RayShader(const RayFrame& frame, QvWorker& worker, RayWorker& rays, const QvBuiltins& frameBuiltins)
    : frame_(frame), worker_(worker), rays_(rays), builtins_(frameBuiltins) {
  payload_.resize(std::max<size_t>(frame.payloadBytes, 1));
  // One buffer for every program's varyings, sized once (not per delivery).
  size_t varyingBytes = 1;
  for (const std::shared_ptr<const RayProgram>& program : frame.programs)
    if (program) varyingBytes = std::max<size_t>(varyingBytes, program->varyings.bytes);
  varyings_.resize(varyingBytes);
  invocation_.varyings = varyings_.data();
  invocation_.corners = &corners_;
  invocation_.builtins = &builtins_;
  invocation_.worker = &worker_;
  invocation_.accumulation = &worker_;  // ray programs' accumulations added by generated code
  invocation_.random = &rays_.emitter.random;
  invocation_.emitter = &rays_.emitter;
}

bool RayShader::StopRequested() const { return worker_.control != nullptr && worker_.control->StopRequested(); }

void RayShader::Shade(const Delivery* const* deliveries, size_t count) {
  // Hits read their triangle's corners and vertex records from memory that
  // is rarely in the cache. The tracer asked for each hit's triangle (its
  // corner numbers) as it wrote the delivery; the corners' vertex records,
  // which need those numbers, are asked for here a few deliveries ahead.
  // Deliveries that are no such hit cost one test of the delivery ahead
  // (none where no geometry has such lines).
  // (The rays' own records are not prefetched: written by emissions into
  // records just given back and read again by the tracer, they are near in
  // the caches, and in alternating profiles their prefetches cost more than
  // they saved.)
  constexpr size_t kRecordsAhead = 8;
  auto askForRecords = [](const Delivery& delivery) {
    if (const Geometry* geometry = delivery.vertexRecords)
      geometry->PrefetchVertexRecords(geometry->Corners(delivery.result.kept));
  };
  const bool prefetches = frame_.world != nullptr && frame_.world->PrefetchesForHits();
  if (prefetches)
    for (size_t i = 0; i < std::min(count, kRecordsAhead); ++i) askForRecords(*deliveries[i]);
  // Deliveries come grouped by primitive (ShadingOrder.h): the programs a
  // delivery runs and what they read are looked up once for a run of
  // deliveries to the same programs. (Before the first delivery: the run of
  // primitive 0 without a prefix, which runs nothing.)
  uint32_t runPrimitive = 0, runPrefix = 0;
  Programs programs;
  for (size_t i = 0; i < count; ++i) {
    if (prefetches && i + kRecordsAhead < count) askForRecords(*deliveries[i + kRecordsAhead]);
    const Delivery& delivery = *deliveries[i];
    // A blocked shadow ray runs nothing; every other outcome runs the ray's prefix first.
    const uint32_t prefix = delivery.kind == DeliveryKind::Target && delivery.result.hit ? 0u : delivery.prefix;
    if (delivery.primitive != runPrimitive || prefix != runPrefix) {
      runPrimitive = delivery.primitive;
      runPrefix = prefix;
      programs = ProgramsOf(prefix, delivery.primitive);
    }
    if (programs.prefix != nullptr || programs.program != nullptr) ShadeOne(delivery, programs, prefix);
    // Given back at once: the next delivery's emissions take it from the top
    // of the free list while it is still in the cache (records given back
    // after the batch were cold again once Embree had traced the next one).
    rays_.arena.Release(deliveries[i]->ray);
  }
}

RayShader::Programs RayShader::ProgramsOf(uint32_t prefix, uint32_t primitive) const {
  Programs programs;
  programs.prefix = prefix != 0 ? frame_.PrefixOf(prefix) : nullptr;
  programs.program = frame_.ProgramOf(primitive);
  for (const RayProgram* program : {programs.prefix, programs.program}) {
    if (program == nullptr) continue;
    programs.reads |= program->builtinsRead;
    // The stream the programs start from, made only for code that draws
    // numbers or emits rays (whose states derive from it); others read none.
    programs.streams = programs.streams || program->code->drawsNumbers || program->code->mayEmit;
    programs.cone = programs.cone || program->code->mayEmit;
  }
  programs.cone = programs.cone || (programs.reads & kReadsConeWidth) != 0;
  return programs;
}

[[gnu::always_inline]] inline void RayShader::ShadeOne(const Delivery& delivery, const Programs& programs,
                                                      uint32_t prefix) {
  const RayRecord& ray = *delivery.ray;
  // The programs read and write the payload in the ray's own record, which
  // is given back once they ran: a prefix program's writes are what the next
  // program reads.
  uint8_t* payload = rays_.arena.PayloadBytes() > 0 ? rays_.arena.Payload(delivery.ray) : payload_.data();
  DeliveredRay& delivered = delivered_;
  Describe(delivery, delivered, programs);
  delivered.payload = payload;
  // Code that neither draws numbers nor emits never reads the stream.
  if (programs.streams) rays_.emitter.random = RayStartState(ray);
  rays_.emitter.emissions = 0;
  if (programs.prefix != nullptr && Run(delivery, delivered, payload, *programs.prefix, prefix)) return;
  if (programs.program != nullptr) Run(delivery, delivered, payload, *programs.program, delivery.primitive);
}

// Always inline, as Run: one call each per delivery, with most registers saved around them.
[[gnu::always_inline]] inline void RayShader::Describe(const Delivery& delivery, DeliveredRay& delivered,
                                                      const Programs& programs) {
  const RayRecord& ray = *delivery.ray;
  const uint32_t reads = programs.reads;
  // Read where a fact needs them: a delivery to a program that reads no
  // fact of the ray (a sky's) reads neither.
  auto origin = [&ray] { return Vec3{ray.origin[0], ray.origin[1], ray.origin[2]}; };
  auto direction = [&ray] { return Vec3{ray.direction[0], ray.direction[1], ray.direction[2]}; };
  QvBuiltins& b = builtins_;
  if (reads & kReadsSample) {
    b.pixelCoord[0] = ray.pixel[0];
    b.pixelCoord[1] = ray.pixel[1];
    b.sampleIndex = ray.sampleIndex;
    b.samplePosition[0] = ray.filmPosition[0];
    b.samplePosition[1] = ray.filmPosition[1];
  }
  if (reads & kReadsRay) {
    // Element by element: three floats are not worth a memcpy call per ray.
    b.rayOrigin[0] = ray.origin[0], b.rayOrigin[1] = ray.origin[1], b.rayOrigin[2] = ray.origin[2];
    b.rayDirection[0] = ray.direction[0], b.rayDirection[1] = ray.direction[1], b.rayDirection[2] = ray.direction[2];
    b.rayTMin = ray.tmin;
    b.rayTMax = ray.tmax;
  }
  if (reads & kReadsRayFacts) {
    b.rayClass = ray.rayClass;
    b.rayDepth = ray.depth;
    b.rayIsShadow = ray.shadow;
    b.rayMissTarget = static_cast<int32_t>(ray.missTarget);
    b.rayPrefix = static_cast<int32_t>(ray.prefix);
    b.rayConeSpread = ray.coneSpread;
  }

  delivered.delivery = &delivery;
  if (delivery.kind == DeliveryKind::Hit) {
    const Instance& instance = frame_.world->InstanceAt(delivery.result.instance);
    delivered.instance = &instance;
    if (programs.cone) delivered.coneWidth = ray.coneWidth + ray.coneSpread * delivery.result.t;
    if (reads & kReadsSurface) {
      // The facts that need the hit's triangle and the instance's transform
      // (continuing the ray reads them too, so it counts as reading these).
      ComputeHit(instance, delivery.result, origin(), direction(), delivered.facts);
      const HitFacts& facts = delivered.facts;
      b.geometricNormal[0] = facts.geometricNormal.x;
      b.geometricNormal[1] = facts.geometricNormal.y;
      b.geometricNormal[2] = facts.geometricNormal.z;
      b.frontFacing = facts.frontFacing;
      b.barycentrics[0] = facts.barycentrics[0];
      b.barycentrics[1] = facts.barycentrics[1];
      b.triangleIndex = facts.triangle;
    }
    if (reads & kReadsHit) {
      // As ComputeHit has them: the distance and origin + t * direction.
      const Vec3 position = origin() + direction() * delivery.result.t;
      b.hitFound = 1;
      b.hitDistance = delivery.result.t;
      b.hitPosition[0] = position.x;
      b.hitPosition[1] = position.y;
      b.hitPosition[2] = position.z;
    }
  } else {
    // Misses and target deliveries: the end of the interval, no surface.
    delivered.instance = nullptr;
    if (programs.cone) delivered.coneWidth = ray.coneWidth;
    if (reads & kReadsSurface) {
      std::fill(b.geometricNormal, b.geometricNormal + 3, 0.0f);
      b.frontFacing = 0;
      std::fill(b.barycentrics, b.barycentrics + 2, 0.0f);
      b.triangleIndex = 0;
    }
    if (reads & kReadsHit) {
      b.hitFound = 0;
      b.hitDistance = ray.tmax;
      const Vec3 end = std::isfinite(ray.tmax) ? origin() + direction() * ray.tmax : origin();
      b.hitPosition[0] = end.x;
      b.hitPosition[1] = end.y;
      b.hitPosition[2] = end.z;
    }
  }
  if (reads & kReadsConeWidth) b.rayConeWidth = delivered.coneWidth;
}

[[gnu::always_inline]] inline bool RayShader::Run(const Delivery& delivery, DeliveredRay& delivered, uint8_t* payload,
                                                 const RayProgram& program, uint32_t primitive) {
  const RayRecord& ray = *delivery.ray;
  // The program's starting globals: as they are when main leaves them
  // unchanged (it works on a copy of its own), else copied into a buffer
  // that only grows (a vector assign per ray costs its own checks on top of
  // the copy).
  uint8_t* globals = const_cast<uint8_t*>(program.globals.data());
  if (!program.code->privateMainGlobals) {
    const size_t globalBytes = program.globals.size();
    if (globals_.size() < globalBytes) globals_.resize(globalBytes);
    if (globalBytes > 0) CopyBytes(globals_.data(), program.globals.data(), globalBytes);
    globals = globals_.data();
  }
  // Every slot a program reads is written for each ray before it is read
  // (nothing stays from the one before): at a hit interpolated by the
  // generated code from the corners on its first read (a path that reads
  // none costs nothing), zero otherwise. A program that reads no varying
  // (accumulators, environments) gets neither.
  uint64_t varyingsPending = 0;
  if (program.readsVaryings) {
    if (delivered.instance != nullptr && !program.prefix) {
      varyingsPending = program.varyingsRead;
      FillCorners(*delivered.instance, delivery.result.kept, delivery.result.u, delivery.result.v, corners_);
    } else {
      std::memset(varyings_.data(), 0, program.varyings.bytes);
    }
  }
  delivered.varyings = &program.varyings;

  QvBuiltins& b = builtins_;
  if (matricesOf_ != &program) {  // deliveries come grouped by primitive
    SetMatrices(b, program);
    matricesOf_ = &program;
  }
  // The budget as the program reads (and may write) it, unless it never names it.
  if (program.builtinsRead & kNamesOutputRayCount)
    std::memcpy(b.outputRayCount, program.budget, sizeof program.budget);
  b.primitive = static_cast<int32_t>(primitive);

  worker_.StartInvocation(ray.pixel[0], ray.pixel[1]);
  worker_.samples.count = 1;  // the ray adds to its sample; it never starts one
  worker_.samples.weight = ray.sampleWeight;
  // A new emitter for a program that may emit; the random stream goes on
  // from the ray's prefix. Every field is set here (no whole reset per ray).
  // Code that names no emission service (the sky's, most often) reads none
  // of it: its random state is the ray's (ShadeOne), and between programs
  // canEmit is false and queueInline 0, so nothing it calls could queue.
  EmitterState& emitter = rays_.emitter;
  const bool mayEmit = program.code->mayEmit;
  if (mayEmit) {
    emitter.BeginRayInvocation(ray, delivered.coneWidth);
    emitter.maxDepth = frame_.maxDepth;
    emitter.frameNumber = frame_.frameNumber;
    // The program's budgets are clamped when its state is made; copied in place
    // (a whole Budget built on the stack and copied stalls on the store) and
    // by their known size (a copy between pointers was a call per ray).
    emitter.budget.anyClass = false;
    std::memcpy(emitter.budget.left, program.budget, sizeof program.budget);
    emitter.inheritedMissTarget = ray.missTarget;
    emitter.payload = payload;
    rays_.canEmit = true;
    emitter.queues = rays_.arena.QueuesAt(emitter.start.depth);
    emitter.queueInline =
        rays_.inlineEmissions && emitter.start.depth <= std::min(emitter.maxDepth, kMaxRayDepth) ? 1 : 0;
  }
  rays_.delivered = &delivered;
  rays_.inPrefix = program.prefix;
  rays_.rayEnded = false;
  // The invocation's fields that change from one program or ray to the
  // next (the others were set once, and generated code writes only the
  // loop budget and the pending varyings).
  QvInvocation& invocation = invocation_;
  invocation.globals = globals;
  invocation.uniforms = program.uniforms.data();
  invocation.payload = payload;
  invocation.blocks = program.blocks.data();
  invocation.loopBudget = worker_.loops.Budget();
  invocation.varyingsPending = varyingsPending;
  program.code->main(&invocation);
  if (mayEmit) {
    emitter.queueInline = 0;
    rays_.canEmit = false;
  }
  if (worker_.loops.LimitHit()) ++worker_.counts.loopsCut;
  rays_.delivered = nullptr;
  rays_.inPrefix = false;
  return rays_.rayEnded;
}

}  // namespace quarvel::trace
