// Code generation: types, storage, places of variables, functions and
// statements, loops with their budget, and the entry points.
#include "jit/CodeGen.h"

#include "jit/Abi.h"
#include "jit/Generator.h"

#include "compiler/LinkerWalk.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/Analysis/ValueTracking.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace quarvel::jit {
namespace detail {

using compiler::Stmt;
using compiler::Symbol;

// The generator keeps references to the linked program, the context and the module, so all three
// must outlive it. The block layouts and the vertex record are worked out once here, because
// VariablePlace and BlockMember take byte offsets from them while code is generated.
Generator::Generator(const compiler::LinkedProgram& linked, llvm::LLVMContext& llvmContext, llvm::Module& llvmModule)
    : program(linked), context(llvmContext), module(llvmModule), b(llvmContext) {
  ptrType = llvm::PointerType::get(context, 0);
  i8 = b.getInt8Ty();
  i32 = b.getInt32Ty();
  i64 = b.getInt64Ty();
  f32 = b.getFloatTy();
  // Float arithmetic may contract into fused multiply-adds; nothing else is relaxed.
  llvm::FastMathFlags flags;
  flags.setAllowContract(true);
  b.setFastMathFlags(flags);
  blocks = BlockLayouts(program);
  vertexRecord = VertexRecord(program);
}

// Each stage is generated on its own, with its own functions and global slots. The vertex stage
// passes no setup name, which makes GenerateStage skip that entry. The mark is added last because
// drawsNumbers has its final value only once both stages have been generated; its presence in the
// module is the signal.
void Generator::Run() {
  if (program.vertex.present) GenerateStage(program.vertex, true, kVertexEntryName, nullptr);
  GenerateStage(program.tracing, false, kMainEntryName, kSetupEntryName);
  if (drawsNumbers)
    new llvm::GlobalVariable(module, b.getInt8Ty(), true, llvm::GlobalValue::ExternalLinkage, b.getInt8(1), kQvDrawsNumbersMark);
}

// ---- types and constants ----

llvm::Type* Generator::ScalarType(BaseType base) {
  // This is the register form of one component, which differs from storage for Bool: an i1 here, a
  // 32-bit word in memory. LoadScalar and StoreScalar convert between the two. Samplers are 64-bit
  // values in both forms.
  switch (base) {
    case BaseType::Bool: return b.getInt1Ty();
    case BaseType::Int:
    case BaseType::Primitive: return i32;
    case BaseType::Float:
    case BaseType::Matrix: return f32;
    case BaseType::Sampler2D:
    case BaseType::Sampler3D:
    case BaseType::SamplerCube: return i64;
    default: throw GenerationError("a value of type void or struct has no scalar type");
  }
}

llvm::Type* Generator::RegisterType(const Type& type) {
  // A struct or array has no register form: its value is a pointer to storage, so whoever hands
  // one on must decide whether a copy is needed. A matrix is an array of column vectors, so size 3
  // gives [3 x <3 x float>], and size 1 stays a bare scalar rather than a one-element vector.
  if (IsAggregate(type)) return ptrType;
  if (type.IsVoid()) return b.getVoidTy();
  if (type.IsMatrix())
    return llvm::ArrayType::get(llvm::FixedVectorType::get(f32, static_cast<unsigned>(type.size)), static_cast<uint64_t>(type.size));
  llvm::Type* scalar = ScalarType(type.base);
  return type.size == 1 ? scalar : llvm::FixedVectorType::get(scalar, static_cast<unsigned>(type.size));
}

llvm::Value* Generator::Float(float value) { return llvm::ConstantFP::get(f32, static_cast<double>(value)); }

// For an aggregate this gives a null pointer, not zeroed storage, so GenerateFunction clears an
// aggregate result with a memset instead of calling this.
llvm::Value* Generator::ZeroRegister(const Type& type) { return llvm::Constant::getNullValue(RegisterType(type)); }

llvm::Value* Generator::Splat(llvm::Value* scalar, const Type& type) {
  // Every component of a matrix gets the scalar, those off the diagonal included; this does not
  // build a diagonal matrix.
  if (type.IsMatrix()) {
    llvm::Value* column = b.CreateVectorSplat(static_cast<unsigned>(type.size), scalar);
    llvm::Value* out = llvm::UndefValue::get(RegisterType(type));
    for (int c = 0; c < type.size; ++c) out = b.CreateInsertValue(out, column, {static_cast<unsigned>(c)});
    return out;
  }
  if (type.size == 1) return scalar;
  return b.CreateVectorSplat(static_cast<unsigned>(type.size), scalar);
}

llvm::GlobalVariable* Generator::ConstantImage(llvm::Constant* data, const std::string& name) {
  // Asking for a name already in the module returns the existing global, whose initialiser is then
  // replaced. A name must therefore stand for one image only.
  auto* global = llvm::cast<llvm::GlobalVariable>(module.getOrInsertGlobal(name, data->getType()));
  global->setInitializer(data);
  global->setConstant(true);
  global->setLinkage(llvm::GlobalValue::PrivateLinkage);
  global->setAlignment(llvm::Align(8));
  return global;
}

llvm::Value* Generator::Constant(const compiler::ConstantValue& value) {
  const Type& type = value.type;
  // An aggregate constant is written out in its storage layout and becomes a private global, whose
  // address is the value. The name carries the number of globals in the module, which grows with
  // each image added, so the next image gets another name.
  if (IsAggregate(type)) {
    std::vector<uint8_t> bytes(static_cast<size_t>(compiler::SizeInBytes(type)), 0);
    WriteConstant(value, bytes.data());
    return ConstantImage(llvm::ConstantDataArray::get(context, llvm::ArrayRef<uint8_t>(bytes)),
                         "const." + std::to_string(module.global_size()));
  }
  std::vector<llvm::Value*> components;
  const BaseType base = type.ComponentBase();
  for (int i = 0; i < type.Components(); ++i) {
    // A value list shorter than the type is filled up with default scalars instead of being read
    // past its end.
    const compiler::Scalar s = static_cast<size_t>(i) < value.values.size() ? value.values[static_cast<size_t>(i)] : compiler::Scalar{};
    switch (base) {
      case BaseType::Bool: components.push_back(b.getInt1(s.b)); break;
      case BaseType::Int: components.push_back(Int(s.i)); break;
      case BaseType::Float: components.push_back(Float(s.f)); break;
      // A primitive constant is emitted as 0 and a sampler constant as a 64-bit 0, whatever the
      // value list holds.
      case BaseType::Primitive: components.push_back(Int(0)); break;
      default: components.push_back(b.getInt64(0)); break;
    }
  }
  return FromComponents(type, components).v;
}

// ---- memory ----

llvm::Value* Generator::Offset(llvm::Value* ptr, llvm::Value* bytes) { return b.CreateGEP(i8, ptr, bytes); }
// Both overloads use a plain GEP, not an inbounds one. The address of a block member is formed
// before anything has tested that it lies in the buffer, and an inbounds GEP that left its object
// would give poison even if nothing were read through it.
llvm::Value* Generator::Offset(llvm::Value* ptr, long long bytes) {
  return bytes == 0 ? ptr : b.CreateConstGEP1_64(i8, ptr, static_cast<uint64_t>(bytes));
}

// The slot is allocated in the function's entry block, not at the current point, so a declaration
// inside a loop does not grow the stack on each pass. The same slot is reused instead and keeps
// its old contents, so the caller has to fill or clear it. It is at least 4 bytes, even for an
// empty type.
llvm::Value* Generator::Temporary(const Type& type, const char* name) {
  const uint64_t size = static_cast<uint64_t>(std::max<long long>(compiler::SizeInBytes(type), 4));
  llvm::AllocaInst* slot = fn.allocas->CreateAlloca(llvm::ArrayType::get(i8, size), nullptr, name);
  slot->setAlignment(llvm::Align(4));
  return slot;
}

llvm::Value* Generator::LoadScalar(llvm::Value* ptr, BaseType base, bool invariant) {
  llvm::Type* type = i32;
  if (base == BaseType::Float || base == BaseType::Matrix) type = f32;
  if (base == BaseType::Sampler2D || base == BaseType::Sampler3D || base == BaseType::SamplerCube) type = i64;
  // Storage guarantees only 4-byte alignment, so 64-bit sampler values are loaded with that
  // alignment too.
  llvm::LoadInst* load = b.CreateAlignedLoad(type, ptr, llvm::Align(4));
  if (invariant) MarkInvariant(load);
  // Any nonzero word counts as true, not only 1.
  if (base == BaseType::Bool) return b.CreateICmpNE(load, Int(0));
  return load;
}

// The metadata promises LLVM that the memory holds the same value wherever it can be read, so
// loads may be merged or moved across calls and stores. Mark only memory that nothing writes
// during the call: a write to it would make the program's behaviour undefined.
void Generator::MarkInvariant(llvm::LoadInst* load) {
  load->setMetadata(llvm::LLVMContext::MD_invariant_load, llvm::MDNode::get(context, {}));
}

void Generator::BranchSeldom(llvm::Value* condition, llvm::BasicBlock* ifTrue, llvm::BasicBlock* ifFalse,
                             bool trueIsSeldom) {
  llvm::MDBuilder weights(context);
  b.CreateCondBr(condition, ifTrue, ifFalse,
                 trueIsSeldom ? weights.createUnlikelyBranchWeights() : weights.createLikelyBranchWeights());
}

void Generator::StoreScalar(llvm::Value* ptr, llvm::Value* value, BaseType base) {
  // An i1 is widened to a word of 0 or 1, so booleans take 4 bytes each in storage like the other
  // 32-bit components.
  if (base == BaseType::Bool) value = b.CreateZExt(value, i32);
  b.CreateAlignedStore(value, ptr, llvm::Align(4));
}

void Generator::Copy(llvm::Value* to, llvm::Value* from, const Type& type) {
  // A memmove, unlike a memcpy, allows source and target to overlap.
  b.CreateMemMove(to, llvm::MaybeAlign(4), from, llvm::MaybeAlign(4), static_cast<uint64_t>(compiler::SizeInBytes(type)));
}

namespace {
// Bytes between components of a value in storage.
long long ComponentBytes(const Type& type) { return type.IsSampler() ? 8 : 4; }
}  // namespace

Value Generator::Load(const Place& place) {
  const Type& type = place.type;
  // An aggregate is loaded as a copy in a fresh temporary, so later writes to the variable do not
  // change a value already taken from it.
  if (IsAggregate(type)) {
    llvm::Value* copy = Temporary(type, "copy");
    if (place.blockData == nullptr) {
      Copy(copy, place.ptr, type);
    } else {
      llvm::Function* f = fn.function;
      auto* read = llvm::BasicBlock::Create(context, "block.read", f);
      auto* zero = llvm::BasicBlock::Create(context, "block.zero", f);
      auto* done = llvm::BasicBlock::Create(context, "block.done", f);
      // An aggregate in a block is copied whole or is zero as a whole. The test must be a branch,
      // since the copy itself would touch memory outside the buffer. When OpenElement has already
      // set inside for an element, that answer also covers the members within the element, so it
      // is used again instead of being recomputed.
      b.CreateCondBr(place.inside != nullptr ? place.inside : InsideBlock(place), read, zero);
      b.SetInsertPoint(read);
      Copy(copy, place.ptr, type);
      b.CreateBr(done);
      b.SetInsertPoint(zero);
      b.CreateMemSet(copy, b.getInt8(0), static_cast<uint64_t>(compiler::SizeInBytes(type)), llvm::MaybeAlign(4));
      b.CreateBr(done);
      b.SetInsertPoint(done);
    }
    return {copy, type};
  }
  llvm::Value* ptr = place.ptr;
  if (place.blockData != nullptr) {
    // Reads outside the buffer read a zero image instead.
    static const char* kZeroName = "qv.zero";
    // The second argument makes the lookup find globals of private linkage, which is what
    // ConstantImage gives this one. Without it each read would miss the image and set it up again.
    llvm::GlobalVariable* zero = module.getGlobalVariable(kZeroName, true);
    // The image must be at least as large as the largest value read through it. A 4x4 float matrix
    // needs 64 of the 128 bytes; aggregates do not come here, they took the branch above.
    if (zero == nullptr) zero = ConstantImage(llvm::ConstantAggregateZero::get(llvm::ArrayType::get(i8, 128)), kZeroName);
    // Choosing the address rather than branching keeps the read in one basic block, and the loads
    // that follow are valid whichever address was chosen.
    ptr = b.CreateSelect(place.inside != nullptr ? place.inside : InsideBlock(place), ptr, zero);
  }
  const BaseType base = type.ComponentBase();
  // Nothing writes a uniform or a uniform block while an invocation runs, so
  // reads of one may be merged and moved: a value computed from uniforms
  // alone (a tangent, a divisor) is computed once per invocation however
  // often it is asked for.
  const llvm::Value* area = llvm::getUnderlyingObject(ptr);
  const bool invariant = place.blockData != nullptr || area == fn.uniforms;
  std::vector<llvm::Value*> components;
  if (!place.swizzle.empty()) {
    // Components are loaded one by one in swizzle order: .zx reads byte 8 and then byte 0.
    for (int c : place.swizzle) components.push_back(LoadScalar(Offset(ptr, 4LL * c), base, invariant));
    return FromComponents(type, components);
  }
  // A whole int or float vector is one load: it stays one value through
  // the optimiser (and one register when it is spilled).
  if (WholeVector(type) && place.blockData == nullptr) {
    // A three-component vector of the uniforms is read as four, which the
    // 4 bytes the linker leaves after the last uniform allow (compiler/
    // Linker.cpp): one load instead of two. Not so the globals: main's
    // private copy of them would then be split into overlapping pieces that
    // stay in memory.
    if (type.size == 3 && area == fn.uniforms) {
      llvm::LoadInst* wide = b.CreateAlignedLoad(llvm::FixedVectorType::get(ScalarType(base), 4), ptr, llvm::Align(4));
      if (invariant) MarkInvariant(wide);
      return {b.CreateShuffleVector(wide, {0, 1, 2}), type};
    }
    llvm::LoadInst* load = b.CreateAlignedLoad(RegisterType(type), ptr, llvm::Align(4));
    if (invariant) MarkInvariant(load);
    return {load, type};
  }
  // What is left here are scalars, bool vectors, matrices and samplers, and int or float vectors
  // in a block. They are read component by component; a 3x3 matrix takes nine loads at bytes 0 to
  // 32.
  const long long step = ComponentBytes(type);
  for (int i = 0; i < type.Components(); ++i) components.push_back(LoadScalar(Offset(ptr, i * step), base, invariant));
  return FromComponents(type, components);
}

// True where the register form and the storage have the same layout, so that one load or store can
// move the value. Bool vectors are left out because a register holds one bit per component and
// storage holds a word.
bool Generator::WholeVector(const Type& type) {
  if (type.IsMatrix() || type.size < 2) return false;
  const BaseType base = type.ComponentBase();
  return base == BaseType::Float || base == BaseType::Int;
}

void Generator::Store(const Place& place, const Value& value) {
  const Type& type = place.type;
  if (IsAggregate(type)) {
    Copy(place.ptr, value.v, type);
    return;
  }
  // The comparison of types keeps the single store to values that already have exactly the
  // register form of the place; others are taken apart below.
  if (place.swizzle.empty() && WholeVector(type) && value.v->getType() == RegisterType(type)) {
    b.CreateAlignedStore(value.v, place.ptr, llvm::Align(4));
    return;
  }
  const BaseType base = type.ComponentBase();
  const std::vector<llvm::Value*> components = Components(value);
  if (!place.swizzle.empty()) {
    // Only the named components are written: storing (1, 2) to v.zx puts 1 at byte 8 and 2 at byte
    // 0 and leaves the rest of v alone. The components are already in registers, so v.xy = v.yx
    // swaps correctly.
    for (size_t i = 0; i < place.swizzle.size(); ++i) StoreScalar(Offset(place.ptr, 4LL * place.swizzle[i]), components[i], base);
    return;
  }
  const long long step = ComponentBytes(type);
  for (size_t i = 0; i < components.size(); ++i) StoreScalar(Offset(place.ptr, static_cast<long long>(i) * step), components[i], base);
}

// Gives a computed value an address, so that it can be indexed or have a member taken like a
// variable. Writes through the resulting place reach only the temporary.
Place Generator::Materialise(const Value& value) {
  llvm::Value* slot = Temporary(value.type, "value");
  Place place{slot, value.type};
  Store(place, value);
  return place;
}

Value Generator::CopyOf(const Value& value) {
  // Register values cannot be changed through another name, so only aggregates need a copy. A
  // called function uses the pointer it receives as its own parameter variable and may write to
  // it, which must not reach the caller's variable.
  if (!IsAggregate(value.type)) return value;
  llvm::Value* slot = Temporary(value.type, "arg");
  Copy(slot, value.v, value.type);
  return {slot, value.type};
}

// ---- variables and places ----

llvm::Value* Generator::ClampIndex(llvm::Value* index, llvm::Value* count) {
  // The comparisons are signed, and the low end is clamped first: with a count of 3, index -2
  // becomes 0 and index 7 becomes 2. The count must be at least 1, since a count of 0 would give
  // -1.
  llvm::Value* last = b.CreateSub(count, Int(1));
  llvm::Value* low = b.CreateSelect(b.CreateICmpSLT(index, Int(0)), Int(0), index);
  return b.CreateSelect(b.CreateICmpSGT(low, last), last, low);
}

namespace {

const compiler::VariableLayout* FindLayout(const std::vector<compiler::VariableLayout>& layouts, const std::string& name) {
  for (const compiler::VariableLayout& layout : layouts)
    if (layout.name == name) return &layout;
  return nullptr;
}

// Ties the name of a built-in to its byte offset in QvBuiltins. The type used for the access comes
// from the symbol and not from this table, so each field must be laid out the way storage lays out
// that type.
struct BuiltinSlot {
  const char* name;
  size_t offset;
};

// The table is searched by name while code is generated, so its order does not matter to the
// generated code. A built-in with no row here makes VariablePlace throw; adding one takes a field
// in QvBuiltins and a row.
const BuiltinSlot kBuiltinSlots[] = {
    {"qv_Position", offsetof(QvBuiltins, position)},
    {"qv_VertexID", offsetof(QvBuiltins, vertexId)},
    {"qv_PrimitiveTransformMatrix", offsetof(QvBuiltins, primitiveTransform)},
    {"qv_PrimitiveTransformMatrixInverse", offsetof(QvBuiltins, primitiveTransformInverse)},
    {"qv_PrimitiveTransformMatrixInverseTranspose", offsetof(QvBuiltins, primitiveTransformInverseTranspose)},
    {"qv_OutputRayCount", offsetof(QvBuiltins, outputRayCount)},
    {"qv_FrameNumber", offsetof(QvBuiltins, frameNumber)},
    {"qv_ViewportOrigin", offsetof(QvBuiltins, viewportOrigin)},
    {"qv_ViewportSize", offsetof(QvBuiltins, viewportSize)},
    {"qv_FrameBufferSize", offsetof(QvBuiltins, frameBufferSize)},
    {"qv_MaxRayDepth", offsetof(QvBuiltins, maxRayDepth)},
    {"qv_PixelCoord", offsetof(QvBuiltins, pixelCoord)},
    {"qv_SampleIndex", offsetof(QvBuiltins, sampleIndex)},
    {"qv_SamplePosition", offsetof(QvBuiltins, samplePosition)},
    {"qv_RayOrigin", offsetof(QvBuiltins, rayOrigin)},
    {"qv_RayDirection", offsetof(QvBuiltins, rayDirection)},
    {"qv_RayTMin", offsetof(QvBuiltins, rayTMin)},
    {"qv_RayTMax", offsetof(QvBuiltins, rayTMax)},
    {"qv_RayClass", offsetof(QvBuiltins, rayClass)},
    {"qv_RayDepth", offsetof(QvBuiltins, rayDepth)},
    {"qv_RayIsShadow", offsetof(QvBuiltins, rayIsShadow)},
    {"qv_RayMissTarget", offsetof(QvBuiltins, rayMissTarget)},
    {"qv_RayPrefix", offsetof(QvBuiltins, rayPrefix)},
    {"qv_HitFound", offsetof(QvBuiltins, hitFound)},
    {"qv_HitDistance", offsetof(QvBuiltins, hitDistance)},
    {"qv_HitPosition", offsetof(QvBuiltins, hitPosition)},
    {"qv_GeometricNormal", offsetof(QvBuiltins, geometricNormal)},
    {"qv_FrontFacing", offsetof(QvBuiltins, frontFacing)},
    {"qv_Barycentrics", offsetof(QvBuiltins, barycentrics)},
    {"qv_TriangleIndex", offsetof(QvBuiltins, triangleIndex)},
    {"qv_Primitive", offsetof(QvBuiltins, primitive)},
    {"qv_RayConeWidth", offsetof(QvBuiltins, rayConeWidth)},
    {"qv_RayConeSpread", offsetof(QvBuiltins, rayConeSpread)},
};

}  // namespace

// Turns a name into a base pointer plus a byte offset, with the storage class of the symbol
// choosing the base. A name without a place throws, which ends generation of the whole module.
// Reading a varying in the tracing stage also emits a branch, so the builder may stand in another
// block afterwards.
Place Generator::VariablePlace(const Expr& name) {
  const Symbol* symbol = name.symbol;
  if (symbol == nullptr) throw GenerationError("'" + name.name + "' has no symbol");
  const Type& type = symbol->type;
  switch (symbol->storage) {
    case Symbol::Storage::Local:
    case Symbol::Storage::Parameter:
    case Symbol::Storage::Const: {
      // Locals are keyed by symbol and not by name, so a variable that shadows another has its own
      // slot. An entry exists only once Declare or the parameter loop of GenerateFunction has
      // added it.
      auto found = fn.locals.find(symbol);
      if (found == fn.locals.end()) throw GenerationError("'" + name.name + "' is used outside its function");
      return {found->second, type};
    }
    case Symbol::Storage::Global:
    case Symbol::Storage::MutableUniform: {
      // Slots belong to the current stage, so the same program may place its globals differently
      // in the vertex and tracing stages.
      auto slot = stage->globalSlot.find(symbol);
      if (slot == stage->globalSlot.end()) throw GenerationError("global '" + name.name + "' has no slot");
      return {Offset(fn.globals, stage->globals[slot->second].offset), type};
    }
    case Symbol::Storage::Uniform: {
      const compiler::VariableLayout* layout = FindLayout(program.uniforms, symbol->name);
      if (layout == nullptr) throw GenerationError("uniform '" + name.name + "' has no place");
      return {Offset(fn.uniforms, layout->offset), type};
    }
    case Symbol::Storage::Varying: {
      // The vertex stage uses the layout of the vertex record and the tracing stage that of the
      // program, so one varying may have a different offset in each.
      const std::vector<compiler::VariableLayout>& layouts = vertexStage ? vertexRecord.varyings : program.varyings;
      const compiler::VariableLayout* layout = FindLayout(layouts, symbol->name);
      if (layout == nullptr) throw GenerationError("varying '" + name.name + "' has no place");
      // The position of the varying in the layout list is also its bit number in the pending mask,
      // so the list must not be reordered between the two uses.
      if (!vertexStage) InterpolateWhenPending(static_cast<uint32_t>(layout - layouts.data()));
      return {Offset(fn.varyings, layout->offset), type};
    }
    case Symbol::Storage::Attribute: {
      // The record is kept in a named local because layout points into it and its offset is read
      // below.
      const std::vector<compiler::VariableLayout> attributes = AttributeRecord(program);
      const compiler::VariableLayout* layout = FindLayout(attributes, symbol->name);
      if (layout == nullptr) throw GenerationError("attribute '" + name.name + "' has no place");
      return {Offset(fn.payload, layout->offset), type};
    }
    case Symbol::Storage::RayAttribute: {
      const compiler::VariableLayout* layout = FindLayout(program.rayAttributes, symbol->name);
      if (layout == nullptr) throw GenerationError("ray attribute '" + name.name + "' has no place");
      return {Offset(fn.payload, layout->offset), type};
    }
    case Symbol::Storage::Builtin:
      for (const BuiltinSlot& slot : kBuiltinSlots)
        if (symbol->name == slot.name) return {Offset(fn.builtins, static_cast<long long>(slot.offset)), type};
      throw GenerationError("built-in '" + name.name + "' has no place");
    // GenPlace handles a member of a block before it would ask for the place of the block's name,
    // so only a use of the block as a whole ends here and throws.
    case Symbol::Storage::Block: break;
  }
  throw GenerationError("a uniform block is read only through its members");
}

// A member of a uniform block: the bound buffer's bytes, the last member
// indexable past its declared length, everything outside the buffer zero.
Place Generator::BlockMember(const Expr& field) {
  // The caller has checked that the base is a name whose symbol is a block, so the symbol is used
  // without a null test.
  const Expr& blockName = *field.args[0];
  const int index = BlockIndex(blocks, blockName.symbol->name);
  if (index < 0) throw GenerationError("uniform block '" + blockName.name + "' is not laid out");
  const BlockLayout& layout = blocks[static_cast<size_t>(index)];
  const BlockMemberLayout& member = layout.members.at(static_cast<size_t>(field.member));
  // fn.blocks is an array of QvBlock records, indexed by the block's position in the layouts.
  llvm::Value* record = Offset(fn.blocks, static_cast<long long>(index * sizeof(QvBlock)));
  // The runtime binds the blocks before the call and never changes them during it.
  llvm::LoadInst* data =
      b.CreateAlignedLoad(ptrType, Offset(record, static_cast<long long>(offsetof(QvBlock, data))), llvm::Align(8));
  llvm::LoadInst* bytes =
      b.CreateAlignedLoad(i64, Offset(record, static_cast<long long>(offsetof(QvBlock, bytes))), llvm::Align(8));
  MarkInvariant(data);
  MarkInvariant(bytes);
  // The address is formed even when no buffer is bound and data is null. That is only arithmetic;
  // carrying blockData and blockBytes in the place is what makes Load test the range before it
  // reads.
  Place place{Offset(data, member.offset), member.type};
  place.blockData = data;
  place.blockBytes = bytes;
  // Only an array that is the last member is open-ended. openStart keeps its byte offset within
  // the block, and IndexPlace takes a value of 0 or more as the sign to use OpenElement instead of
  // the declared length.
  if (member.type.IsArray() && static_cast<size_t>(field.member) + 1 == layout.members.size())
    place.openStart = member.offset;
  return place;
}

llvm::Value* Generator::InsideBlock(const Place& place) {
  // The offset is recovered from the two addresses, because indexing may have added an amount
  // known only when the code runs. A value must fit completely: 12 bytes at offset 16 end at 28,
  // so in a buffer of 24 bytes the whole value reads as zero, not just its last part.
  llvm::Value* offset = b.CreateSub(b.CreatePtrToInt(place.ptr, i64), b.CreatePtrToInt(place.blockData, i64));
  // For a swizzle the type describes only the selected components, so the reach is taken from the
  // highest one: .w is a 4-byte float but needs 16 bytes from ptr, and .yx needs 8.
  const long long size = place.swizzle.empty() ? compiler::SizeInBytes(place.type) : 4LL * (1 + *std::max_element(place.swizzle.begin(), place.swizzle.end()));
  llvm::Value* end = b.CreateAdd(offset, b.getInt64(static_cast<uint64_t>(size)));
  llvm::Value* bound = b.CreateICmpNE(place.blockData, llvm::ConstantPointerNull::get(llvm::cast<llvm::PointerType>(ptrType)));
  return b.CreateAnd(bound, b.CreateICmpULE(end, place.blockBytes));
}

// The element of the last member at an index clamped to the whole elements
// the buffer holds, in 64 bits (however many there are, an int index reaches
// them), and whether the buffer is bound and holds one at all (with none,
// every element reads zero). An element that ends inside a bound buffer is
// the one read: only an index past the end (or no buffer) needs the count of
// whole elements, a division, on a branch of its own. The element is a phi of
// the two branches', so a read's choice of the zero image folds into them.
llvm::Value* Generator::OpenElement(const Place& base, llvm::Value* index, long long elementBytes, llvm::Value*& inside) {
  // With a start of 16, elements of 12 bytes and a buffer of 50, index 1 ends at 40 and is read
  // directly. Index 5 would end at 88, so the other branch finds 34 bytes available, 2 whole
  // elements, and reads element 1. With only 20 bytes the count is 0 and inside is false.
  const uint64_t start = static_cast<uint64_t>(base.openStart);
  const uint64_t size = static_cast<uint64_t>(elementBytes);
  auto element = [&](llvm::Value* at) { return Offset(base.ptr, b.CreateMul(at, b.getInt64(size))); };
  llvm::Value* wide = b.CreateSExt(index, i64);
  llvm::Value* low = b.CreateSelect(b.CreateICmpSLT(wide, b.getInt64(0)), b.getInt64(0), wide);
  // The element's end: an index below 2^31 times an element below 2^31
  // bytes, plus the start, cannot wrap; larger elements take the division.
  llvm::Value* whole = b.getFalse();
  if (size < (uint64_t{1} << 31) && start < (uint64_t{1} << 62)) {
    llvm::Value* end = b.CreateAdd(b.CreateMul(low, b.getInt64(size)), b.getInt64(start + size));
    whole = b.CreateICmpULE(end, base.blockBytes);
  }
  llvm::Value* bound = b.CreateICmpNE(base.blockData, llvm::ConstantPointerNull::get(llvm::cast<llvm::PointerType>(ptrType)));
  // The address is computed before the branch so that it is available to the phi. Nothing is read
  // through it here.
  llvm::Value* wholeElement = element(low);
  // The phis need the block the branch leaves from, so it is noted before the insert point moves.
  llvm::BasicBlock* from = b.GetInsertBlock();
  auto* past = llvm::BasicBlock::Create(context, "block.past", fn.function);
  auto* indexed = llvm::BasicBlock::Create(context, "block.index", fn.function);
  b.CreateCondBr(b.CreateAnd(whole, bound), indexed, past, llvm::MDBuilder(context).createLikelyBranchWeights());
  b.SetInsertPoint(past);
  llvm::Value* bytes = base.blockBytes;
  llvm::Value* first = b.getInt64(start);
  // The comparison guards the unsigned subtraction: a buffer of 8 bytes with a start of 16 would
  // otherwise wrap to a huge number of available bytes.
  llvm::Value* available = b.CreateSelect(b.CreateICmpUGT(bytes, first), b.CreateSub(bytes, first), b.getInt64(0));
  llvm::Value* count = b.CreateUDiv(available, b.getInt64(size));
  // With a count of 0 this is an address before the first element. It is never used for a read,
  // because held is then false and the zero image is chosen.
  llvm::Value* lastElement = element(b.CreateSub(count, b.getInt64(1)));
  llvm::Value* held = b.CreateAnd(bound, b.CreateICmpNE(count, b.getInt64(0)));
  b.CreateBr(indexed);
  b.SetInsertPoint(indexed);
  llvm::PHINode* chosen = b.CreatePHI(ptrType, 2);
  chosen->addIncoming(wholeElement, from);
  chosen->addIncoming(lastElement, past);
  llvm::PHINode* read = b.CreatePHI(b.getInt1Ty(), 2);
  read->addIncoming(b.getTrue(), from);
  read->addIncoming(held, past);
  // Handing the answer back lets Load use it instead of calling InsideBlock, for the element and
  // for anything selected within it.
  inside = read;
  return chosen;
}

Place Generator::IndexPlace(const Place& base, const Expr& indexExpr) {
  const Type& type = base.type;
  Value index = Gen(indexExpr);
  // Starting from a copy of the base keeps the block pointers and any inside answer, so a read
  // deep within a block is still tested against its buffer.
  Place out = base;
  if (type.IsArray()) {
    out.type = type.Element();
    const long long elementBytes = compiler::SizeInBytes(out.type);
    // Only the outermost dimension is open-ended. An array inside an element is clamped to its
    // declared length like any other.
    out.openStart = -1;
    if (base.openStart >= 0) {
      out.ptr = OpenElement(base, index.v, elementBytes, out.inside);
      return out;
    }
    // The index is clamped in 32 bits and then widened, so the multiplication by the element size
    // is done in 64 bits. In a float array of length 4, index 9 becomes 3 and gives byte 12.
    llvm::Value* clamped = b.CreateSExt(ClampIndex(index.v, Int(type.arrayLength)), i64);
    out.ptr = Offset(base.ptr, b.CreateMul(clamped, b.getInt64(static_cast<uint64_t>(elementBytes))));
    return out;
  }
  if (type.IsMatrix()) {
    // Indexing a matrix selects a column, and columns are packed without padding: column 1 of a
    // 3x3 matrix starts at byte 12.
    out.type = Type::Vector(BaseType::Float, type.size);
    llvm::Value* clamped = ClampIndex(index.v, Int(type.size));
    out.ptr = Offset(base.ptr, b.CreateMul(b.CreateSExt(clamped, i64), b.getInt64(4ULL * static_cast<uint64_t>(type.size))));
    return out;
  }
  // A vector element; through a swizzle the element is one of its components.
  out.type = Type::Scalar(type.base);
  llvm::Value* clamped = ClampIndex(index.v, Int(type.size));
  if (!base.swizzle.empty()) {
    // Picks the swizzle entry with a chain of selects, since the index may be known only at run
    // time. The clamped index is within the swizzle, so entry 0 needs no comparison. For v.zx[1]
    // the chain starts at 2, and the comparison with 1 replaces it with 0, the x component.
    llvm::Value* component = Int(base.swizzle[0]);
    for (size_t i = 1; i < base.swizzle.size(); ++i)
      component = b.CreateSelect(b.CreateICmpEQ(clamped, Int(static_cast<int32_t>(i))), Int(base.swizzle[i]), component);
    clamped = component;
    // The chosen component goes into the address below; a swizzle left in place would be applied a
    // second time on load or store.
    out.swizzle.clear();
  }
  out.ptr = Offset(base.ptr, b.CreateMul(b.CreateSExt(clamped, i64), b.getInt64(4)));
  return out;
}

Place Generator::GenPlace(const Expr& expr) {
  switch (expr.kind) {
    case Expr::Kind::Name:
      // A name that stands for a constant has no variable behind it, so it leaves the switch and
      // its value is put into a temporary.
      if (expr.constant) break;
      return VariablePlace(expr);
    case Expr::Kind::Field: {
      const Expr& base = *expr.args[0];
      // This must come before the recursion, because the name of a block has no place of its own
      // and VariablePlace would throw.
      if (base.kind == Expr::Kind::Name && base.symbol != nullptr && base.symbol->storage == Symbol::Storage::Block)
        return BlockMember(expr);
      Place place = GenPlace(base);
      if (expr.member >= 0) {
        long long offset = 0;
        const auto& members = base.type.structure->members;
        // Struct members are packed one after another without padding: after a float and a
        // three-component vector, the third member starts at 4 + 12 = 16.
        for (int m = 0; m < expr.member; ++m) offset += compiler::SizeInBytes(members[static_cast<size_t>(m)].type);
        place.ptr = Offset(place.ptr, offset);
        place.type = expr.type;
        return place;
      }
      std::vector<int> components;
      // A swizzle of a swizzle is resolved to components of the underlying vector. In v.zyx.xz,
      // entries 0 and 2 of {2, 1, 0} give {2, 0}, so a place never carries more than one level.
      for (int c : expr.swizzle) components.push_back(place.swizzle.empty() ? c : place.swizzle[static_cast<size_t>(c)]);
      place.swizzle = components;
      place.type = expr.type;
      return place;
    }
    case Expr::Kind::Index: return IndexPlace(GenPlace(*expr.args[0]), *expr.args[1]);
    default: break;
  }
  return Materialise(Gen(expr));
}

// ---- functions ----

const compiler::Function* Generator::DefinitionOf(const compiler::Function* called) const {
  // The stage's own table comes first, so a stage can bind a called function to a definition of
  // its choice. After that come the function's recorded definition and then the function itself if
  // it has a body; null means that there is none.
  auto found = stage->definitionOf.find(called);
  if (found != stage->definitionOf.end()) return found->second;
  if (called->definition != nullptr) return called->definition;
  return called->body ? called : nullptr;
}

llvm::Function* Generator::FunctionFor(const compiler::Function* definition) {
  // Functions are declared at their first use and their bodies are generated later from the
  // pending list. The entry goes into the map before the body is generated, so recursive calls
  // find the declaration and each definition is queued once per stage.
  auto found = functions.find(definition);
  if (found != functions.end()) return found->second;
  // The invocation, then the globals the function reads and writes.
  std::vector<llvm::Type*> parameters{ptrType, ptrType};
  const bool aggregateResult = IsAggregate(definition->returnType);
  // The order of arguments is the invocation, the globals, the storage for an aggregate result if
  // there is one, and then the declared parameters. GenerateFunction takes them in this order, and
  // calls must pass them in the same one.
  if (aggregateResult) parameters.push_back(ptrType);
  for (size_t i = 0; i < definition->parameters.size(); ++i) {
    const std::string& mode = definition->parameters[i].qualifiers.parameter;
    const bool output = mode == "out" || mode == "inout";
    parameters.push_back(output ? ptrType : RegisterType(definition->parameterTypes[i]));
  }
  llvm::Type* result = aggregateResult ? b.getVoidTy() : RegisterType(definition->returnType);
  auto* type = llvm::FunctionType::get(result, parameters, false);
  auto* function = llvm::Function::Create(type, llvm::Function::InternalLinkage,
                                          "qv." + definition->name + "." + std::to_string(functions.size()), module);
  function->addFnAttr(llvm::Attribute::NoUnwind);
  functions[definition] = function;
  pending.push_back(definition);
  return function;
}

// The runtime fills an invocation's pointers before the call and never
// changes them during it: every inlined function's reads of them are one.
llvm::Value* Generator::InvocationField(llvm::Value* invocation, size_t offset, const char* name) {
  llvm::LoadInst* load = b.CreateAlignedLoad(ptrType, Offset(invocation, static_cast<long long>(offset)), llvm::Align(8), name);
  MarkInvariant(load);
  return load;
}

// Generates the body of a function that FunctionFor has already declared. A return statement
// stores into fn.result and jumps to the single exit block, which holds the only ret instruction.
void Generator::GenerateFunction(const compiler::Function& definition) {
  llvm::Function* function = functions.at(&definition);
  // All state of the previous function is dropped, including its locals and loop targets, because
  // its values belong to another LLVM function and cannot be used in this one.
  fn = FunctionState{};
  fn.function = function;
  fn.mainOnly = mainOnly.count(&definition) != 0;
  fn.entry = llvm::BasicBlock::Create(context, "entry", function);
  llvm::IRBuilder<> allocas(fn.entry);
  fn.allocas = &allocas;
  b.SetInsertPoint(fn.entry);
  auto argument = function->arg_begin();
  fn.invocation = &*argument++;
  fn.globals = &*argument++;
  fn.uniforms = InvocationField(fn.invocation, offsetof(QvInvocation, uniforms), "uniforms");
  fn.varyings = InvocationField(fn.invocation, offsetof(QvInvocation, varyings), "varyings");
  fn.payload = InvocationField(fn.invocation, offsetof(QvInvocation, payload), "payload");
  fn.builtins = InvocationField(fn.invocation, offsetof(QvInvocation, builtins), "builtins");
  fn.blocks = InvocationField(fn.invocation, offsetof(QvInvocation, blocks), "blocks");
  // The allocas go before the loads above, at the very start.
  allocas.SetInsertPoint(fn.entry, fn.entry->begin());

  const Type& returnType = definition.returnType;
  if (IsAggregate(returnType)) {
    fn.result = &*argument++;
    // The result starts at zero, so a body that reaches its end without a return statement gives
    // zeros rather than undefined contents. The register result below is set up the same way.
    b.CreateMemSet(fn.result, b.getInt8(0), static_cast<uint64_t>(compiler::SizeInBytes(returnType)), llvm::MaybeAlign(4));
  } else if (!returnType.IsVoid()) {
    fn.result = allocas.CreateAlloca(RegisterType(returnType), nullptr, "result");
    b.CreateStore(ZeroRegister(returnType), fn.result);
  }
  for (size_t i = 0; i < definition.parameters.size(); ++i, ++argument) {
    const compiler::Parameter& parameter = definition.parameters[i];
    const Type& type = definition.parameterTypes[i];
    const std::string& mode = parameter.qualifiers.parameter;
    // A parameter without a symbol cannot be named in the body and needs no slot. The argument
    // still advances in the loop header, so the later parameters stay matched.
    if (parameter.declarator.symbol == nullptr) continue;
    if (mode == "out" || mode == "inout") {
      fn.locals[parameter.declarator.symbol] = &*argument;  // the caller's temporary
      continue;
    }
    if (IsAggregate(type)) {
      fn.locals[parameter.declarator.symbol] = &*argument;  // the caller passes a copy of its own
      continue;
    }
    // A register parameter is put into a slot so that the body can assign to it and index it like
    // any other local.
    llvm::Value* slot = Temporary(type, parameter.declarator.name.c_str());
    Store(Place{slot, type}, Value{&*argument, type});
    fn.locals[parameter.declarator.symbol] = slot;
  }
  fn.exit = llvm::BasicBlock::Create(context, "exit", function);
  for (const auto& statement : definition.body->body) GenStmt(*statement);
  // A body that ends in a return already has its terminator, and a second one in the same block
  // would be invalid IR.
  if (b.GetInsertBlock()->getTerminator() == nullptr) b.CreateBr(fn.exit);
  b.SetInsertPoint(fn.exit);
  if (fn.result != nullptr && !IsAggregate(returnType))
    b.CreateRet(b.CreateLoad(RegisterType(returnType), fn.result));
  else
    b.CreateRetVoid();
  // The builder it pointed to is a local of this call and is about to be destroyed.
  fn.allocas = nullptr;
}

// ---- globals nothing reads ----

namespace {

// Mutable uniforms share the storage of the globals but do not match here, so their stores are
// never dropped.
bool IsPlainGlobal(const Expr& e) {
  return e.kind == Expr::Kind::Name && e.symbol != nullptr && e.symbol->storage == Symbol::Storage::Global;
}

bool WritesItsTarget(const Expr& e) {
  // Compound assignments count as well: g += 1 as a statement reads g only to write it back, which
  // does not make g needed.
  return e.kind == Expr::Kind::Assign ||
         ((e.kind == Expr::Kind::Unary || e.kind == Expr::Kind::Postfix) && (e.op == "++" || e.op == "--"));
}

// Marks the slots of the globals an expression reads. A global is not read
// where it is only the target of an assignment, ++ or -- whose value is
// discarded (an expression statement, a loop's step, the left of a comma);
// everywhere else (a value, an out argument, a swizzle or member written)
// it counts as read.
struct GlobalReads {
  const compiler::LinkedStage& stage;
  std::vector<bool>& read;

