// The code generator's state, shared by its files (statements and storage in
// CodeGen.cpp, expressions in CodeGenExpressions.cpp, built-in functions in
// MathLowering.cpp, emissions and origin offsets in CodeGenRays.cpp). Internal to the runtime: includes LLVM's IR headers.
//
// Values of bool, int, float, primitive and sampler type and their vectors
// and matrices live in registers (i1, i32, float, i32, i64, <N x T>, and
// [N x <N x float>] for matrices). Structs and arrays live in memory in the
// packed layout and are handled through a pointer. Every variable is packed
// memory (align 4); a Place is such memory plus an optional swizzle.
#pragma once

#include "compiler/LinkedProgram.h"
#include "jit/Layout.h"

#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel::jit::detail {

using compiler::BaseType;
using compiler::Expr;
using compiler::Type;

// A construct the generator does not handle; ends the module with a reason.
struct GenerationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Value {
  llvm::Value* v = nullptr;  // register value, or a pointer to packed memory for structs and arrays
  Type type;
};

struct Place {
  Place() = default;
  Place(llvm::Value* memory, const Type& valueType) : ptr(memory), type(valueType) {}
  llvm::Value* ptr = nullptr;  // packed memory of the whole vector when swizzled
  Type type;                   // type of what the place holds (after the swizzle)
  std::vector<int> swizzle;    // selected components of the vector at ptr; empty: the whole value
  // Uniform blocks: the buffer (reads outside it give zero); for the last
  // member, whose elements run to the buffer's end, its offset in the buffer
  // (-1: not the last member); for a place inside one of its elements,
  // whether the buffer is bound and holds a whole element (i1), which holds
  // for the element's every part since the index is clamped to the whole
  // elements (null: the place's own bytes are checked against the buffer).
  llvm::Value* blockData = nullptr;
  llvm::Value* blockBytes = nullptr;
  long long openStart = -1;
  llvm::Value* inside = nullptr;
};

class Generator {
 public:
  Generator(const compiler::LinkedProgram& program, llvm::LLVMContext& context, llvm::Module& module);
  void Run();

  // ---- types and constants (CodeGen.cpp) ----
  static bool IsAggregate(const Type& type) { return type.IsArray() || type.base == BaseType::Struct; }
  llvm::Type* ScalarType(BaseType base);
  llvm::Type* RegisterType(const Type& type);
  llvm::Value* Constant(const compiler::ConstantValue& value);  // register value or pointer to a constant image
  llvm::Value* ZeroRegister(const Type& type);
  llvm::Value* Int(int32_t value) { return b.getInt32(static_cast<uint32_t>(value)); }
  llvm::Value* Float(float value);
  // A private read-only global holding the bytes, 4-aligned.
  llvm::GlobalVariable* ConstantImage(llvm::Constant* data, const std::string& name);
  llvm::Value* Splat(llvm::Value* scalar, const Type& type);  // scalar to the vector type (matrix: every column)

  // ---- memory (CodeGen.cpp) ----
  llvm::Value* Offset(llvm::Value* ptr, llvm::Value* bytes);
  llvm::Value* Offset(llvm::Value* ptr, long long bytes);
  llvm::Value* Temporary(const Type& type, const char* name = "tmp");  // entry-block packed storage
  Value Load(const Place& place);
  void Store(const Place& place, const Value& value);
  void Copy(llvm::Value* to, llvm::Value* from, const Type& type);
  Place Materialise(const Value& value);  // a place holding a copy of the value
  Value CopyOf(const Value& value);       // aggregates: a fresh copy; registers as they are
  llvm::Value* LoadScalar(llvm::Value* ptr, BaseType base, bool invariant = false);
  void MarkInvariant(llvm::LoadInst* load);
  // A branch to a runtime service's call that the inline path seldom leaves
  // for (a missing emitter, a full queue or table of samples), weighted
  // so: the allocator then keeps the values carried across those calls in
  // registers on the inline path and spills them only around the call,
  // whose block goes out of line.
  void BranchSeldom(llvm::Value* condition, llvm::BasicBlock* ifTrue, llvm::BasicBlock* ifFalse, bool trueIsSeldom);
  void StoreScalar(llvm::Value* ptr, llvm::Value* value, BaseType base);
  static bool WholeVector(const Type& type);  // an int or float vector, stored packed

