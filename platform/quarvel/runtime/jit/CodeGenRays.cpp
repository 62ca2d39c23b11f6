// Ray services that generated code runs itself.
//
// Emissions: an emission whose ray and state pass every rule
// (trace/Emission.h: a usable ray, depth, budget, memory) takes a free
// record, copies the invocation's start over it, writes the ray part,
// targets and random state, copies the payload and queues it, all inline;
// what is constant at the call (shadow or normal, which targets were given,
// often the class and the bounds) folds away. Every other emission (refused
// ones, a full queue or free list, a frame program before its first sample,
// programs without an emitter) calls qvrt_emit_ray, which applies the same
// rules to the same state, so both give the same rays.
//
// Origin offsets: trace/HitData.h's OffsetRayOrigin, the same operations.
//
// Samples: a frame program's qvBeginSample writes what qvrt_begin_sample
// writes (trace/FrameServices.cpp and RayWorker::BeginCameraSample) where the
// runtime points the emitter at the worker's samples; otherwise it calls it.
// As a call it ended every vector register the code kept across it, once a
// sample.
//
// Varyings: trace/HitData.h's InterpolateVaryingSlots for the slots of one
// pending bit, from the corners the runtime gives the invocation, the same
// operations in the same order.
#include "jit/Abi.h"
#include "jit/Generator.h"
#include "trace/Emission.h"
#include "trace/VaryingLayout.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/Intrinsics.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quarvel::jit::detail {

namespace {

// trace/Random.h's Mix64 and HashStep on 64-bit values.
llvm::Value* Mix64(llvm::IRBuilder<>& b, llvm::Value* x) {
  x = b.CreateXor(x, b.CreateLShr(x, 30));
  x = b.CreateMul(x, b.getInt64(kQvMixMultiplier1));
  x = b.CreateXor(x, b.CreateLShr(x, 27));
  x = b.CreateMul(x, b.getInt64(kQvMixMultiplier2));
  return b.CreateXor(x, b.CreateLShr(x, 31));
}

llvm::Value* HashStep(llvm::IRBuilder<>& b, llvm::Value* state, llvm::Value* word) {
  return Mix64(b, b.CreateXor(state, b.CreateAdd(word, b.getInt64(kQvHashWordOffset))));
}

}  // namespace