  void Mark(const Expr* e, bool discarded) {
    if (e == nullptr) return;
    if (discarded && WritesItsTarget(*e) && IsPlainGlobal(*e->args[0])) {
      // The target is skipped but the operands are not. In a = b = 1; the value of the outer
      // assignment is discarded and a stays unmarked, while the inner assignment is used as a
      // value and so marks b as read.
      for (size_t i = 1; i < e->args.size(); ++i) Mark(e->args[i].get(), false);
      return;
    }
    if (e->kind == Expr::Kind::Binary && e->op == ",") {
      Mark(e->args[0].get(), true);
      Mark(e->args[1].get(), discarded);
      return;
    }
    if (IsPlainGlobal(*e)) {
      auto slot = stage.globalSlot.find(e->symbol);
      if (slot != stage.globalSlot.end()) read[slot->second] = true;
    }
    // Operands of any other expression are taken as used. This errs on the side of marking: an
    // assignment inside an operand makes its global count as read, which only costs a store that
    // could have been left out.
    for (const auto& arg : e->args) Mark(arg.get(), false);
  }

  void Mark(const Stmt* s) {
    if (s == nullptr) return;
    for (const auto& inner : s->body) Mark(inner.get());
    for (const compiler::Declarator& d : s->declarators) Mark(d.initializer.get(), false);
    // The same field holds an expression statement, a loop or branch condition and a return value;
    // only in the first is the value discarded.
    Mark(s->expr.get(), s->kind == Stmt::Kind::Expression);
    Mark(s->condition.get());
    Mark(s->init.get());
    Mark(s->step.get(), true);
    Mark(s->then.get());
    Mark(s->otherwise.get());
  }
};

}  // namespace

// Collects the definitions reachable from an entry through calls, the entry included; a null entry
// gives an empty set. A definition is queued only when it is first inserted, so recursion ends.
// Calls are resolved through DefinitionOf, so stage must already be set.
std::set<const compiler::Function*> Generator::Reached(const compiler::Function* entry) const {
  std::set<const compiler::Function*> reached;
  std::vector<const compiler::Function*> next;
  auto add = [&](const compiler::Function* called) {
    const compiler::Function* definition = called != nullptr ? DefinitionOf(called) : nullptr;
    if (definition != nullptr && definition->body && reached.insert(definition).second) next.push_back(definition);
  };
  add(entry);
  auto calls = [&](const Expr& e) {
    if (e.kind == Expr::Kind::Call) add(e.function);
  };
  while (!next.empty()) {
    const compiler::Function* function = next.back();
    next.pop_back();
    compiler::WalkStmt(function->body.get(), calls);
  }
  return reached;
}

void Generator::FindUnreadGlobals(const compiler::LinkedStage& linked) {
  // Every global counts as read until shown otherwise, so without private globals for main, or
  // without a main, no store is dropped.
  globalRead.assign(linked.globals.size(), true);
  mainOnly.clear();
  if (!privateMainGlobals || linked.main == nullptr) return;
  const std::set<const compiler::Function*> fromMain = Reached(linked.main);
  const std::set<const compiler::Function*> fromSetup = Reached(linked.setup);
  std::fill(globalRead.begin(), globalRead.end(), false);
  GlobalReads reads{linked, globalRead};
  // Functions reached from setup are scanned too, so a global that is read only there still counts
  // as read.
  for (const std::set<const compiler::Function*>* functions : {&fromMain, &fromSetup})
    for (const compiler::Function* function : *functions) reads.Mark(function->body.get());
  // A function reached from both entries has one shared body. Setup runs it on the invocation's
  // own globals, where stores must stay, so only functions that main alone reaches may lose
  // theirs.
  for (const compiler::Function* function : fromMain)
    if (fromSetup.count(function) == 0) mainOnly.insert(function);
}

// Tells whether a store to this target may be left out: the function must run only on main's
// private copy, and nothing reached may read the global.
bool Generator::DropsStore(const Expr& target) const {
  if (!fn.mainOnly || !IsPlainGlobal(target)) return false;
  auto slot = stage->globalSlot.find(target.symbol);
  return slot != stage->globalSlot.end() && !globalRead[slot->second];
}

void Generator::GenerateStage(const compiler::LinkedStage& linked, bool vertex, const char* mainName, const char* setupName) {
  // The order matters: the analysis below resolves calls through stage, and its results must be
  // ready before any function body is generated.
  stage = &linked;
  vertexStage = vertex;
  // Both lists start empty for each stage, because places depend on the stage. A function used by
  // both stages therefore gets a body in each.
  functions.clear();
  pending.clear();
  FindUnreadGlobals(linked);
  FindEntryConstants(linked);
  auto* entryType = llvm::FunctionType::get(b.getVoidTy(), {ptrType}, false);
  auto entry = [&](const char* name, const compiler::Function* function, bool keepsGlobals) {
    // A missing entry is skipped, so a stage without a setup function simply has no setup symbol
    // in the module.
    if (name == nullptr || function == nullptr) return;
    llvm::Function* body = FunctionFor(DefinitionOf(function));
    auto* wrapper = llvm::Function::Create(entryType, llvm::Function::ExternalLinkage, name, module);
    wrapper->addFnAttr(llvm::Attribute::NoUnwind);
    llvm::IRBuilder<> builder(llvm::BasicBlock::Create(context, "entry", wrapper));
    llvm::Value* invocation = &*wrapper->arg_begin();
    llvm::LoadInst* globals = builder.CreateAlignedLoad(
        ptrType, builder.CreateConstInBoundsGEP1_64(i8, invocation, offsetof(QvInvocation, globals)), llvm::Align(8),
        "globals");
    MarkInvariant(globals);
    llvm::Value* own = globals;
    // A main on a private copy: its stores to globals are dead at its end,
    // so the optimiser keeps globals in registers and drops the stores.
    if (privateMainGlobals && !keepsGlobals && linked.globalBytes > 0) {
      const auto bytes = static_cast<uint64_t>(linked.globalBytes);
      auto* copy = builder.CreateAlloca(llvm::ArrayType::get(i8, bytes), nullptr, "own.globals");
      copy->setAlignment(llvm::Align(8));
      // The copy starts from the invocation's globals, so main sees what is stored there. The
      // entry constants are written after the copy and therefore replace the copied bytes.
      builder.CreateMemCpy(copy, llvm::Align(8), globals, llvm::Align(8), bytes);
      WriteEntryConstants(builder, copy);
      own = copy;
    }
    builder.CreateCall(body, {invocation, own});
    builder.CreateRetVoid();
  };
  entry(mainName, linked.main, false);
  // Setup gets the invocation's own globals, so what it writes is still there after it returns.
  entry(setupName, linked.setup, true);
  // Generating a body can queue further functions that it calls, so the loop runs until no new
  // definition turns up.
  while (!pending.empty()) {
    const compiler::Function* next = pending.back();
    pending.pop_back();
    GenerateFunction(*next);
  }
}

// ---- statements ----

void Generator::EnsureOpenBlock() {
  // After a break, continue or return the current block is closed, and LLVM allows no instruction
  // after a terminator. Statements that follow go into a fresh block that nothing branches to,
  // which the optimiser can remove.
  if (b.GetInsertBlock()->getTerminator() != nullptr)
    b.SetInsertPoint(llvm::BasicBlock::Create(context, "dead", fn.function));
}

void Generator::Declare(const Stmt& declaration) {
  for (const compiler::Declarator& declarator : declaration.declarators) {
    llvm::Value* slot = Temporary(declarator.type, declarator.name.c_str());
    Place place{slot, declarator.type};
    if (declarator.initializer) {
      // The initialiser runs on each pass through the declaration and overwrites the slot that all
      // passes share.
      Store(place, Gen(*declarator.initializer));
    } else {
      // Locals start at zero, also in loops (each pass through the declaration).
      b.CreateMemSet(slot, b.getInt8(0), static_cast<uint64_t>(std::max<long long>(compiler::SizeInBytes(declarator.type), 4)),
                     llvm::MaybeAlign(4));
    }
    fn.locals[declarator.symbol] = slot;
  }
}

void Generator::GenStmt(const Stmt& statement) {
  EnsureOpenBlock();
  switch (statement.kind) {
    case Stmt::Kind::Block:
      for (const auto& inner : statement.body) GenStmt(*inner);
      return;
    case Stmt::Kind::Declaration: Declare(statement); return;
    case Stmt::Kind::Expression: Gen(*statement.expr); return;
    case Stmt::Kind::Empty: return;
    case Stmt::Kind::If: {
      llvm::Value* condition = GenCondition(*statement.expr);
      auto* then = llvm::BasicBlock::Create(context, "then", fn.function);
      auto* otherwise = statement.otherwise ? llvm::BasicBlock::Create(context, "else", fn.function) : nullptr;
      auto* done = llvm::BasicBlock::Create(context, "endif", fn.function);
      // Without an else the false edge goes straight to the end block.
      b.CreateCondBr(condition, then, otherwise != nullptr ? otherwise : done);
      b.SetInsertPoint(then);
      GenStmt(*statement.then);
      // The arm may already have ended in a break, continue or return, in which case it must not
      // get a second branch.
      if (b.GetInsertBlock()->getTerminator() == nullptr) b.CreateBr(done);
      if (otherwise != nullptr) {
        b.SetInsertPoint(otherwise);
        GenStmt(*statement.otherwise);
        if (b.GetInsertBlock()->getTerminator() == nullptr) b.CreateBr(done);
      }
      b.SetInsertPoint(done);
      return;
    }
    case Stmt::Kind::While:
    case Stmt::Kind::DoWhile:
    case Stmt::Kind::For: GenLoop(statement); return;
    case Stmt::Kind::Break:
      // The back of the list is the innermost loop. The list must not be empty, so a break is
      // expected only inside a loop; the same holds for continue.
      b.CreateBr(fn.breakTargets.back());
      return;
    case Stmt::Kind::Continue:
      b.CreateBr(fn.continueTargets.back());
      return;
    case Stmt::Kind::Return:
      // An aggregate is copied into the caller's storage, because the value may point to a
      // temporary of this function, which is gone after the return.
      if (statement.expr) {
        Value value = Gen(*statement.expr);
        if (IsAggregate(value.type))
          Copy(fn.result, value.v, value.type);
        else
          b.CreateStore(value.v, fn.result);
      }
      b.CreateBr(fn.exit);
      return;
  }
}

// Every back-edge spends one unit of the invocation's loop budget; at zero
// the runtime decides whether loops go on (it refills the budget) or end.
void Generator::LoopBackEdge(llvm::BasicBlock* next, llvm::BasicBlock* exit) {
  llvm::Value* budgetPtr = Offset(fn.invocation, static_cast<long long>(offsetof(QvInvocation, loopBudget)));
  // A budget of 3 pays for three back-edges, going to 2, 1 and 0; the fourth finds 0 and asks the
  // runtime. The count lives in the invocation, so nested loops and called functions all spend
  // from the same budget.
  llvm::Value* budget = b.CreateAlignedLoad(i32, budgetPtr, llvm::Align(4), "budget");
  auto* spend = llvm::BasicBlock::Create(context, "loop.spend", fn.function);
  auto* check = llvm::BasicBlock::Create(context, "loop.check", fn.function);
  // A spent budget is seldom, but only a frame program's check is weighted
  // so: in ray programs the weight made the benchmark's material run about
  // 9 instructions a call more (of 1,050), its loops laid out otherwise.
  if (program.tracing.kind == compiler::ShaderKind::Frame)
    BranchSeldom(b.CreateICmpEQ(budget, Int(0)), check, spend, true);
  else
    b.CreateCondBr(b.CreateICmpEQ(budget, Int(0)), check, spend);
  b.SetInsertPoint(spend);
  b.CreateAlignedStore(b.CreateSub(budget, Int(1)), budgetPtr, llvm::Align(4));
  b.CreateBr(next);
  b.SetInsertPoint(check);
  llvm::Function* loopCheck = RuntimeFunction("qvrt_loop_check", i32, {ptrType});
  llvm::Value* goOn = b.CreateCall(loopCheck, {fn.invocation});
  // When the runtime says no, control goes to the loop's normal exit, so the statements after the
  // loop still run. When it says yes, the loop goes on without spending a unit on this back-edge.
  b.CreateCondBr(b.CreateICmpNE(goOn, Int(0)), next, exit);
}

// A while or for loop goes from condition to body to step and over the back-edge to the condition.
// A do-while enters at the body and tests its condition in the step block.
void Generator::GenLoop(const Stmt& loop) {
  auto* condition = llvm::BasicBlock::Create(context, "loop.cond", fn.function);
  auto* body = llvm::BasicBlock::Create(context, "loop.body", fn.function);
  auto* step = llvm::BasicBlock::Create(context, "loop.step", fn.function);
  auto* exit = llvm::BasicBlock::Create(context, "loop.exit", fn.function);
  if (loop.kind == Stmt::Kind::For && loop.init) GenStmt(*loop.init);
  EnsureOpenBlock();
  b.CreateBr(loop.kind == Stmt::Kind::DoWhile ? body : condition);

  b.SetInsertPoint(condition);
  if (loop.condition) {
    // A variable declared in the condition is initialised anew on each pass, since this code is in
    // the condition block. Its stored word is then tested, with nonzero meaning true.
    Declare(*loop.condition);
    const compiler::Declarator& declarator = loop.condition->declarators[0];
    llvm::Value* value = LoadScalar(fn.locals.at(declarator.symbol), BaseType::Bool);
    b.CreateCondBr(value, body, exit);
  } else if (loop.expr) {
    b.CreateCondBr(GenCondition(*loop.expr), body, exit);
  } else {
    b.CreateBr(body);
  }

  b.SetInsertPoint(body);
  fn.breakTargets.push_back(exit);
  // A continue goes to the step block and not to the condition, so a for loop still runs its step
  // expression and the back-edge still spends budget.
  fn.continueTargets.push_back(step);
  GenStmt(*loop.then);
  fn.breakTargets.pop_back();
  fn.continueTargets.pop_back();
  if (b.GetInsertBlock()->getTerminator() == nullptr) b.CreateBr(step);

  b.SetInsertPoint(step);
  if (loop.kind == Stmt::Kind::For && loop.step) Gen(*loop.step);
  if (loop.kind == Stmt::Kind::DoWhile) {
    auto* again = llvm::BasicBlock::Create(context, "loop.again", fn.function);
    // The budget is spent only when the loop really repeats: a condition that fails leaves
    // directly, without touching the budget.
    b.CreateCondBr(GenCondition(*loop.expr), again, exit);
    b.SetInsertPoint(again);
    LoopBackEdge(body, exit);
  } else {
    LoopBackEdge(condition, exit);
  }
  b.SetInsertPoint(exit);
}

// Emits a test of the varying's bit in the 64-bit pending mask and calls its interpolation
// function if the bit is set, before the caller uses the address. The mask is loaded anew at each
// use. The builder is left in the ready block, so callers must not assume that it stayed where it
// was.
void Generator::InterpolateWhenPending(uint32_t slot) {
  llvm::Value* pending = b.CreateAlignedLoad(
      i64, Offset(fn.invocation, static_cast<long long>(offsetof(QvInvocation, varyingsPending))), llvm::Align(8),
      "pending");
  llvm::Value* isPending = b.CreateICmpNE(b.CreateAnd(pending, b.getInt64(QvVaryingBit(slot))), b.getInt64(0));
  auto* interpolate = llvm::BasicBlock::Create(context, "varying.interpolate", fn.function);
  auto* ready = llvm::BasicBlock::Create(context, "varying.ready", fn.function);
  b.CreateCondBr(isPending, interpolate, ready);
  b.SetInsertPoint(interpolate);
  b.CreateCall(VaryingInterpolation(slot), {fn.invocation});
  b.CreateBr(ready);
  b.SetInsertPoint(ready);
}

llvm::Function* Generator::RuntimeFunction(const std::string& name, llvm::Type* result, std::vector<llvm::Type*> parameters) {
  // The first declaration of a name wins, and the types passed later are ignored, so a name must
  // be requested with the same signature everywhere.
  if (llvm::Function* existing = module.getFunction(name)) return existing;
  auto* function = llvm::Function::Create(llvm::FunctionType::get(result, parameters, false), llvm::Function::ExternalLinkage,
                                          name, module);
  function->addFnAttr(llvm::Attribute::NoUnwind);
  return function;
}

llvm::Function* Generator::LibraryFunction(const std::string& name, int arguments) {
  std::vector<llvm::Type*> parameters(static_cast<size_t>(arguments), f32);
  llvm::Function* function = RuntimeFunction(name, f32, parameters);
  // This lets the optimiser merge equal calls, move them out of loops or drop unused ones. It
  // holds only for functions whose result depends on their arguments alone and that write nothing,
  // errno included.
  function->setDoesNotAccessMemory();
  return function;
}

}  // namespace detail

// Returns the finished module, or null with the reason in error when generation throws a
// GenerationError; error must not be null then, and the half-built module is discarded. Other
// exceptions pass through. The module refers to the context, which must outlive it.
std::unique_ptr<llvm::Module> GenerateModule(const compiler::LinkedProgram& program, llvm::LLVMContext& context,
                                             std::string* error, bool privateMainGlobals) {
  auto module = std::make_unique<llvm::Module>("program", context);
  try {
    detail::Generator generator(program, context, *module);
    // This must be set before Run, since both the search for unread globals and the entry wrappers
    // depend on it.
    generator.privateMainGlobals = privateMainGlobals;
    generator.Run();
  } catch (const detail::GenerationError& failure) {
    *error = failure.what();
    return nullptr;
  }
  return module;
}

}  // namespace quarvel::jit
