// Expressions: operators with their safety rules (guarded integer division,
// masked shifts, saturating float-to-int), conversions, constructors,
// comparisons of whole values, short-circuits and calls of program functions.
#include "jit/Generator.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/Intrinsics.h>

namespace quarvel::jit::detail {

using compiler::Symbol;

namespace {
// Matrix is a base of its own although its components are floats, so a choice between float and
// int instructions has to test for both.
bool IsFloatBase(BaseType base) { return base == BaseType::Float || base == BaseType::Matrix; }
}  // namespace

// ---- components ----

std::vector<llvm::Value*> Generator::Components(const Value& value) {
  // Matrices flatten column by column: column c, row r lands at c * size + r, so in a 3x3 matrix
  // column 1, row 2 is component 5. FromComponents and the matrix constructors count on this
  // order. A value of size 1 is no LLVM vector, so it is passed on without an extract.
  const Type& type = value.type;
  std::vector<llvm::Value*> out;
  if (type.IsMatrix()) {
    for (int c = 0; c < type.size; ++c) {
      llvm::Value* column = Column(value.v, c);
      for (int r = 0; r < type.size; ++r) out.push_back(b.CreateExtractElement(column, static_cast<uint64_t>(r)));
    }
  } else if (type.size > 1) {
    for (int i = 0; i < type.size; ++i) out.push_back(b.CreateExtractElement(value.v, static_cast<uint64_t>(i)));
  } else {
    out.push_back(value.v);
  }
  return out;
}

// The inverse of Components, with the same column-major order. The caller must supply at least as
// many components as the type has, already in its component base: nothing is checked or converted
// here. The undef starting values are overwritten in full.
Value Generator::FromComponents(const Type& type, const std::vector<llvm::Value*>& components) {
  if (type.IsMatrix()) {
    const int n = type.size;
    llvm::Value* out = llvm::UndefValue::get(RegisterType(type));
    for (int c = 0; c < n; ++c) {
      llvm::Value* column = llvm::UndefValue::get(llvm::FixedVectorType::get(f32, static_cast<unsigned>(n)));
      for (int r = 0; r < n; ++r)
        column = b.CreateInsertElement(column, components[static_cast<size_t>(c * n + r)], static_cast<uint64_t>(r));
      out = b.CreateInsertValue(out, column, {static_cast<unsigned>(c)});
    }
    return {out, type};
  }
  if (type.size == 1) return {components[0], type};
  llvm::Value* out = llvm::UndefValue::get(RegisterType(type));
  for (int i = 0; i < type.size; ++i) out = b.CreateInsertElement(out, components[static_cast<size_t>(i)], static_cast<uint64_t>(i));
  return {out, type};
}

// ---- conversions ----

llvm::Value* Generator::ConvertScalar(llvm::Value* value, BaseType from, BaseType to) {
  // Matrix components are floats, so folding Matrix into Float lets the equality test below pass
  // them through without an instruction.
  if (from == BaseType::Matrix) from = BaseType::Float;
  if (to == BaseType::Matrix) to = BaseType::Float;
  if (from == to) return value;
  llvm::Type* target = ScalarType(to);
  // The value may be a whole vector; the target then needs the same number of lanes, and one
  // instruction converts them all.
  if (auto* vector = llvm::dyn_cast<llvm::FixedVectorType>(value->getType()))
    target = llvm::FixedVectorType::get(target, vector->getNumElements());
  llvm::Value* zero = llvm::Constant::getNullValue(value->getType());
  switch (to) {
    case BaseType::Float:
      // A bool is one bit, and read as signed its true would be -1. The unsigned conversion gives
      // 1.0, as the zero extension below gives 1 for ints.
      return from == BaseType::Bool ? b.CreateUIToFP(value, target) : b.CreateSIToFP(value, target);
    case BaseType::Int:
      if (from == BaseType::Bool) return b.CreateZExt(value, target);
      // Truncates toward zero, saturates at the int limits, NaN gives 0.
      return b.CreateIntrinsic(target, llvm::Intrinsic::fptosi_sat, {value});
    case BaseType::Bool:
      // The float test is "unordered or not equal", so NaN converts to true, while 0.0 and -0.0
      // both convert to false.
      return from == BaseType::Float ? b.CreateFCmpUNE(value, zero) : b.CreateICmpNE(value, zero);
    default: throw GenerationError("no conversion between these types");
  }
}

Value Generator::Convert(const Value& value, const Type& to) {
  if (value.type == to) return value;
  // A conversion to or from a matrix only changes the type label and emits nothing, so the value
  // must already have the target's register form.
  if (to.IsMatrix() || value.type.IsMatrix()) return {value.v, to};
  return {ConvertScalar(value.v, value.type.ComponentBase(), to.ComponentBase()), to};
}

// ---- operators ----

namespace {

// Applies f to matching columns (matrices) or to the values themselves.
template <class F>
llvm::Value* Pairwise(Generator& g, const Type& type, llvm::Value* a, llvm::Value* c, F f) {
  // Scalars and vectors go to f whole. A matrix is an LLVM array of column vectors, which
  // arithmetic instructions do not accept, hence the loop over columns.
  if (!type.IsMatrix()) return f(a, c);
  llvm::Value* out = llvm::UndefValue::get(a->getType());
  for (int i = 0; i < type.size; ++i)
    out = g.b.CreateInsertValue(out, f(g.Column(a, i), g.Column(c, i)), {static_cast<unsigned>(i)});
  return out;
}

}  // namespace

// Both operands are already generated. The order of the tests matters: comparisons and
// linear-algebra products must be picked out first, since whatever falls through is computed
// component by component, which for two matrices would be a different product.
Value Generator::Binary(const std::string& op, const Value& left, const Value& right, const Type& result) {
  const Type& lt = left.type;
  const Type& rt = right.type;
  if (op == "==" || op == "!=") {
    // Defining != as the negation of Equal keeps the two exact opposites: with a NaN component, ==
    // is false and != is true.
    llvm::Value* equal = Equal(left, right);
    return {op == "==" ? equal : b.CreateNot(equal), result};
  }
  if (op == "<" || op == ">" || op == "<=" || op == ">=") {
    llvm::Value* v = nullptr;
    // These are ordered comparisons, so all four are false when either side is NaN; a >= b is
    // therefore not the same as !(a < b).
    if (IsFloatBase(lt.base)) {
      if (op == "<") v = b.CreateFCmpOLT(left.v, right.v);
      if (op == ">") v = b.CreateFCmpOGT(left.v, right.v);
      if (op == "<=") v = b.CreateFCmpOLE(left.v, right.v);
      if (op == ">=") v = b.CreateFCmpOGE(left.v, right.v);
    } else {
      if (op == "<") v = b.CreateICmpSLT(left.v, right.v);
      if (op == ">") v = b.CreateICmpSGT(left.v, right.v);
      if (op == "<=") v = b.CreateICmpSLE(left.v, right.v);
      if (op == ">=") v = b.CreateICmpSGE(left.v, right.v);
    }
    return {v, result};
  }
  if (op == "^^") return {b.CreateXor(left.v, right.v), result};

  // Linear-algebra products.
  if (op == "*" && lt.IsMatrix() && rt.IsMatrix()) {
    const int n = lt.size;
    llvm::Value* out = llvm::UndefValue::get(RegisterType(result));
    // Column c of the product is the sum of the left matrix's columns, each scaled by one
    // component of the right matrix's column c. For n = 2, column 0 is L0 * R0[0] + L1 * R0[1].
    // The sum starts from the first term, not from zero, which would cost an addition and turn
    // -0.0 into 0.0.
    for (int c = 0; c < n; ++c) {
      llvm::Value* rc = Column(right.v, c);
      llvm::Value* sum = nullptr;
      for (int k = 0; k < n; ++k) {
        llvm::Value* term = b.CreateFMul(Column(left.v, k), Splat(b.CreateExtractElement(rc, static_cast<uint64_t>(k)), Type::Vector(BaseType::Float, n)));
        sum = sum == nullptr ? term : b.CreateFAdd(sum, term);
      }
      out = b.CreateInsertValue(out, sum, {static_cast<unsigned>(c)});
    }
    return {out, result};
  }
  if (op == "*" && lt.IsMatrix() && rt.IsVector()) {
    const int n = lt.size;
    llvm::Value* sum = nullptr;
    // The same scheme as one column of the matrix product: the vector's component c scales column
    // c of the matrix, and the scaled columns are added.
    for (int c = 0; c < n; ++c) {
      llvm::Value* term = b.CreateFMul(Column(left.v, c), Splat(b.CreateExtractElement(right.v, static_cast<uint64_t>(c)), rt));
      sum = sum == nullptr ? term : b.CreateFAdd(sum, term);
    }
    return {sum, result};
  }
  if (op == "*" && lt.IsVector() && rt.IsMatrix()) {
    const int n = rt.size;
    std::vector<llvm::Value*> components;
    // With the vector on the left, component c is the dot product of the vector and column c, its
    // terms added from row 0 upward.
    for (int c = 0; c < n; ++c) {
      llvm::Value* product = b.CreateFMul(left.v, Column(right.v, c));
      llvm::Value* sum = b.CreateExtractElement(product, uint64_t{0});
      for (int r = 1; r < n; ++r) sum = b.CreateFAdd(sum, b.CreateExtractElement(product, static_cast<uint64_t>(r)));
      components.push_back(sum);
    }
    return FromComponents(result, components);
  }

  // Component-wise, a scalar operand broadcast to the other's shape.
  llvm::Value* l = left.v;
  llvm::Value* r = right.v;
  // The scalar takes the result's shape, because Pairwise needs both sides alike. A matrix with a
  // scalar also arrives here, as the products above take only matrices and vectors, so the scalar
  // reaches every component and not just the diagonal.
  if (lt.IsScalar() && !rt.IsScalar()) l = Splat(l, result);
  if (rt.IsScalar() && !lt.IsScalar()) r = Splat(r, result);
  const bool isFloat = IsFloatBase(result.base);
  auto apply = [&](llvm::Value* x, llvm::Value* y) -> llvm::Value* {
    if (isFloat) {
      if (op == "+") return b.CreateFAdd(x, y);
      if (op == "-") return b.CreateFSub(x, y);
      if (op == "*") return b.CreateFMul(x, y);
      if (op == "/") return b.CreateFDiv(x, y);
      throw GenerationError("operator '" + op + "' on floats");
    }
    // Built from the operand's own type, these constants become vectors for vector operands, so
    // the tests and selects below decide lane by lane.
    llvm::Value* zero = llvm::Constant::getNullValue(x->getType());
    llvm::Value* one = llvm::ConstantInt::get(x->getType(), 1);
    llvm::Value* minusOne = llvm::ConstantInt::getSigned(x->getType(), -1);
    if (op == "+") return b.CreateAdd(x, y);
    if (op == "-") return b.CreateSub(x, y);
    if (op == "*") return b.CreateMul(x, y);
    if (op == "/") {
      // x / 0 is 0; INT_MIN / -1 is INT_MIN.
      llvm::Value* byZero = b.CreateICmpEQ(y, zero);
      llvm::Value* overflow = b.CreateAnd(b.CreateICmpEQ(x, llvm::ConstantInt::get(x->getType(), 0x80000000ULL)),
                                          b.CreateICmpEQ(y, minusOne));
      // LLVM leaves both cases undefined, and one bad lane would spoil the whole vector, so the
      // divisor is replaced by 1 before dividing and the result corrected after. 7 / 0 divides 7
      // by 1 and then selects 0.
      llvm::Value* safe = b.CreateSelect(b.CreateOr(byZero, overflow), one, y);
      llvm::Value* quotient = b.CreateSDiv(x, safe);
      quotient = b.CreateSelect(overflow, x, quotient);
      return b.CreateSelect(byZero, zero, quotient);
    }
    if (op == "%") {
      // x % 0 and x % -1 are 0.
      llvm::Value* trivial = b.CreateOr(b.CreateICmpEQ(y, zero), b.CreateICmpEQ(y, minusOne));
      // The divisor is swapped before the remainder for the same reason as in division. Treating
      // every -1 alike is exact, since any int leaves remainder 0. Otherwise the result takes the
      // dividend's sign: -7 % 3 is -1.
      llvm::Value* remainder = b.CreateSRem(x, b.CreateSelect(trivial, one, y));
      return b.CreateSelect(trivial, zero, remainder);
    }
    if (op == "&") return b.CreateAnd(x, y);
    if (op == "|") return b.CreateOr(x, y);
    if (op == "^") return b.CreateXor(x, y);
    // A shift by 32 or more gives poison in LLVM, so only the low five bits of the count are used:
    // 1 << 33 becomes 1 << 1, which is 2, and a count of -1 shifts by 31.
    llvm::Value* count = b.CreateAnd(y, llvm::ConstantInt::get(y->getType(), 31));
    if (op == "<<") return b.CreateShl(x, count);
    // The arithmetic shift copies the sign bit: -8 >> 1 is -4.
    if (op == ">>") return b.CreateAShr(x, count);
    throw GenerationError("operator '" + op + "' on ints");
  };
  return {Pairwise(*this, result, l, r, apply), result};
}

llvm::Value* Generator::Equal(const Value& left, const Value& right) {
  // Yields a single bit for the whole value. Both sides must have the same type, as only the left
  // one's is consulted. For arrays and structs v is an address, and the elements or members are
  // loaded and compared recursively; anything else is compared in registers.
  const Type& type = left.type;
  if (type.IsArray()) {
    const Type element = type.Element();
    const long long bytes = compiler::SizeInBytes(element);
    // A loop over the elements, ending at the first difference.
    llvm::BasicBlock* before = b.GetInsertBlock();
    auto* head = llvm::BasicBlock::Create(context, "eq.head", fn.function);
    auto* body = llvm::BasicBlock::Create(context, "eq.body", fn.function);
    auto* done = llvm::BasicBlock::Create(context, "eq.done", fn.function);
    b.CreateBr(head);
    b.SetInsertPoint(head);
    llvm::PHINode* index = b.CreatePHI(i64, 2, "i");
    index->addIncoming(b.getInt64(0), before);
    // The test comes before the first load, so an array of length zero reads nothing and compares
    // equal.
    b.CreateCondBr(b.CreateICmpULT(index, b.getInt64(static_cast<uint64_t>(type.arrayLength))), body, done);
    b.SetInsertPoint(body);
    llvm::Value* offset = b.CreateMul(index, b.getInt64(static_cast<uint64_t>(bytes)));
    llvm::Value* same = Equal(Load(Place{Offset(left.v, offset), element}), Load(Place{Offset(right.v, offset), element}));
    // Comparing the elements may itself have opened blocks, as with an element struct that holds
    // an array. The phis need the block that really branches, which then is no longer eq.body.
    llvm::BasicBlock* bodyEnd = b.GetInsertBlock();
    index->addIncoming(b.CreateAdd(index, b.getInt64(1)), bodyEnd);
    b.CreateCondBr(same, head, done);
    b.SetInsertPoint(done);
    llvm::PHINode* result = b.CreatePHI(b.getInt1Ty(), 2, "eq");
    // Arriving from the head means that the index ran out with no difference found; arriving from
    // the body means that the last pair differed.
    result->addIncoming(b.getTrue(), head);
    result->addIncoming(b.getFalse(), bodyEnd);
    return result;
  }
  if (type.base == BaseType::Struct) {
    llvm::Value* all = b.getTrue();
    long long offset = 0;
    // Members lie one after another at the running sum of their sizes, the layout Construct
    // writes. Unlike the array loop, this has no early exit at struct level: each member is
    // compared and the bits are combined.
    for (const compiler::Member& member : type.structure->members) {
      const Value l = Load(Place{Offset(left.v, offset), member.type});
      const Value r = Load(Place{Offset(right.v, offset), member.type});
      all = b.CreateAnd(all, Equal(l, r));
      offset += compiler::SizeInBytes(member.type);
    }
    return all;
  }
  llvm::Value* all = b.getTrue();
  const std::vector<llvm::Value*> ls = Components(left);
  const std::vector<llvm::Value*> rs = Components(right);
  // The float comparison is ordered: a value holding NaN is unequal even to itself, and 0.0 equals
  // -0.0. Arrays and structs inherit this through the recursion.
  const bool isFloat = IsFloatBase(type.base);
  for (size_t i = 0; i < ls.size(); ++i)
    all = b.CreateAnd(all, isFloat ? b.CreateFCmpOEQ(ls[i], rs[i]) : b.CreateICmpEQ(ls[i], rs[i]));
  return all;
}

// ---- constructors ----

Value Generator::Construct(const Expr& call, const std::vector<Value>& args) {
  // The arguments arrive already generated, in source order. The special forms are tested before
  // the general one at the end, which would reject a single scalar for a vector as too few
  // components.
  const Type& type = call.type;
  if (type.base == BaseType::Struct) {
    llvm::Value* slot = Temporary(type, "struct");
    long long offset = 0;
    const auto& members = type.structure->members;
    for (size_t m = 0; m < members.size(); ++m) {
      // Arguments are stored without conversion, so there must be one for each member, already of
      // the member's type. The struct's value is the address of this slot.
      Store(Place{Offset(slot, offset), members[m].type}, args[m]);
      offset += compiler::SizeInBytes(members[m].type);
    }
    return {slot, type};
  }
  if (type.base == BaseType::Primitive) return {Int(0), type};
  const BaseType to = type.ComponentBase();
  if (type.IsScalar()) {
    // A scalar keeps only the first component of its first argument: a float made from a
    // three-component vector takes component 0.
    llvm::Value* first = Components(args[0])[0];
    return {ConvertScalar(first, args[0].type.ComponentBase(), to), type};
  }
  if (args.size() == 1 && args[0].type.IsScalar()) {
    llvm::Value* s = ConvertScalar(args[0].v, args[0].type.ComponentBase(), to);
    if (!type.IsMatrix()) return {Splat(s, type), type};
    std::vector<llvm::Value*> components;
    // A lone scalar fills a vector but only the diagonal of a matrix: a 2x2 matrix from 3 has the
    // components 3, 0, 0, 3.
    for (int c = 0; c < type.size; ++c)
      for (int r = 0; r < type.size; ++r) components.push_back(c == r ? s : Float(0.0f));
    return FromComponents(type, components);
  }
  if (args.size() == 1 && args[0].type.IsMatrix() && type.IsMatrix()) {
    const int m = args[0].type.size, n = type.size;
    const std::vector<llvm::Value*> from = Components(args[0]);
    std::vector<llvm::Value*> components;
    // The overlap of the two matrices is copied and the rest comes from the identity. A 2x2 matrix
    // with components a, b, c, d grows to the 3x3 matrix a, b, 0, c, d, 0, 0, 0, 1; shrinking
    // drops the outer rows and columns. The source index uses m, its own size, as stride.
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r)
        components.push_back(c < m && r < m ? from[static_cast<size_t>(c * m + r)] : Float(c == r ? 1.0f : 0.0f));
    return FromComponents(type, components);
  }
  // The arguments are flattened into one list and each component is converted from its own
  // argument's base. Surplus components are dropped, so two components made from a three-component
  // vector keep the first two; too few throw.
  std::vector<llvm::Value*> components;
  const size_t needed = static_cast<size_t>(type.Components());
  for (const Value& arg : args)
    for (llvm::Value* c : Components(arg))
      if (components.size() < needed) components.push_back(ConvertScalar(c, arg.type.ComponentBase(), to));
  if (components.size() != needed) throw GenerationError("constructor without enough components");
  return FromComponents(type, components);
}