llvm::Value* Generator::EmitRay(const RayEmission& ray) {
  llvm::Value* inv = fn.invocation;
  const std::vector<llvm::Value*> slowArguments{inv, ray.rayClass, ray.origin[0], ray.origin[1], ray.origin[2],
                                                 ray.direction[0], ray.direction[1], ray.direction[2], ray.tmin,
                                                 ray.tmax, ray.target, ray.prefix, Int(ray.shadow ? 1 : 0), Int(ray.flags)};
  std::vector<llvm::Type*> types;
  for (llvm::Value* argument : slowArguments) types.push_back(argument->getType());
  llvm::Function* service = RuntimeFunction("qvrt_emit_ray", i32, types);
  // A class known to be outside 0-7 is refused by the service.
  auto* constantClass = llvm::dyn_cast<llvm::ConstantInt>(ray.rayClass);
  if (constantClass != nullptr && constantClass->getZExtValue() >= 8) return b.CreateCall(service, slowArguments);

  // The runtime's arithmetic exactly: nothing contracts into fused multiply-adds.
  llvm::IRBuilder<>::FastMathFlagGuard exact(b);
  b.setFastMathFlags(llvm::FastMathFlags());
  auto at = [&](llvm::Value* base, size_t offset) { return Offset(base, static_cast<long long>(offset)); };
  auto load = [&](llvm::Type* type, llvm::Value* base, size_t offset, unsigned align, bool invariant = false) {
    llvm::LoadInst* value = b.CreateAlignedLoad(type, at(base, offset), llvm::Align(align));
    if (invariant) MarkInvariant(value);
    return value;
  };
  auto store = [&](llvm::Value* value, llvm::Value* base, size_t offset, unsigned align) {
    b.CreateAlignedStore(value, at(base, offset), llvm::Align(align));
  };

  auto* open = llvm::BasicBlock::Create(context, "emit.open", fn.function);
  auto* check = llvm::BasicBlock::Create(context, "emit.check", fn.function);
  auto* queue = llvm::BasicBlock::Create(context, "emit.queue", fn.function);
  auto* call = llvm::BasicBlock::Create(context, "emit.call", fn.function);
  auto* done = llvm::BasicBlock::Create(context, "emit.done", fn.function);

  // The emitter (null: every emission calls).
  llvm::Value* emitter = load(ptrType, inv, offsetof(QvInvocation, emitter), 8, true);
  BranchSeldom(b.CreateIsNull(emitter), call, open, true);
  // Set for inline queueing (only then are its lists there to read).
  b.SetInsertPoint(open);
  BranchSeldom(b.CreateICmpNE(load(i32, emitter, offsetof(QvEmitter, queueInline), 4), Int(0)), check, call, false);

  // The rules, all read before anything is written.
  b.SetInsertPoint(check);
  llvm::Value* ok = b.getTrue();
  llvm::Value* stopFlag = load(ptrType, emitter, offsetof(QvEmitter, stop), 8, true);
  llvm::LoadInst* stop = b.CreateAlignedLoad(i8, stopFlag, llvm::Align(1));
  stop->setAtomic(llvm::AtomicOrdering::Monotonic);
  ok = b.CreateAnd(ok, b.CreateICmpEQ(stop, b.getInt8(0)));
  if (constantClass == nullptr) ok = b.CreateAnd(ok, b.CreateICmpULT(ray.rayClass, Int(8)));
  // The budget of the class (the index kept inside the array for the load);
  // a frame program's rays share one.
  const bool camera = program.tracing.kind == compiler::ShaderKind::Frame;
  llvm::Value* budgetIndex = camera ? b.getInt64(0) : b.CreateZExt(b.CreateAnd(ray.rayClass, Int(7)), i64);
  llvm::Value* budgetSlot =
      Offset(at(emitter, offsetof(QvEmitter, budget) + offsetof(QvBudget, left)), b.CreateMul(budgetIndex, b.getInt64(4)));
  llvm::Value* left = b.CreateAlignedLoad(i32, budgetSlot, llvm::Align(4));
  ok = b.CreateAnd(ok, b.CreateICmpSGT(left, Int(0)));
  // A usable ray (trace/Emission.h's Admit on its common path): a squared
  // length of the direction far from overflow and underflow, a finite
  // origin (x - x is zero for finite x only), a normal ray's tmax > tmin and
  // a shadow ray's bounds not NaN.
  const std::vector<llvm::Value*>& o = ray.origin;
  const std::vector<llvm::Value*>& d = ray.direction;
  llvm::Value* lengthSquared =
      b.CreateFAdd(b.CreateFAdd(b.CreateFMul(d[0], d[0]), b.CreateFMul(d[1], d[1])), b.CreateFMul(d[2], d[2]));
  ok = b.CreateAnd(ok, b.CreateFCmpOGT(lengthSquared, Float(1e-30f)));
  ok = b.CreateAnd(ok, b.CreateFCmpOLT(lengthSquared, Float(1e30f)));
  llvm::Value* finite =
      b.CreateFAdd(b.CreateFAdd(b.CreateFSub(o[0], o[0]), b.CreateFSub(o[1], o[1])), b.CreateFSub(o[2], o[2]));
  ok = b.CreateAnd(ok, b.CreateFCmpOEQ(finite, Float(0.0f)));
  ok = b.CreateAnd(ok, ray.shadow ? b.CreateFCmpORD(ray.tmin, ray.tmax) : b.CreateFCmpOGT(ray.tmax, ray.tmin));
  // A free record and room in the generation's queue.
  llvm::Value* freeRecords = load(ptrType, emitter, offsetof(QvEmitter, freeRecords), 8, true);
  llvm::Value* freeCount = load(i64, freeRecords, offsetof(QvRayList, count), 8);
  ok = b.CreateAnd(ok, b.CreateICmpNE(freeCount, b.getInt64(0)));
  llvm::Value* queues = load(ptrType, emitter, offsetof(QvEmitter, queues), 8, true);
  llvm::Value* list = at(queues, ray.shadow ? sizeof(QvRayList) : 0);
  llvm::Value* queuedCount = load(i64, list, offsetof(QvRayList, count), 8);
  llvm::Value* queueCapacity = load(i64, list, offsetof(QvRayList, capacity), 8);
  ok = b.CreateAnd(ok, b.CreateICmpULT(queuedCount, queueCapacity));
  BranchSeldom(ok, queue, call, false);

  // Queued here: the budget taken, the record off the free list.
  b.SetInsertPoint(queue);
  b.CreateAlignedStore(b.CreateSub(left, Int(1)), budgetSlot, llvm::Align(4));
  llvm::Value* lastFree = b.CreateSub(freeCount, b.getInt64(1));
  llvm::Value* freeArray = load(ptrType, freeRecords, offsetof(QvRayList, rays), 8);
  llvm::Value* record = b.CreateAlignedLoad(ptrType, Offset(freeArray, b.CreateMul(lastFree, b.getInt64(8))), llvm::Align(8));
  store(lastFree, freeRecords, offsetof(QvRayList, count), 8);
  // The start, then the ray's own fields over it.
  b.CreateMemCpy(record, llvm::Align(8), at(emitter, offsetof(QvEmitter, start)), llvm::Align(8), sizeof(QvRayRecord));
  // The direction as trace/Emission.h's QueuedDirection gives it: as it is
  // when of unit length within the slack, else scaled to unit length. On a
  // branch, so that a unit direction's stores do not wait for the square
  // root and the division.
  llvm::Value* offUnit = b.CreateIntrinsic(llvm::Intrinsic::fabs, {f32}, {b.CreateFSub(lengthSquared, Float(1.0f))});
  llvm::BasicBlock* unit = b.GetInsertBlock();
  auto* scaling = llvm::BasicBlock::Create(context, "emit.scale", fn.function);
  auto* directed = llvm::BasicBlock::Create(context, "emit.direction", fn.function);
  b.CreateCondBr(b.CreateFCmpOLE(offUnit, Float(trace::kUnitLengthSquaredSlack)), directed, scaling);
  b.SetInsertPoint(scaling);
  llvm::Value* scale = b.CreateFDiv(Float(1.0f), b.CreateIntrinsic(llvm::Intrinsic::sqrt, {f32}, {lengthSquared}));
  llvm::Value* scaled[3];
  for (size_t i = 0; i < 3; ++i) scaled[i] = b.CreateFMul(d[i], scale);
  b.CreateBr(directed);
  b.SetInsertPoint(directed);
  llvm::PHINode* direction[3];
  for (size_t i = 0; i < 3; ++i) {
    direction[i] = b.CreatePHI(f32, 2);
    direction[i]->addIncoming(d[i], unit);
    direction[i]->addIncoming(scaled[i], scaling);
  }
  for (size_t i = 0; i < 3; ++i) {
    store(o[i], record, offsetof(QvRayRecord, origin) + 4 * i, 4);
    store(direction[i], record, offsetof(QvRayRecord, direction) + 4 * i, 4);
  }
  store(ray.tmin, record, offsetof(QvRayRecord, tmin), 4);
  store(ray.tmax, record, offsetof(QvRayRecord, tmax), 4);
  store(b.CreateTrunc(ray.rayClass, i8), record, offsetof(QvRayRecord, rayClass), 1);
  store(b.getInt8(ray.shadow ? 1 : 0), record, offsetof(QvRayRecord, shadow), 1);
  // A transmission ray: its kind beside the start's coherence, read from
  // the start (read back from the record, the byte waited for the wide
  // copy's store to reach the cache).
  if ((ray.flags & kQvEmitStopsAtOccluders) && !ray.shadow) {
    llvm::Value* coherent = load(i8, emitter, offsetof(QvEmitter, start) + offsetof(QvRayRecord, coherent), 1);
    store(b.CreateOr(coherent, b.getInt8(kQvRayStopsAtOccluders)), record, offsetof(QvRayRecord, coherent), 1);
  }
  // Targets as qvrt_emit_ray sets them: negative ones are none (0).
  auto nonNegative = [&](llvm::Value* v) { return b.CreateSelect(b.CreateICmpSLT(v, Int(0)), Int(0), v); };
  llvm::Value* missTarget = Int(0);
  llvm::Value* shadowTarget = Int(0);
  if (ray.shadow)
    shadowTarget = nonNegative(ray.target);
  else if (ray.flags & kQvEmitHasMissTarget)
    missTarget = nonNegative(ray.target);
  else
    missTarget = load(i32, emitter, offsetof(QvEmitter, inheritedMissTarget), 4);
  store(missTarget, record, offsetof(QvRayRecord, missTarget), 4);
  store(shadowTarget, record, offsetof(QvRayRecord, shadowTarget), 4);
  store((ray.flags & kQvEmitHasPrefix) ? nonNegative(ray.prefix) : Int(0), record, offsetof(QvRayRecord, prefix), 4);
  // The ray's stream (trace/Random.h): a camera ray's from its sample's
  // state and the emission's number, a child's from the invocation's state
  // now and the emission's number.
  llvm::Value* emission = load(i32, emitter, offsetof(QvEmitter, emissions), 4);
  store(b.CreateAdd(emission, Int(1)), emitter, offsetof(QvEmitter, emissions), 4);
  // The program's own payload: its ray attributes' bytes.
  const uint64_t ownBytes = static_cast<uint64_t>(compiler::PayloadBytes(program));
  // A shadow or transmission ray of an invocation that has emitted before
  // (a light loop's): the record the next emission takes asked for now, to
  // be written. Below the top of the free list lie records given back long
  // ago, whose lines have left the cache, and a loop that emits many rays
  // would wait for them one after the other. (With the list empty now, the
  // record just taken.)
  if (ray.shadow || (ray.flags & kQvEmitStopsAtOccluders)) {
    auto* ask = llvm::BasicBlock::Create(context, "emit.next", fn.function);
    auto* asked = llvm::BasicBlock::Create(context, "emit.fields", fn.function);
    b.CreateCondBr(b.CreateICmpNE(emission, Int(0)), ask, asked);
    b.SetInsertPoint(ask);
    llvm::Value* nextFree = b.CreateSub(lastFree, b.CreateZExt(b.CreateICmpNE(lastFree, b.getInt64(0)), i64));
    llvm::Value* next = b.CreateAlignedLoad(ptrType, Offset(freeArray, b.CreateMul(nextFree, b.getInt64(8))), llvm::Align(8));
    const uint64_t recordBytes = sizeof(QvRayRecord) + (ownBytes <= 64 ? ownBytes : 0);
    for (uint64_t line = 0; line < recordBytes; line += 64)
      b.CreateIntrinsic(llvm::Intrinsic::prefetch, {ptrType}, {at(next, line), Int(1), Int(3), Int(1)});
    b.CreateBr(asked);
    b.SetInsertPoint(asked);
  }
  // A child's state is made from these two when it is delivered to code
  // that reads it (trace/Random.h's RayStartState): the two hash steps are
  // left out of every emission whose ray ends at code that draws no numbers
  // and emits nothing (shadow rays to an accumulator, rays to a sky).
  if (camera) {
    llvm::Value* word = b.CreateOr(b.CreateZExt(emission, i64), b.getInt64(uint64_t{kQvCameraRayTag} << 32));
    store(HashStep(b, load(i64, emitter, offsetof(QvEmitter, sampleState), 8), word), record,
          offsetof(QvRayRecord, random), 8);
    store(Int(0), record, offsetof(QvRayRecord, streamEmission), 4);
  } else {
    store(load(i64, emitter, offsetof(QvEmitter, random), 8), record, offsetof(QvRayRecord, random), 8);
    store(b.CreateAdd(emission, Int(1)), record, offsetof(QvRayRecord, streamEmission), 4);
  }
  // The payload as it is now, behind the record. A shadow or transmission
  // ray's (a light loop's, which writes the payload just before each ray),
  // where the frame's payload is the program's own, by 4-byte words: the
  // program has just written it with stores of 4 to 16 bytes, and a word
  // lies inside one of them, so its load takes the bytes from that store,
  // where a wider load over several waits until they reach the cache.
  // (Each word one load: wider ones merged from them would wait again.)
  // Otherwise, and for other rays (whose payload was written earlier, and
  // for which the words cost more instructions than they took waits out),
  // 0 or 8 to 64 bytes as two overlapping copies from either end
  // (trace/Emitter.h's CopyBytes).
  llvm::Value* bytes = b.CreateZExt(load(i32, emitter, offsetof(QvEmitter, payloadBytes), 4), i64);
  llvm::Value* from = load(ptrType, inv, offsetof(QvInvocation, payload), 8, true);
  llvm::Value* to = at(record, sizeof(QvRayRecord));
  auto* copied = llvm::BasicBlock::Create(context, "emit.copied", fn.function);
  llvm::BasicBlock* next = llvm::BasicBlock::Create(context, "emit.copy", fn.function);
  if ((ray.shadow || (ray.flags & kQvEmitStopsAtOccluders)) && ownBytes >= 4 && ownBytes <= 64 && ownBytes % 4 == 0) {
    auto* words = llvm::BasicBlock::Create(context, "emit.copy.words", fn.function);
    auto* other = llvm::BasicBlock::Create(context, "emit.copy.bytes", fn.function);
    b.CreateCondBr(b.CreateICmpEQ(bytes, b.getInt64(ownBytes)), words, other);
    b.SetInsertPoint(words);
    for (uint64_t offset = 0; offset < ownBytes; offset += 4) {
      llvm::LoadInst* word = load(i32, from, offset, 4);
      word->setVolatile(true);
      store(word, to, offset, 4);
    }
    b.CreateBr(copied);
    b.SetInsertPoint(other);
  }
  b.CreateCondBr(b.CreateICmpEQ(bytes, b.getInt64(0)), copied, next);
  for (uint64_t piece : {8, 16, 32}) {
    b.SetInsertPoint(next);
    auto* copy = llvm::BasicBlock::Create(context, "emit.copy.piece", fn.function);
    next = piece < 32 ? llvm::BasicBlock::Create(context, "emit.copy", fn.function) : nullptr;
    if (next != nullptr)
      b.CreateCondBr(b.CreateICmpULE(bytes, b.getInt64(2 * piece)), copy, next);
    else
      b.CreateBr(copy);
    b.SetInsertPoint(copy);
    llvm::Value* tail = b.CreateSub(bytes, b.getInt64(piece));
    b.CreateMemCpy(to, llvm::Align(1), from, llvm::Align(1), piece);
    b.CreateMemCpy(Offset(to, tail), llvm::Align(1), Offset(from, tail), llvm::Align(1), piece);
    b.CreateBr(copied);
  }
  // Queued at the end of its generation; the arena's and the worker's counts.
  b.SetInsertPoint(copied);
  llvm::Value* queueArray = load(ptrType, list, offsetof(QvRayList, rays), 8);
  b.CreateAlignedStore(record, Offset(queueArray, b.CreateMul(queuedCount, b.getInt64(8))), llvm::Align(8));
  store(b.CreateAdd(queuedCount, b.getInt64(1)), list, offsetof(QvRayList, count), 8);
  for (size_t counter : {offsetof(QvEmitter, queued), offsetof(QvEmitter, emitted)}) {
    llvm::Value* count = load(ptrType, emitter, counter, 8, true);
    store(b.CreateAdd(load(i64, count, 0, 8), b.getInt64(1)), count, 0, 8);
  }
  llvm::BasicBlock* queuedEnd = b.GetInsertBlock();
  b.CreateBr(done);

  b.SetInsertPoint(call);
  llvm::Value* called = b.CreateCall(service, slowArguments);
  b.CreateBr(done);

  b.SetInsertPoint(done);
  llvm::PHINode* result = b.CreatePHI(i32, 2);
  result->addIncoming(Int(1), queuedEnd);
  result->addIncoming(called, call);
  return result;
}

