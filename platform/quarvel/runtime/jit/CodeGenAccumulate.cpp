// accumulate in generated code.
//
// A ray program's accumulation whose value is finite, of a begun sample, to
// a point that adds each value at its sample's pixel and whose film the
// tile has made is added here: value times the sample's weight added to the
// pixel's channels, the operations of the service's common path
// (trace/FrameServices.cpp, TileFilm::AddAtTouchedPixel) in the same order.
// Every other accumulation, and every one of a frame program (whose
// invocation records that it contributed), calls qvrt_accumulate or
// qvrt_accumulate_rgb, which apply the same rules to the same state. The
// sky's deliveries, most of a path tracer's, then make no call at all.
#include "jit/Abi.h"
#include "jit/Generator.h"

#include <cstddef>

namespace quarvel::jit::detail {

void Generator::Accumulate(llvm::Value* point, const std::vector<llvm::Value*>& value) {
  llvm::Value* inv = fn.invocation;
  const bool rgba = value.size() > 3;
  std::vector<llvm::Value*> arguments{inv, point, value[0], value[1], value[2]};
  if (rgba) arguments.insert(arguments.end(), {value[3], Int(4)});
  std::vector<llvm::Type*> types;
  for (llvm::Value* argument : arguments) types.push_back(argument->getType());
  llvm::Function* service =
      RuntimeFunction(rgba ? "qvrt_accumulate" : "qvrt_accumulate_rgb", b.getVoidTy(), types);
  if (program.tracing.kind == compiler::ShaderKind::Frame) {
    b.CreateCall(service, arguments);
    return;
  }

  // The service's arithmetic exactly: nothing contracts into fused multiply-adds.
  llvm::IRBuilder<>::FastMathFlagGuard exact(b);
  b.setFastMathFlags(llvm::FastMathFlags());
  auto at = [&](llvm::Value* base, size_t offset) { return Offset(base, static_cast<long long>(offset)); };
  auto load = [&](llvm::Type* type, llvm::Value* base, size_t offset, unsigned align) {
    return b.CreateAlignedLoad(type, at(base, offset), llvm::Align(align));
  };
  auto* open = llvm::BasicBlock::Create(context, "accumulate.open", fn.function);
  auto* check = llvm::BasicBlock::Create(context, "accumulate.check", fn.function);
  auto* add = llvm::BasicBlock::Create(context, "accumulate.add", fn.function);
  auto* call = llvm::BasicBlock::Create(context, "accumulate.call", fn.function);
  auto* done = llvm::BasicBlock::Create(context, "accumulate.done", fn.function);

  // The worker's part (null: the service) and its tile film (null: none yet).
  llvm::LoadInst* accumulation = load(ptrType, inv, offsetof(QvInvocation, accumulation), 8);
  MarkInvariant(accumulation);
  b.CreateCondBr(b.CreateIsNull(accumulation), call, open);
  b.SetInsertPoint(open);
  llvm::Value* tile = load(ptrType, accumulation, offsetof(QvAccumulation, tileAdds), 8);
  b.CreateCondBr(b.CreateIsNull(tile), call, check);

  // A point inside the table whose film adds at the pixel, a finite value
  // (x - x is zero for finite x only), a begun sample.
  b.SetInsertPoint(check);
  llvm::Value* inside = b.CreateICmpULT(point, Int(kQvAttachmentPoints));
  llvm::Value* index = b.CreateZExt(b.CreateSelect(inside, point, Int(0)), i64);
  llvm::Value* values = b.CreateAlignedLoad(
      ptrType, Offset(at(tile, offsetof(QvTileAdds, values)), b.CreateMul(index, b.getInt64(sizeof(float*)))),
      llvm::Align(8));
  llvm::Value* sum = nullptr;
  for (llvm::Value* channel : value) {
    llvm::Value* zero = b.CreateFSub(channel, channel);
    sum = sum == nullptr ? zero : b.CreateFAdd(sum, zero);
  }
  llvm::Value* count = load(i32, accumulation, offsetof(QvAccumulation, samples) + offsetof(QvSamples, count), 4);
  llvm::Value* ok = b.CreateAnd(inside, b.CreateIsNotNull(values));
  ok = b.CreateAnd(ok, b.CreateFCmpOEQ(sum, Float(0.0f)));
  ok = b.CreateAnd(ok, b.CreateICmpNE(count, Int(0)));
  b.CreateCondBr(ok, add, call);

  // The pixel's channels plus value times the sample's weight.
  b.SetInsertPoint(add);
  llvm::Value* weight = load(f32, accumulation, offsetof(QvAccumulation, samples) + offsetof(QvSamples, weight), 4);
  llvm::Value* x = b.CreateSub(load(i32, accumulation, offsetof(QvAccumulation, pixelX), 4),
                               load(i32, tile, offsetof(QvTileAdds, left), 4));
  llvm::Value* y = b.CreateSub(load(i32, accumulation, offsetof(QvAccumulation, pixelY), 4),
                               load(i32, tile, offsetof(QvTileAdds, top), 4));
  llvm::Value* pixel = b.CreateAdd(b.CreateMul(b.CreateSExt(y, i64), load(i64, tile, offsetof(QvTileAdds, side), 8)),
                                   b.CreateSExt(x, i64));
  llvm::Value* channels = Offset(values, b.CreateMul(pixel, b.getInt64(4 * sizeof(float))));
  for (size_t c = 0; c < value.size(); ++c) {
    llvm::Value* stored = load(f32, channels, 4 * c, 4);
    b.CreateAlignedStore(b.CreateFAdd(stored, b.CreateFMul(value[c], weight)), at(channels, 4 * c), llvm::Align(4));
  }
  b.CreateBr(done);

  b.SetInsertPoint(call);
  b.CreateCall(service, arguments);
  b.CreateBr(done);
  b.SetInsertPoint(done);
}

}  // namespace quarvel::jit::detail