// ---- calls of program functions ----

Value Generator::CallFunction(const Expr& call) {
  const compiler::Function* definition = DefinitionOf(call.function);
  if (definition == nullptr) throw GenerationError("'" + call.name + "' has no definition");
  llvm::Function* function = FunctionFor(definition);
  // The order is the calling convention: invocation, globals, the result slot if the return type
  // is an aggregate, then the parameters. It has to agree with the signature of the function that
  // FunctionFor returns.
  std::vector<llvm::Value*> arguments{fn.invocation, fn.globals};
  llvm::Value* result = nullptr;
  if (IsAggregate(definition->returnType)) {
    result = Temporary(definition->returnType, "result");
    arguments.push_back(result);
  }
  struct Output {
    Place place;
    llvm::Value* temporary;
    Type type;
  };
  std::vector<Output> outputs;
  for (size_t i = 0; i < call.args.size(); ++i) {
    const std::string& mode = definition->parameters[i].qualifiers.parameter;
    const Type& type = definition->parameterTypes[i];
    if (mode == "out" || mode == "inout") {
      // Output parameters are copied in and out: the callee gets the address of a temporary, and
      // the caller's place is worked out once, before the call. An index with side effects thus
      // runs once, in argument order.
      Place place = GenPlace(*call.args[i]);
      llvm::Value* temporary = Temporary(type, "out");
      if (mode == "inout") {
        Store(Place{temporary, type}, Load(place));
      } else {
        // An out parameter starts as zeros, so a callee that reads it before writing, or never
        // writes it, gives a defined result.
        b.CreateMemSet(temporary, b.getInt8(0), static_cast<uint64_t>(std::max<long long>(compiler::SizeInBytes(type), 4)),
                       llvm::MaybeAlign(4));
      }
      outputs.push_back({place, temporary, type});
      arguments.push_back(temporary);
      continue;
    }
    // An aggregate's value is an address, so it is copied to keep the callee's writes to its
    // parameter out of the caller's variable.
    arguments.push_back(CopyOf(Gen(*call.args[i])).v);
  }
  llvm::Value* returned = b.CreateCall(function, arguments);
  // Results are stored back in parameter order only after the call returns; if one variable is
  // passed to two out parameters, the later one wins.
  for (const Output& output : outputs) Store(output.place, Load(Place{output.temporary, output.type}));
  if (result != nullptr) return {result, definition->returnType};
  if (definition->returnType.IsVoid()) return {nullptr, definition->returnType};
  return {returned, definition->returnType};
}