  // ---- variables and places (CodeGen.cpp) ----
  Place VariablePlace(const Expr& name);
  Place GenPlace(const Expr& expr);
  llvm::Value* ClampIndex(llvm::Value* index, llvm::Value* count);  // both i32; count >= 1

  // ---- expressions (CodeGenExpressions.cpp) ----
  Value Gen(const Expr& expr);
  llvm::Value* GenCondition(const Expr& expr);  // i1
  Value Convert(const Value& value, const Type& to);  // scalar kinds of the components change, shape kept
  llvm::Value* ConvertScalar(llvm::Value* value, BaseType from, BaseType to);
  Value Binary(const std::string& op, const Value& left, const Value& right, const Type& result);
  llvm::Value* Equal(const Value& left, const Value& right);  // all components equal, i1
  Value Construct(const Expr& call, const std::vector<Value>& args);
  // Components of a register value as scalars (matrices column by column).
  std::vector<llvm::Value*> Components(const Value& value);
  Value FromComponents(const Type& type, const std::vector<llvm::Value*>& components);
  llvm::Value* Column(llvm::Value* matrix, int column) { return b.CreateExtractValue(matrix, {static_cast<unsigned>(column)}); }
  // Applies f to a value component by component (matrices column by column).
  template <class F>
  llvm::Value* MapColumns(const Type& type, llvm::Value* value, F f);

  // ---- calls (CodeGenExpressions.cpp, MathLowering.cpp) ----
  Value CallFunction(const Expr& call);
  Value CallBuiltin(const Expr& call);
  // Before a read of a ray stage's varying slot: the call that writes it
  // when the invocation's varyingsPending says it is not written yet.
  void InterpolateWhenPending(uint32_t slot);
  // The module's function (of the invocation) that interpolates the pending
  // slots of slot's varyingsPending bit from the invocation's corners and
  // clears the bit (CodeGenRays.cpp).
  llvm::Function* VaryingInterpolation(uint32_t slot);
  std::map<uint32_t, llvm::Function*> interpolations;  // by bit
  llvm::Function* RuntimeFunction(const std::string& name, llvm::Type* result, std::vector<llvm::Type*> parameters);
  llvm::Function* LibraryFunction(const std::string& name, int arguments);  // float f(float...)
  // qvEmitRay, qvEmitShadowRay and qvEmitTransmissionRay: the arguments of qvrt_emit_ray; i32 1
  // when the ray was queued (CodeGenRays.cpp).
  struct RayEmission {
    llvm::Value* rayClass;
    std::vector<llvm::Value*> origin, direction;
    llvm::Value* tmin;
    llvm::Value* tmax;
    llvm::Value* target;
    llvm::Value* prefix;
    bool shadow;
    int32_t flags;  // kQvEmitHasMissTarget, kQvEmitHasPrefix, kQvEmitStopsAtOccluders
  };
  llvm::Value* EmitRay(const RayEmission& ray);
  // qvBeginSample (CodeGenRays.cpp): the sample begun inline or by qvrt_begin_sample.
  void BeginSample(llvm::Value* x, llvm::Value* y, llvm::Value* weight);
  // accumulate of a vec3 or vec4 (CodeGenAccumulate.cpp): a ray program adds
  // it inline where the service's common path holds, else calls the service.
  void Accumulate(llvm::Value* point, const std::vector<llvm::Value*>& value);
  // qvOffsetRayOrigin inline (CodeGenRays.cpp) on vec3 registers: the offset point.
  llvm::Value* OffsetRayOrigin(llvm::Value* p, llvm::Value* n);

  // ---- state ----
  const compiler::LinkedProgram& program;
  llvm::LLVMContext& context;
  llvm::Module& module;
  llvm::IRBuilder<> b;
  llvm::Type* ptrType;
  llvm::Type* i8;
  llvm::Type* i32;
  llvm::Type* i64;
  llvm::Type* f32;

  // Mains copy the globals on entry and work on the copy (GenerateModule).
  bool privateMainGlobals = false;
  bool drawsNumbers = false;  // the code steps its random stream: the module defines kQvDrawsNumbersMark