void Generator::BeginSample(llvm::Value* x, llvm::Value* y, llvm::Value* weight) {
  llvm::Value* inv = fn.invocation;
  llvm::Function* service = RuntimeFunction("qvrt_begin_sample", b.getVoidTy(), {ptrType, f32, f32, f32});
  llvm::IRBuilder<>::FastMathFlagGuard exact(b);  // the finiteness test must not fold away
  b.setFastMathFlags(llvm::FastMathFlags());
  auto at = [&](llvm::Value* base, size_t offset) { return Offset(base, static_cast<long long>(offset)); };
  auto load = [&](llvm::Type* type, llvm::Value* base, size_t offset, unsigned align) {
    return b.CreateAlignedLoad(type, at(base, offset), llvm::Align(align));
  };
  auto store = [&](llvm::Value* value, llvm::Value* base, size_t offset, unsigned align) {
    b.CreateAlignedStore(value, at(base, offset), llvm::Align(align));
  };
  auto* open = llvm::BasicBlock::Create(context, "sample.open", fn.function);
  auto* check = llvm::BasicBlock::Create(context, "sample.check", fn.function);
  auto* begin = llvm::BasicBlock::Create(context, "sample.begin", fn.function);
  auto* call = llvm::BasicBlock::Create(context, "sample.call", fn.function);
  auto* done = llvm::BasicBlock::Create(context, "sample.done", fn.function);

  // The emitter and the worker's samples it points at (null: the service).
  llvm::LoadInst* emitter = load(ptrType, inv, offsetof(QvInvocation, emitter), 8);
  MarkInvariant(emitter);
  BranchSeldom(b.CreateIsNull(emitter), call, open, true);
  b.SetInsertPoint(open);
  llvm::Value* samples = load(ptrType, emitter, offsetof(QvEmitter, samples), 8);
  BranchSeldom(b.CreateIsNull(samples), call, check, true);
  // Room for its mark and a finite weight (w - w is zero for finite w only);
  // the service drops a weight that is not.
  b.SetInsertPoint(check);
  llvm::Value* count = load(i32, samples, offsetof(QvSamples, count), 4);
  llvm::Value* ok = b.CreateICmpULT(count, Int(kQvMaxSamples));
  ok = b.CreateAnd(ok, b.CreateFCmpOEQ(b.CreateFSub(weight, weight), Float(0.0f)));
  BranchSeldom(ok, begin, call, false);

  // Begun here: the count, weight and mark, the sample in the built-ins and
  // in the start every camera ray copies, its rays' stream and queueing.
  b.SetInsertPoint(begin);
  store(b.CreateAdd(count, Int(1)), samples, offsetof(QvSamples, count), 4);
  store(weight, samples, offsetof(QvSamples, weight), 4);
  llvm::Value* marks = load(ptrType, samples, offsetof(QvSamples, marks), 8);
  llvm::Value* mark = Offset(marks, b.CreateMul(b.CreateZExt(count, i64), b.getInt64(sizeof(QvSampleMark))));
  store(x, mark, offsetof(QvSampleMark, x), 4);
  store(y, mark, offsetof(QvSampleMark, y), 4);
  store(weight, mark, offsetof(QvSampleMark, weight), 4);
  llvm::Value* builtins = load(ptrType, inv, offsetof(QvInvocation, builtins), 8);
  store(count, builtins, offsetof(QvBuiltins, sampleIndex), 4);
  store(x, builtins, offsetof(QvBuiltins, samplePosition), 4);
  store(y, builtins, offsetof(QvBuiltins, samplePosition) + 4, 4);
  const size_t start = offsetof(QvEmitter, start);
  store(count, emitter, start + offsetof(QvRayRecord, sampleIndex), 4);
  store(weight, emitter, start + offsetof(QvRayRecord, sampleWeight), 4);
  store(x, emitter, start + offsetof(QvRayRecord, filmPosition), 4);
  store(y, emitter, start + offsetof(QvRayRecord, filmPosition) + 4, 4);
  // trace/Random.h's CameraSampleState: the pixel's state, one step with
  // the frame and the sample's index.
  llvm::Value* frame = b.CreateZExt(load(i32, emitter, offsetof(QvEmitter, frameNumber), 4), i64);
  llvm::Value* word = b.CreateOr(frame, b.CreateShl(b.CreateZExt(count, i64), 32));
  store(HashStep(b, load(i64, emitter, offsetof(QvEmitter, pixelState), 8), word), emitter,
        offsetof(QvEmitter, sampleState), 8);
  store(load(i32, emitter, offsetof(QvEmitter, sampleQueueInline), 4), emitter, offsetof(QvEmitter, queueInline), 4);
  b.CreateBr(done);

  b.SetInsertPoint(call);
  b.CreateCall(service, {inv, x, y, weight});
  b.CreateBr(done);
  b.SetInsertPoint(done);
}