// ---- expressions ----

llvm::Value* Generator::GenCondition(const Expr& expr) { return Gen(expr).v; }

// Emits code at the builder's insertion point and may leave that point in another block, so a
// caller that builds a phi must ask for the current block afterwards. The result holds an address
// for aggregates and null for void.
Value Generator::Gen(const Expr& e) {
  // A folded constant is taken first, whatever the kind of expression, and no code is generated
  // for its operands.
  if (e.constant) return {Constant(*e.constant), e.type};
  switch (e.kind) {
    case Expr::Kind::IntLiteral: return {Int(e.intValue), e.type};
    case Expr::Kind::FloatLiteral: return {Float(e.floatValue), e.type};
    case Expr::Kind::BoolLiteral: return {b.getInt1(e.boolValue), e.type};
    case Expr::Kind::Name:
    case Expr::Kind::Field:
    case Expr::Kind::Index: return Load(GenPlace(e));
    case Expr::Kind::Convert: return Convert(Gen(*e.args[0]), e.type);
    case Expr::Kind::Unary:
    case Expr::Kind::Postfix: {
      if (e.op == "++" || e.op == "--") {
        // Nothing is loaded or stored here and the operand's place is not generated; the
        // expression itself yields zero.
        if (DropsStore(*e.args[0])) return {ZeroRegister(e.type), e.type};
        // The place is generated once and used for both the load and the store, so a[i++]++
        // advances i a single time.
        Place place = GenPlace(*e.args[0]);
        const Value old = Load(place);
        llvm::Value* one = IsFloatBase(e.type.base) ? Float(1.0f) : Int(1);
        // The one is a scalar that Binary broadcasts, so incrementing a vector steps each of its
        // components. Ints wrap at the limits.
        const Value updated = Binary(e.op == "++" ? "+" : "-", old, Value{one, Type::Scalar(e.type.base)}, e.type);
        Store(place, updated);
        return e.kind == Expr::Kind::Postfix ? old : updated;
      }
      const Value operand = Gen(*e.args[0]);
      if (e.op == "+") return operand;
      if (e.op == "!") return {b.CreateNot(operand.v), e.type};
      if (e.op == "~") return {b.CreateNot(operand.v), e.type};
      // Negation: floats flip the sign; ints wrap.
      if (IsFloatBase(e.type.base)) return {MapColumns(e.type, operand.v, [&](llvm::Value* v) { return b.CreateFNeg(v); }), e.type};
      return {b.CreateNeg(operand.v), e.type};
    }
    case Expr::Kind::Binary: {
      if (e.op == "&&" || e.op == "||") {
        llvm::Value* left = GenCondition(*e.args[0]);
        // Taken after the left operand is generated, since a nested && or ?: there ends in a
        // different block from the one it began in.
        llvm::BasicBlock* from = b.GetInsertBlock();
        auto* right = llvm::BasicBlock::Create(context, e.op == "&&" ? "and.rhs" : "or.rhs", fn.function);
        auto* done = llvm::BasicBlock::Create(context, "logic.done", fn.function);
        if (e.op == "&&")
          b.CreateCondBr(left, right, done);
        else
          b.CreateCondBr(left, done, right);
        b.SetInsertPoint(right);
        llvm::Value* value = GenCondition(*e.args[1]);
        llvm::BasicBlock* rightEnd = b.GetInsertBlock();
        b.CreateBr(done);
        b.SetInsertPoint(done);
        llvm::PHINode* phi = b.CreatePHI(b.getInt1Ty(), 2);
        // Skipping the right operand settles the result: false for &&, true for ||. Its side
        // effects run only when the left operand leaves the answer open.
        phi->addIncoming(b.getInt1(e.op == "||"), from);
        phi->addIncoming(value, rightEnd);
        return {phi, e.type};
      }
      if (e.op == ",") {
        Gen(*e.args[0]);
        return Gen(*e.args[1]);
      }
      // The left operand is generated in full before the right, so side effects happen in source
      // order.
      const Value left = Gen(*e.args[0]);
      const Value right = Gen(*e.args[1]);
      return Binary(e.op, left, right, e.type);
    }
    case Expr::Kind::Assign: {
      // Only the value's own effects are kept (its value is discarded).
      if (DropsStore(*e.args[0])) return Gen(*e.args[1]);
      Place place = GenPlace(*e.args[0]);
      if (e.op == "=") {
        const Value value = Gen(*e.args[1]);
        Store(place, value);
        // An assigned aggregate yields the address of its target, which lets assignments of whole
        // structs or arrays be chained.
        return IsAggregate(place.type) ? Value{place.ptr, place.type} : value;
      }
      // The right side is generated before the current value is loaded, so its effects on the
      // target count: with x at 1, x += (x = 2) loads 2 and stores 4.
      const Value right = Gen(*e.args[1]);
      const Value current = Load(place);
      // Dropping the final "=" leaves the plain operator, "<<=" becoming "<<", so compound
      // assignment follows the same division and shift rules.
      const Value updated = Binary(e.op.substr(0, e.op.size() - 1), current, right, place.type);
      Store(place, updated);
      return updated;
    }
    case Expr::Kind::Conditional: {
      llvm::Value* condition = GenCondition(*e.args[0]);
      auto* yes = llvm::BasicBlock::Create(context, "cond.true", fn.function);
      auto* no = llvm::BasicBlock::Create(context, "cond.false", fn.function);
      auto* done = llvm::BasicBlock::Create(context, "cond.done", fn.function);
      // Each arm has its own block, so only the chosen one runs and has effects.
      b.CreateCondBr(condition, yes, no);
      b.SetInsertPoint(yes);
      const Value a = Gen(*e.args[1]);
      llvm::BasicBlock* yesEnd = b.GetInsertBlock();
      b.CreateBr(done);
      b.SetInsertPoint(no);
      const Value c = Gen(*e.args[2]);
      llvm::BasicBlock* noEnd = b.GetInsertBlock();
      b.CreateBr(done);
      b.SetInsertPoint(done);
      // Void arms have no value to merge, but the builder already stands in the joining block, so
      // later code continues correctly.
      if (e.type.IsVoid()) return {nullptr, e.type};
      // For aggregates the phi picks between two addresses and copies nothing. Both arms must have
      // the same register type, as the first one's is used.
      llvm::PHINode* phi = b.CreatePHI(a.v->getType(), 2);
      phi->addIncoming(a.v, yesEnd);
      phi->addIncoming(c.v, noEnd);
      return {phi, e.type};
    }
    case Expr::Kind::Call: {
      if (e.constructor) {
        std::vector<Value> args;
        for (const auto& arg : e.args) args.push_back(Gen(*arg));
        return Construct(e, args);
      }
      if (e.builtin != nullptr) return CallBuiltin(e);
      return CallFunction(e);
    }
  }
  throw GenerationError("unknown expression");
}

}  // namespace quarvel::jit::detail