  // With private main globals, a store that main's own code makes to a
  // global no code of the stage reads is dead: main's copy ends with it and
  // setup never sees it. Such stores are left out (the derivatives a surface
  // stores for textures a material does not have, a change count nothing
  // asks for), and with them whatever computed only their values.
  std::vector<bool> globalRead;                     // by slot of the current stage
  std::set<const compiler::Function*> mainOnly;     // reached from main and not from setup
  void FindUnreadGlobals(const compiler::LinkedStage& linked);
  // Whether an assignment to the target (or its ++ / --) is left out.
  bool DropsStore(const Expr& target) const;
  // The functions a call of entry may reach (entry among them); none for null.
  std::set<const compiler::Function*> Reached(const compiler::Function* entry) const;

  // The globals whose value is the same at every entry of a main on a
  // private copy, by slot of the current stage: those setup leaves at their
  // initial value or sets to one constant it always stores (EntryGlobals.cpp).
  // Main's copy takes them as constants, so the optimiser folds what depends
  // on them alone (the checks of values kept per shading point, the change
  // counts) and keeps fewer values live.
  std::map<size_t, compiler::ConstantValue> entryConstants;
  void FindEntryConstants(const compiler::LinkedStage& linked);
  // Stores the entry constants into main's copy of the globals.
  void WriteEntryConstants(llvm::IRBuilder<>& entry, llvm::Value* copy);

  // The stage being generated.
  const compiler::LinkedStage* stage = nullptr;
  bool vertexStage = false;
  std::vector<BlockLayout> blocks;
  VertexRecordLayout vertexRecord;

  // The function being generated.
  struct FunctionState {
    llvm::Function* function = nullptr;
    llvm::BasicBlock* entry = nullptr;
    llvm::IRBuilder<>* allocas = nullptr;
    llvm::Value* invocation = nullptr;
    llvm::Value* globals = nullptr;
    llvm::Value* uniforms = nullptr;
    llvm::Value* varyings = nullptr;
    llvm::Value* payload = nullptr;
    llvm::Value* builtins = nullptr;
    llvm::Value* blocks = nullptr;
    llvm::Value* result = nullptr;      // return slot (registers) or the caller's result memory
    llvm::BasicBlock* exit = nullptr;
    std::map<const compiler::Symbol*, llvm::Value*> locals;
    std::vector<llvm::BasicBlock*> breakTargets;
    std::vector<llvm::BasicBlock*> continueTargets;
    bool mainOnly = false;  // only main reaches the function (mainOnly)
  };
  FunctionState fn;

  // Functions of the current stage: a definition to its LLVM function.
  std::map<const compiler::Function*, llvm::Function*> functions;
  std::vector<const compiler::Function*> pending;
  llvm::Function* FunctionFor(const compiler::Function* definition);
  const compiler::Function* DefinitionOf(const compiler::Function* called) const;

 private:
  void GenerateStage(const compiler::LinkedStage& stage, bool vertex, const char* mainName, const char* setupName);
  void GenerateFunction(const compiler::Function& definition);
  void GenStmt(const compiler::Stmt& statement);
  void GenLoop(const compiler::Stmt& loop);
  void LoopBackEdge(llvm::BasicBlock* next, llvm::BasicBlock* exit);
  void Declare(const compiler::Stmt& declaration);
  void EnsureOpenBlock();
  llvm::Value* InvocationField(llvm::Value* invocation, size_t offset, const char* name);
  Place BlockMember(const Expr& field);
  llvm::Value* InsideBlock(const Place& place);  // i1: the place's bytes lie inside its buffer
  Place IndexPlace(const Place& base, const Expr& indexExpr);
  llvm::Value* OpenElement(const Place& base, llvm::Value* index, long long elementBytes, llvm::Value*& inside);
};

template <class F>
llvm::Value* Generator::MapColumns(const Type& type, llvm::Value* value, F f) {
  if (!type.IsMatrix()) return f(value);
  llvm::Value* out = llvm::UndefValue::get(value->getType());
  for (int c = 0; c < type.size; ++c)
    out = b.CreateInsertValue(out, f(Column(value, c)), {static_cast<unsigned>(c)});
  return out;
}

}  // namespace quarvel::jit::detail