llvm::Value* Generator::OffsetRayOrigin(llvm::Value* p, llvm::Value* n) {
  // The three coordinates side by side, each lane the runtime's operations
  // on its coordinate: one vector instruction where the scalar code took
  // three, and the coordinates stay in one register.
  llvm::IRBuilder<>::FastMathFlagGuard exact(b);
  b.setFastMathFlags(llvm::FastMathFlags());
  auto* vectorType = llvm::cast<llvm::FixedVectorType>(p->getType());
  auto* words = llvm::FixedVectorType::get(i32, vectorType->getNumElements());
  auto splat = [&](float value) { return llvm::ConstantFP::get(vectorType, value); };
  // Near the origin a fixed step along n.
  llvm::Value* near = b.CreateFCmpOLT(b.CreateUnaryIntrinsic(llvm::Intrinsic::fabs, p), splat(1.0f / 32.0f));
  llvm::Value* stepped = b.CreateFAdd(p, b.CreateFMul(splat(1.0f / 65536.0f), n));
  // Elsewhere AddUlps(p, 256 n): the units clamped to +-65536 (NaN: none),
  // truncated, added to p's bits away from zero for positive units,
  // saturating (the units, at most 65536, never overflow their negation).
  llvm::Value* scaled = b.CreateFMul(splat(256.0f), n);
  llvm::Value* clamped = b.CreateSelect(b.CreateFCmpOLT(scaled, splat(-65536.0f)), splat(-65536.0f),
                                        b.CreateSelect(b.CreateFCmpOLT(splat(65536.0f), scaled), splat(65536.0f), scaled));
  clamped = b.CreateSelect(b.CreateFCmpUNO(scaled, scaled), splat(0.0f), clamped);
  llvm::Value* ulps = b.CreateFPToSI(clamped, words);
  llvm::Value* bits = b.CreateBitCast(p, words);
  llvm::Value* moved = b.CreateIntrinsic(llvm::Intrinsic::sadd_sat, {words},
                                         {bits, b.CreateSelect(b.CreateFCmpOLT(p, splat(0.0f)), b.CreateNeg(ulps), ulps)});
  return b.CreateSelect(near, stepped, b.CreateBitCast(moved, vectorType));
}

llvm::Function* Generator::VaryingInterpolation(uint32_t slot) {
  const uint32_t bit = std::min<uint32_t>(slot, 63);
  if (llvm::Function* made = interpolations[bit]) return made;
  auto* function = llvm::Function::Create(llvm::FunctionType::get(b.getVoidTy(), {ptrType}, false),
                                          llvm::Function::InternalLinkage, "qv.varyings." + std::to_string(bit), module);
  function->addFnAttr(llvm::Attribute::NoUnwind);
  interpolations[bit] = function;

  // The runtime's arithmetic exactly: nothing contracts into fused multiply-adds.
  llvm::IRBuilder<> e(context);
  llvm::Value* inv = function->getArg(0);
  auto at = [&](llvm::Value* base, uint64_t offset) { return offset == 0 ? base : e.CreateConstGEP1_64(i8, base, offset); };
  // Nothing the invocation reads here changes while it runs.
  auto load = [&](llvm::Type* type, llvm::Value* base, uint64_t offset, unsigned align) {
    llvm::LoadInst* value = e.CreateAlignedLoad(type, at(base, offset), llvm::Align(align));
    MarkInvariant(value);
    return value;
  };
  auto block = [&](const char* name) { return llvm::BasicBlock::Create(context, name, function); };
  e.SetInsertPoint(block("entry"));
  llvm::Value* varyings = load(ptrType, inv, offsetof(QvInvocation, varyings), 8);
  llvm::Value* corners = load(ptrType, inv, offsetof(QvInvocation, corners), 8);
  auto* none = block("corners.none");
  auto* have = block("corners.have");
  auto* done = block("done");
  e.CreateCondBr(e.CreateIsNull(corners), none, have);

  // The slots of the bit that the runtime writes: read by the program, inside the layout.
  const trace::VaryingLayout layout = trace::VaryingLayout::Of(program);
  std::vector<const trace::VaryingSlot*> slots;
  for (size_t i = 0; i < layout.slots.size(); ++i) {
    const trace::VaryingSlot& s = layout.slots[i];
    if (QvVaryingBit(static_cast<uint32_t>(i)) == QvVaryingBit(bit) && s.read && s.floats > 0 &&
        uint64_t{s.offset} + uint64_t{s.floats} * 4 <= layout.bytes)
      slots.push_back(&s);
  }
  auto zero = [&](const trace::VaryingSlot& s, uint32_t from) {
    if (s.floats > from) e.CreateMemSet(at(varyings, s.offset + 4 * from), e.getInt8(0), 4 * (s.floats - from), llvm::MaybeAlign(4));
  };

  // No corners: every slot reads zero.
  e.SetInsertPoint(none);
  for (const trace::VaryingSlot* s : slots) zero(*s, 0);
  e.CreateBr(done);

  e.SetInsertPoint(have);
  llvm::Value* recordBytes = e.CreateZExt(load(i32, corners, offsetof(QvCorners, recordBytes), 4), i64);
  llvm::Value* u = load(f32, corners, offsetof(QvCorners, u), 4);
  llvm::Value* v = load(f32, corners, offsetof(QvCorners, v), 4);
  llvm::Value* record[3];
  for (int k = 0; k < 3; ++k) record[k] = load(ptrType, corners, offsetof(QvCorners, record) + k * sizeof(void*), 8);
  llvm::Value* weights[3] = {e.CreateFSub(e.CreateFSub(Float(1.0f), u), v), u, v};
  for (const trace::VaryingSlot* s : slots) {
    const uint32_t floats = std::min<uint32_t>(s->floats, 16);
    auto* interpolate = block("slot.interpolate");
    auto* lacking = block("slot.lacking");
    auto* next = block("slot.next");
    // What the records lack (all of it without records) reads zero.
    e.CreateCondBr(e.CreateICmpULE(e.getInt64(uint64_t{s->offset} + uint64_t{floats} * 4), recordBytes), interpolate,
                   lacking);
    e.SetInsertPoint(lacking);
    zero(*s, 0);
    e.CreateBr(next);

    e.SetInsertPoint(interpolate);
    const bool transforms = s->transform != trace::VaryingTransform::None && floats >= 3;
    llvm::Value* matrix = nullptr;
    if (transforms) {
      const bool normal = s->transform == trace::VaryingTransform::Normal;
      matrix = load(ptrType, corners, normal ? offsetof(QvCorners, normalMatrix) : offsetof(QvCorners, toWorld), 8);
    }
    if (floats >= 2 && floats <= 4) {
      // A vector slot on vector registers, a lane a float: each lane runs
      // the scalar form's operations in its order (no fused multiply-adds),
      // so the bits are the same for a third of the instructions.
      auto* type = llvm::FixedVectorType::get(f32, floats);
      auto* triple = llvm::FixedVectorType::get(f32, 3);
      llvm::Value* sum = llvm::ConstantFP::get(type, 0.0);
      for (int k = 0; k < 3; ++k) {
        llvm::Value* x = load(type, record[k], s->offset, 1);
        sum = e.CreateFAdd(sum, e.CreateFMul(e.CreateVectorSplat(floats, weights[k]), x));
      }
      llvm::Value* whole = sum;
      if (transforms) {
        // M3 x (or the normal matrix's) as the columns times x's coordinates,
        // summed in column order; a point adds the translation times w.
        llvm::Value* r = nullptr;
        for (uint32_t c = 0; c < 3; ++c) {
          llvm::Value* term = e.CreateFMul(load(triple, matrix, 4 * 3 * c, 4),
                                           e.CreateVectorSplat(3, e.CreateExtractElement(sum, uint64_t{c})));
          r = r == nullptr ? term : e.CreateFAdd(r, term);
        }
        if (s->transform == trace::VaryingTransform::Point) {
          llvm::Value* w = floats > 3 ? e.CreateExtractElement(sum, uint64_t{3}) : Float(0.0f);
          r = e.CreateFAdd(r, e.CreateFMul(load(triple, matrix, 4 * 9, 4), e.CreateVectorSplat(3, w)));
        }
        if (floats == 3)
          whole = r;
        else
          whole = e.CreateShuffleVector(e.CreateShuffleVector(r, llvm::ArrayRef<int>{0, 1, 2, -1}), sum,
                                        llvm::ArrayRef<int>{0, 1, 2, 7});
      }
      // One store of the type its whole reads load, so such a read, which
      // follows at once, takes its bytes from one store: a load that spans
      // several smaller stores waits until they reach the cache.
      e.CreateAlignedStore(whole, at(varyings, s->offset), llvm::Align(4));
    } else {
      std::vector<llvm::Value*> value;
      for (uint32_t i = 0; i < floats; ++i) {
        llvm::Value* sum = Float(0.0f);
        for (int k = 0; k < 3; ++k) {
          llvm::Value* x = load(f32, record[k], s->offset + 4 * i, 1);
          sum = e.CreateFAdd(sum, e.CreateFMul(weights[k], x));
        }
        value.push_back(sum);
      }
      std::vector<llvm::Value*> out = value;
      if (transforms) {
        // M3 x (or the normal matrix's), column by column; a point adds the translation times w.
        for (uint32_t i = 0; i < 3; ++i) {
          llvm::Value* r = nullptr;
          for (uint32_t c = 0; c < 3; ++c) {
            llvm::Value* term = e.CreateFMul(load(f32, matrix, 4 * (3 * c + i), 4), value[c]);
            r = r == nullptr ? term : e.CreateFAdd(r, term);
          }
          if (s->transform == trace::VaryingTransform::Point)
            r = e.CreateFAdd(r, e.CreateFMul(load(f32, matrix, 4 * (9 + i), 4), floats > 3 ? value[3] : Float(0.0f)));
          out[i] = r;
        }
      }
      for (uint32_t i = 0; i < floats; ++i) e.CreateAlignedStore(out[i], at(varyings, s->offset + 4 * i), llvm::Align(4));
    }
    e.CreateBr(next);
    e.SetInsertPoint(next);
    zero(*s, floats);  // past the 16 floats a slot interpolates
  }
  e.CreateBr(done);

  // Written: the bit is no longer pending.
  e.SetInsertPoint(done);
  llvm::Value* pendingAt = at(inv, offsetof(QvInvocation, varyingsPending));
  llvm::Value* pending = e.CreateAlignedLoad(i64, pendingAt, llvm::Align(8));
  e.CreateAlignedStore(e.CreateAnd(pending, e.getInt64(~QvVaryingBit(bit))), pendingAt, llvm::Align(8));
  e.CreateRetVoid();
  return function;
}

}  // namespace quarvel::jit::detail
