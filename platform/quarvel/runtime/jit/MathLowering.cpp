// Built-in functions: the math library through LLVM intrinsics, inline IR and
// libm, hashing, the random stream's step inline, and the runtime services
// (rays, samples, accumulate, textures) as calls of the qvrt_* functions, but
// for emissions and origin offsets, mostly inline (CodeGenRays.cpp).
#include "jit/Abi.h"
#include "jit/Generator.h"
#include "jit/Hash.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/Intrinsics.h>

#include <functional>
#include <limits>
#include <utility>

namespace quarvel::jit::detail {

namespace {

using Scalars = std::vector<llvm::Value*>;
using Matrix = std::vector<std::vector<llvm::Value*>>;  // [row][column]

// Generates the code of one built-in call. Run first asks whether the name is a runtime service:
// those go to Service, which evaluates the arguments itself, and the rest go to Math with their
// arguments already evaluated. It holds references to the generator and the call expression, so it
// is meant to live no longer than that one call.
class Lowering {
 public:
  Lowering(Generator& generator, const Expr& call) : g(generator), b(generator.b), call(call), name(call.name) {}

  Value Run() {
    // This test comes before any argument is generated, because some services need an argument as
    // a name or as a place to write to, not as a value.
    if (const char* service = ServiceName()) return Service(service);
    std::vector<Value> args;
    for (const auto& arg : call.args) args.push_back(g.Gen(*arg));
    return Math(args);
  }

 private:
  Generator& g;
  // The generator's own builder, by reference: when SetRayCone or NextRandom moves the insert
  // point to a new block, the generator goes on there too.
  llvm::IRBuilder<>& b;
  const Expr& call;
  const std::string& name;

  const Type& Result() const { return call.type; }
  // Looks at the component type, so an int vector counts as int as well.
  bool IsInt(const Value& v) const { return v.type.ComponentBase() == BaseType::Int; }

  // A value broadcast to the shape of type when it is a scalar.
  llvm::Value* Shape(const Value& v, const Type& type) { return v.type.IsScalar() && !type.IsScalar() ? g.Splat(v.v, type) : v.v; }

  // For functions that exist for single floats only: splits x, applies f to each component and
  // puts the results together again in the result type.
  Value Each(const Value& x, const std::function<llvm::Value*(llvm::Value*)>& f, const Type& result) {
    Scalars out;
    for (llvm::Value* c : g.Components(x)) out.push_back(f(c));
    return g.FromComponents(result, out);
  }

  llvm::Value* Intrinsic(llvm::Intrinsic::ID id, llvm::Value* x) { return b.CreateUnaryIntrinsic(id, x); }
  llvm::Value* Intrinsic(llvm::Intrinsic::ID id, llvm::Value* x, llvm::Value* y) { return b.CreateBinaryIntrinsic(id, x, y); }
  llvm::Value* Library(const char* function, llvm::Value* x) { return b.CreateCall(g.LibraryFunction(function, 1), {x}); }
  llvm::Value* Library(const char* function, llvm::Value* x, llvm::Value* y) {
    return b.CreateCall(g.LibraryFunction(function, 2), {x, y});
  }

  // A constant with a number in every lane (no NaN, nothing undefined).
  static bool NumberConstant(llvm::Value* v) {
    auto* constant = llvm::dyn_cast<llvm::Constant>(v);
    if (constant == nullptr) return false;
    // A scalar is settled here; the lane loop below is for fixed-length vectors.
    if (auto* number = llvm::dyn_cast<llvm::ConstantFP>(constant)) return !number->isNaN();
    auto* vector = llvm::dyn_cast<llvm::FixedVectorType>(constant->getType());
    if (vector == nullptr) return false;
    for (unsigned i = 0; i < vector->getNumElements(); ++i) {
      // A lane that is undefined, or whose value LLVM can't hand out, is no ConstantFP and makes
      // the whole vector fail the test.
      auto* lane = llvm::dyn_cast_or_null<llvm::ConstantFP>(constant->getAggregateElement(i));
      if (lane == nullptr || lane->isNaN()) return false;
    }
    return true;
  }

  // The float minimum or maximum, a NaN operand giving the other. Against a
  // constant number it is one compare and select, which the target makes
  // its single min/max instruction (a NaN compares false and selects the
  // constant); the general form checks the operands for NaN besides.
  llvm::Value* FloatMinMax(bool minimum, llvm::Value* x, llvm::Value* y) {
    // Moves a lone constant number to y, the arm a failed compare selects. min(1, x) becomes
    // min(x, 1), so a NaN in x gives 1; with the constant left in x, the same NaN would be
    // selected as the result.
    if (NumberConstant(x) && !NumberConstant(y)) std::swap(x, y);
    if (NumberConstant(y)) return b.CreateSelect(minimum ? b.CreateFCmpOLT(x, y) : b.CreateFCmpOGT(x, y), x, y);
    return Intrinsic(minimum ? llvm::Intrinsic::minnum : llvm::Intrinsic::maxnum, x, y);
  }

  // For a vector type the constant is repeated in every lane, so one expression in Math serves
  // scalars and vectors. IntLike works the same way.
  llvm::Value* FloatLike(llvm::Value* like, float value) { return llvm::ConstantFP::get(like->getType(), static_cast<double>(value)); }
  llvm::Value* IntLike(llvm::Value* like, int32_t value) {
    return llvm::ConstantInt::getSigned(like->getType(), value);
  }

  // Adds the products from the first component to the last, as scalars. Both operands need the
  // same number of components, since the count comes from x alone.
  llvm::Value* Dot(const Value& x, const Value& y) {
    const Scalars xs = g.Components(x), ys = g.Components(y);
    llvm::Value* sum = b.CreateFMul(xs[0], ys[0]);
    for (size_t i = 1; i < xs.size(); ++i) sum = b.CreateFAdd(sum, b.CreateFMul(xs[i], ys[i]));
    return sum;
  }

  // ---- matrices on scalars ----

  Matrix Elements(const Value& m) {
    // Square matrices only: size is both the row and the column count. Components come column by
    // column, so in a 3x3 matrix row 2 of column 1 is component 5.
    const int n = m.type.size;
    const Scalars c = g.Components(m);
    Matrix out(static_cast<size_t>(n), Scalars(static_cast<size_t>(n)));
    for (int col = 0; col < n; ++col)
      for (int row = 0; row < n; ++row) out[static_cast<size_t>(row)][static_cast<size_t>(col)] = c[static_cast<size_t>(col * n + row)];
    return out;
  }
  // Undoes Elements. The column loop has to stay the outer one to give the components back in
  // column order.
  Value FromElements(const Matrix& m, const Type& type) {
    const int n = type.size;
    Scalars c;
    for (int col = 0; col < n; ++col)
      for (int row = 0; row < n; ++row) c.push_back(m[static_cast<size_t>(row)][static_cast<size_t>(col)]);
    return g.FromComponents(type, c);
  }
  // Leaves out one row and one column. It only rearranges values that already exist and emits no
  // instruction.
  static Matrix Minor(const Matrix& m, size_t row, size_t col) {
    Matrix out;
    for (size_t r = 0; r < m.size(); ++r) {
      if (r == row) continue;
      Scalars line;
      for (size_t c = 0; c < m.size(); ++c)
        if (c != col) line.push_back(m[r][c]);
      out.push_back(line);
    }
    return out;
  }
  // Expands along row 0 with alternating signs. The recursion runs while code is generated, so the
  // generated code is straight-line arithmetic: 9 multiplications for a 3x3 matrix and 40 for a
  // 4x4. The 1x1 case is needed by Inverse, whose minors of a 2x2 matrix are single elements.
  llvm::Value* Determinant(const Matrix& m) {
    if (m.size() == 1) return m[0][0];
    if (m.size() == 2) return b.CreateFSub(b.CreateFMul(m[0][0], m[1][1]), b.CreateFMul(m[0][1], m[1][0]));
    llvm::Value* sum = nullptr;
    for (size_t c = 0; c < m.size(); ++c) {
      llvm::Value* term = b.CreateFMul(m[0][c], Determinant(Minor(m, 0, c)));
      sum = sum == nullptr ? term : (c % 2 == 0 ? b.CreateFAdd(sum, term) : b.CreateFSub(sum, term));
    }
    return sum;
  }
  // The transposed cofactors times the reciprocal of the determinant.
  Value Inverse(const Value& value) {
    const Matrix m = Elements(value);
    const size_t n = m.size();
    llvm::Value* det = Determinant(m);
    llvm::Value* singular = b.CreateFCmpOEQ(det, g.Float(0.0f));
    // A determinant of exactly zero makes the scale 0, which gives a zero matrix for finite
    // cofactors. The division is computed either way and the select drops its infinity. A
    // determinant that is merely small is divided by as usual.
    llvm::Value* scale = b.CreateSelect(singular, g.Float(0.0f), b.CreateFDiv(g.Float(1.0f), det));
    Matrix out(n, Scalars(n));
    for (size_t r = 0; r < n; ++r)
      for (size_t c = 0; c < n; ++c) {
        // Row and column are exchanged on purpose, which does the transposing. For the 2x2 matrix
        // with rows (a, b) and (c, d), element [0][1] takes Minor(m, 1, 0), which is b, and the
        // odd index sum negates it: -b / det.
        llvm::Value* cofactor = Determinant(Minor(m, c, r));
        if ((r + c) % 2 == 1) cofactor = b.CreateFNeg(cofactor);
        out[r][c] = b.CreateFMul(cofactor, scale);
      }
    return FromElements(out, value.type);
  }

  // ---- hashing ----

  llvm::Value* Mix(llvm::Value* x) {
    // The shifts are logical and the products wrap at 32 bits. Each step can be undone, as both
    // multipliers are odd, so two different inputs never mix to the same output.
    x = b.CreateXor(x, b.CreateLShr(x, 16));
    x = b.CreateMul(x, g.Int(0x7feb352d));
    x = b.CreateXor(x, b.CreateLShr(x, 15));
    x = b.CreateMul(x, g.Int(static_cast<int32_t>(0x846ca68bu)));
    return b.CreateXor(x, b.CreateLShr(x, 16));
  }
  // Each component is XORed into the running hash before the next mix, so the order counts: (1, 2)
  // and (2, 1) take different paths. The components must be 32-bit integers for the XOR to be
  // valid.
  llvm::Value* HashOf(const Value& v) {
    llvm::Value* h = g.Int(static_cast<int32_t>(kHashSeed));
    for (llvm::Value* c : g.Components(v)) h = Mix(b.CreateXor(h, c));
    // Clears the sign bit, so the shader gets an int from 0 to 2147483647. qvHashToFloat depends
    // on these 31 bits.
    return b.CreateAnd(h, g.Int(0x7fffffff));
  }

  // qvrt_set_ray_cone inline: the emitter's start takes the cone when rays
  // carry cones (an invocation without an emitter has no rays to give it).
  // As a call of the runtime it ended every vector register the code kept
  // across it, once a camera sample.
  void SetRayCone(llvm::Value* width, llvm::Value* spread) {
    llvm::LoadInst* emitter = b.CreateAlignedLoad(
        g.ptrType, g.Offset(g.fn.invocation, static_cast<long long>(offsetof(QvInvocation, emitter))), llvm::Align(8),
        "emitter");
    g.MarkInvariant(emitter);
    llvm::Function* function = b.GetInsertBlock()->getParent();
    auto* open = llvm::BasicBlock::Create(g.context, "cone.open", function);
    auto* set = llvm::BasicBlock::Create(g.context, "cone.set", function);
    auto* done = llvm::BasicBlock::Create(g.context, "cone.done", function);
    // The flag is read through the emitter pointer, so that load has to sit in its own block
    // behind the null test.
    b.CreateCondBr(b.CreateIsNull(emitter), done, open);
    b.SetInsertPoint(open);
    llvm::Value* cones = b.CreateAlignedLoad(
        g.i32, g.Offset(emitter, static_cast<long long>(offsetof(QvEmitter, rayCones))), llvm::Align(4), "cones");
    b.CreateCondBr(b.CreateICmpNE(cones, g.Int(0)), set, done);
    b.SetInsertPoint(set);
    // The fields lie in a record nested in the emitter, so an address is the record's offset in
    // QvEmitter plus the field's offset in QvRayRecord.
    const auto start = static_cast<long long>(offsetof(QvEmitter, start));
    b.CreateAlignedStore(width, g.Offset(emitter, start + static_cast<long long>(offsetof(QvRayRecord, coneWidth))),
                         llvm::Align(4));
    b.CreateAlignedStore(spread, g.Offset(emitter, start + static_cast<long long>(offsetof(QvRayRecord, coneSpread))),
                         llvm::Align(4));
    b.CreateBr(done);
    // Code generated after this call belongs in the block where all three paths meet.
    b.SetInsertPoint(done);
  }

  // The next number of the invocation's stream in [0, 1), as
  // trace/Random.h's NextRandomFloat makes it: the PCG32 step inline on the
  // state QvInvocation::random points at; 0 when it points nowhere (setup
  // and vertex stages have no stream).
  llvm::Value* NextRandom() {
    // Set while generating, so it says that the code contains a draw, not that one is executed.
    g.drawsNumbers = true;
    llvm::LoadInst* state = b.CreateAlignedLoad(
        g.ptrType, g.Offset(g.fn.invocation, static_cast<long long>(offsetof(QvInvocation, random))), llvm::Align(8),
        "random");
    g.MarkInvariant(state);
    llvm::Function* function = b.GetInsertBlock()->getParent();
    // Remembered before the branch is made, because the phi below must name the block the null
    // path comes from, and that is whichever block the builder stood in.
    llvm::BasicBlock* none = b.GetInsertBlock();
    auto* step = llvm::BasicBlock::Create(g.context, "random.step", function);
    auto* done = llvm::BasicBlock::Create(g.context, "random.done", function);
    b.CreateCondBr(b.CreateIsNull(state), done, step);
    b.SetInsertPoint(step);
    // The output is made from the state before the step. It stays in a register, so storing the
    // advanced state first does not disturb it.
    llvm::Value* old = b.CreateAlignedLoad(g.i64, state, llvm::Align(8));
    b.CreateAlignedStore(b.CreateAdd(b.CreateMul(old, b.getInt64(kQvRandomMultiplier)), b.getInt64(kQvRandomIncrement)),
                         state, llvm::Align(8));
    // Folds the high bits down and keeps 32 of them; the top five bits of the old state, 0 to 31,
    // then choose the rotation.
    llvm::Value* shifted = b.CreateTrunc(b.CreateLShr(b.CreateXor(b.CreateLShr(old, 18), old), 27), g.i32);
    llvm::Value* rotation = b.CreateTrunc(b.CreateLShr(old, 59), g.i32);
    // A funnel shift with the same word on both sides is a rotation to the right, and it is well
    // defined for a rotation of 0, where a pair of plain shifts would need a shift by 32.
    llvm::Value* bits = b.CreateIntrinsic(llvm::Intrinsic::fshr, {g.i32}, {shifted, shifted, rotation});
    // Only 24 bits are kept, which a float holds exactly, so the largest result is
    // 16777215/16777216. Converting all 32 bits could round up to 1.
    llvm::Value* number = b.CreateFMul(b.CreateUIToFP(b.CreateLShr(bits, 8), g.f32), g.Float(0x1p-24f));
    b.CreateBr(done);
    b.SetInsertPoint(done);
    llvm::PHINode* result = b.CreatePHI(g.f32, 2);
    result->addIncoming(g.Float(0.0f), none);
    result->addIncoming(number, step);
    return result;
  }

  // ---- the math library ----

  Value Math(const std::vector<Value>& a) {
    // Tests the name case by case and returns from the first match. LLVM arithmetic works on whole
    // vectors, so most cases handle scalars and vectors with the same instructions; those that
    // need single components split the value first. Argument counts and types are taken as given.
    const Type& result = Result();
    auto each = [&](const std::function<llvm::Value*(llvm::Value*)>& f) { return Each(a[0], f, result); };
    using ID = llvm::Intrinsic::ID;
    auto unary = [&](ID id) { return Value{Intrinsic(id, a[0].v), result}; };
    if (name == "radians") return {b.CreateFMul(a[0].v, g.Splat(g.Float(0.017453292519943295f), result)), result};
    if (name == "degrees") return {b.CreateFMul(a[0].v, g.Splat(g.Float(57.29577951308232f), result)), result};
    if (name == "sin") return unary(llvm::Intrinsic::sin);
    if (name == "cos") return unary(llvm::Intrinsic::cos);
    if (name == "exp") return unary(llvm::Intrinsic::exp);
    if (name == "log") return unary(llvm::Intrinsic::log);
    if (name == "exp2") return unary(llvm::Intrinsic::exp2);
    if (name == "log2") return unary(llvm::Intrinsic::log2);
    if (name == "sqrt") return unary(llvm::Intrinsic::sqrt);
    if (name == "floor") return unary(llvm::Intrinsic::floor);
    if (name == "ceil") return unary(llvm::Intrinsic::ceil);
    if (name == "trunc") return unary(llvm::Intrinsic::trunc);
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (name == "round") return unary(llvm::Intrinsic::round);
    if (name == "pow") return {Intrinsic(llvm::Intrinsic::pow, a[0].v, a[1].v), result};
    // These are called from libm once per component, through Each.
    static const std::pair<const char*, const char*> kLibrary[] = {
        {"tan", "tanf"}, {"asin", "asinf"}, {"acos", "acosf"}, {"sinh", "sinhf"}, {"cosh", "coshf"}, {"tanh", "tanhf"}};
    // The init-capture copies the name out of the structured binding, which a C++17 lambda cannot
    // capture directly.
    for (const auto& [builtin, function] : kLibrary)
      if (name == builtin) return each([&, f = function](llvm::Value* x) { return Library(f, x); });
    if (name == "atan" && a.size() == 1) return each([&](llvm::Value* x) { return Library("atanf", x); });
    // With two arguments the first is y and the second x, and the signs of both choose the
    // quadrant: atan(1, -1) is about 2.356, where the atan of their quotient would be about
    // -0.785.
    if (name == "atan") {
      const Scalars ys = g.Components(a[0]), xs = g.Components(a[1]);
      Scalars out;
      for (size_t i = 0; i < ys.size(); ++i) out.push_back(Library("atan2f", ys[i], xs[i]));
      return g.FromComponents(result, out);
    }
    if (name == "inversesqrt") return {b.CreateFDiv(g.Splat(g.Float(1.0f), result), Intrinsic(llvm::Intrinsic::sqrt, a[0].v)), result};
    if (name == "abs") {
      if (!IsInt(a[0])) return unary(llvm::Intrinsic::fabs);
      llvm::Value* x = a[0].v;
      // The smallest int has no positive counterpart; its negation wraps and gives the same value
      // back.
      return {b.CreateSelect(b.CreateICmpSLT(x, IntLike(x, 0)), b.CreateNeg(x), x), result};
    }
    if (name == "sign") {
      llvm::Value* x = a[0].v;
      if (IsInt(a[0]))
        return {b.CreateSelect(b.CreateICmpSGT(x, IntLike(x, 0)), IntLike(x, 1),
                               b.CreateSelect(b.CreateICmpSLT(x, IntLike(x, 0)), IntLike(x, -1), IntLike(x, 0))),
                result};
      // Both compares are ordered, so a NaN fails them and gives 0, as either zero does.
      return {b.CreateSelect(b.CreateFCmpOGT(x, FloatLike(x, 0.0f)), FloatLike(x, 1.0f),
                             b.CreateSelect(b.CreateFCmpOLT(x, FloatLike(x, 0.0f)), FloatLike(x, -1.0f), FloatLike(x, 0.0f))),
              result};
    }
    // Measured from the floor, so negative input counts upwards: -0.25 gives 0.75.
    if (name == "fract") return {b.CreateFSub(a[0].v, Intrinsic(llvm::Intrinsic::floor, a[0].v)), result};
    if (name == "mod") {
      llvm::Value* x = a[0].v;
      llvm::Value* y = Shape(a[1], result);
      // Flooring the quotient gives the result the sign of y: mod(-1, 3) is -1 - 3 * -1 = 2, where
      // a truncating remainder would be -1.
      return {b.CreateFSub(x, b.CreateFMul(y, Intrinsic(llvm::Intrinsic::floor, b.CreateFDiv(x, y)))), result};
    }
    if (name == "min" || name == "max") {
      llvm::Value* y = Shape(a[1], result);
      if (IsInt(a[0])) return {Intrinsic(name == "min" ? llvm::Intrinsic::smin : llvm::Intrinsic::smax, a[0].v, y), result};
      return {FloatMinMax(name == "min", a[0].v, y), result};
    }
    // The lower bound is applied first and the upper one last, so with crossed bounds the upper
    // one wins: clamp(5, 8, 3) goes to 8 and then to 3. A NaN in a float x becomes the lower bound
    // when that is a number.
    if (name == "clamp") {
      llvm::Value* lo = Shape(a[1], result);
      llvm::Value* hi = Shape(a[2], result);
      if (IsInt(a[0]))
        return {Intrinsic(llvm::Intrinsic::smin, Intrinsic(llvm::Intrinsic::smax, a[0].v, lo), hi), result};
      return {FloatMinMax(true, FloatMinMax(false, a[0].v, lo), hi), result};
    }
    if (name == "mix") {
      llvm::Value* x = a[0].v;
      // The factor is not limited to 0..1: mix(2, 6, 0.25) is 3 and mix(2, 6, 1.5) is 8. Only the
      // factor may be a scalar beside vectors, hence the one Shape.
      return {b.CreateFAdd(x, b.CreateFMul(b.CreateFSub(a[1].v, x), Shape(a[2], result))), result};
    }
    if (name == "step") {
      llvm::Value* edge = Shape(a[0], result);
      llvm::Value* x = a[1].v;
      // x equal to the edge gives 1, and so does a NaN, which fails the compare.
      return {b.CreateSelect(b.CreateFCmpOLT(x, edge), FloatLike(x, 0.0f), FloatLike(x, 1.0f)), result};
    }
    if (name == "smoothstep") {
      llvm::Value* e0 = Shape(a[0], result);
      llvm::Value* e1 = Shape(a[1], result);
      llvm::Value* x = a[2].v;
      llvm::Value* t = b.CreateFDiv(b.CreateFSub(x, e0), b.CreateFSub(e1, e0));
      // Also settles equal edges: the quotient is then infinite and clamps to 0 or 1, or is NaN
      // for x on the edge, which the constant 0 replaces. For edges 0 and 2 and x = 0.5, t is 0.25
      // and the result 0.0625 * 2.5 = 0.15625.
      t = FloatMinMax(true, FloatMinMax(false, t, FloatLike(x, 0.0f)), FloatLike(x, 1.0f));
      return {b.CreateFMul(b.CreateFMul(t, t), b.CreateFSub(FloatLike(x, 3.0f), b.CreateFMul(FloatLike(x, 2.0f), t))), result};
    }
    // An unordered compare of a value with itself is true for NaN alone.
    if (name == "isnan") return {b.CreateFCmpUNO(a[0].v, a[0].v), result};
    if (name == "isinf") {
      llvm::Value* x = a[0].v;
      // Taking the absolute value lets one compare catch both infinities.
      return {b.CreateFCmpOEQ(Intrinsic(llvm::Intrinsic::fabs, x), FloatLike(x, std::numeric_limits<float>::infinity())), result};
    }
    if (name == "dot") return {Dot(a[0], a[1]), result};
    if (name == "length") return {Intrinsic(llvm::Intrinsic::sqrt, Dot(a[0], a[0])), result};
    if (name == "distance") {
      const Value d{b.CreateFSub(a[0].v, a[1].v), a[0].type};
      return {Intrinsic(llvm::Intrinsic::sqrt, Dot(d, d)), result};
    }
    if (name == "normalize") {
      llvm::Value* length = Intrinsic(llvm::Intrinsic::sqrt, Dot(a[0], a[0]));
      llvm::Value* scaled = b.CreateFDiv(a[0].v, g.Splat(length, result));
      // A zero vector comes back as zero instead of the NaN of 0 / 0. The quotient is computed
      // regardless, and one condition chooses for the whole vector.
      return {b.CreateSelect(b.CreateFCmpOEQ(length, g.Float(0.0f)), g.ZeroRegister(result), scaled), result};
    }
    if (name == "cross") {
      const Scalars x = g.Components(a[0]), y = g.Components(a[1]);
      // term(i, j) is x[i]*y[j] - x[j]*y[i]. The index pairs below go round cyclically: for (1, 0,
      // 0) and (0, 1, 0) just term(0, 1) is 1, giving (0, 0, 1).
      auto term = [&](int i, int j) { return b.CreateFSub(b.CreateFMul(x[i], y[j]), b.CreateFMul(x[j], y[i])); };
      return g.FromComponents(result, {term(1, 2), term(2, 0), term(0, 1)});
    }
    if (name == "faceforward") {
      // A dot product of exactly zero, or NaN, counts as not facing and returns the negated
      // vector.
      llvm::Value* facing = b.CreateFCmpOLT(Dot(a[2], a[1]), g.Float(0.0f));
      return {b.CreateSelect(facing, a[0].v, b.CreateFNeg(a[0].v)), result};
    }
    if (name == "reflect") {
      llvm::Value* d = Dot(a[1], a[0]);
      // The second argument has to be of unit length for a true mirror image. (1, -1, 0) about (0,
      // 1, 0) has d = -1 and becomes (1, 1, 0).
      return {b.CreateFSub(a[0].v, b.CreateFMul(g.Splat(b.CreateFMul(g.Float(2.0f), d), result), a[1].v)), result};
    }
    if (name == "refract") {
      llvm::Value* d = Dot(a[1], a[0]);
      llvm::Value* eta = a[2].v;
      llvm::Value* k = b.CreateFSub(g.Float(1.0f),
                                    b.CreateFMul(b.CreateFMul(eta, eta), b.CreateFSub(g.Float(1.0f), b.CreateFMul(d, d))));
      llvm::Value* along = b.CreateFAdd(b.CreateFMul(eta, d), Intrinsic(llvm::Intrinsic::sqrt, k));
      llvm::Value* refracted = b.CreateFSub(b.CreateFMul(g.Splat(eta, result), a[0].v), b.CreateFMul(g.Splat(along, result), a[1].v));
      // k below zero means total internal reflection and gives the zero vector. The square root
      // above is then NaN, but the select discards it. With eta 1.5 and d = -0.5, k is 1 - 2.25 *
      // 0.75 = -0.6875.
      return {b.CreateSelect(b.CreateFCmpOLT(k, g.Float(0.0f)), g.ZeroRegister(result), refracted), result};
    }
    if (name == "matrixCompMult") {
      // A matrix register is an aggregate of column vectors. It starts undefined, so the loop has
      // to insert every column.
      llvm::Value* out = llvm::UndefValue::get(g.RegisterType(result));
      for (int c = 0; c < result.size; ++c)
        out = b.CreateInsertValue(out, b.CreateFMul(g.Column(a[0].v, c), g.Column(a[1].v, c)), {static_cast<unsigned>(c)});
      return {out, result};
    }
    if (name == "transpose") {
      Matrix m = Elements(a[0]);
      // The copy just supplies the shape; the loop overwrites all of it while reading from m. No
      // instruction is emitted for the exchange itself.
      Matrix t = m;
      for (size_t r = 0; r < m.size(); ++r)
        for (size_t c = 0; c < m.size(); ++c) t[r][c] = m[c][r];
      return FromElements(t, result);
    }
    if (name == "determinant") return {Determinant(Elements(a[0])), result};
    if (name == "inverse") return Inverse(a[0]);
    if (name == "outerProduct") {
      llvm::Value* out = llvm::UndefValue::get(g.RegisterType(result));
      // Column c is the first vector times component c of the second: (1, 2) and (3, 4) give the
      // columns (3, 6) and (4, 8).
      for (int c = 0; c < result.size; ++c)
        out = b.CreateInsertValue(out, b.CreateFMul(a[0].v, g.Splat(b.CreateExtractElement(a[1].v, static_cast<uint64_t>(c)), a[0].type)),
                                  {static_cast<unsigned>(c)});
      return {out, result};
    }
    if (name == "lessThan" || name == "lessThanEqual" || name == "greaterThan" || name == "greaterThanEqual" ||
        name == "equal" || name == "notEqual") {
      const BaseType base = a[0].type.ComponentBase();
      llvm::Value* x = a[0].v;
      llvm::Value* y = a[1].v;
      // Float operands need the float compares; whatever is not float takes the integer ones
      // below, with signed order.
      if (base == BaseType::Float) {
        if (name == "lessThan") return {b.CreateFCmpOLT(x, y), result};
        if (name == "lessThanEqual") return {b.CreateFCmpOLE(x, y), result};
        if (name == "greaterThan") return {b.CreateFCmpOGT(x, y), result};
        if (name == "greaterThanEqual") return {b.CreateFCmpOGE(x, y), result};
        if (name == "equal") return {b.CreateFCmpOEQ(x, y), result};
        // The one unordered compare of this group: notEqual has to be true when an operand is NaN,
        // as the exact opposite of equal.
        return {b.CreateFCmpUNE(x, y), result};
      }
      if (name == "lessThan") return {b.CreateICmpSLT(x, y), result};
      if (name == "lessThanEqual") return {b.CreateICmpSLE(x, y), result};
      if (name == "greaterThan") return {b.CreateICmpSGT(x, y), result};
      if (name == "greaterThanEqual") return {b.CreateICmpSGE(x, y), result};
      if (name == "equal") return {b.CreateICmpEQ(x, y), result};
      return {b.CreateICmpNE(x, y), result};
    }
    if (name == "any" || name == "all") {
      const Scalars c = g.Components(a[0]);
      llvm::Value* out = c[0];
      // Folds the lanes into a single bit. There is no short circuit, as the argument has been
      // evaluated already.
      for (size_t i = 1; i < c.size(); ++i) out = name == "any" ? b.CreateOr(out, c[i]) : b.CreateAnd(out, c[i]);
      return {out, result};
    }
    if (name == "not") return {b.CreateNot(a[0].v), result};
    // Keeps the bits and changes only the type: 1.0 becomes 1065353216.
    if (name == "floatBitsToInt" || name == "intBitsToFloat") return {b.CreateBitCast(a[0].v, g.RegisterType(result)), result};
    if (name == "qvHash") return {HashOf(a[0]), result};
    if (name == "qvHashToFloat") {
      // The hash has 31 bits, so a shift by 7 leaves 24. The float holds those exactly, and the
      // scale by 2^-24 keeps the result below 1.
      llvm::Value* bits = b.CreateLShr(HashOf(a[0]), 7);
      return {b.CreateFMul(b.CreateUIToFP(bits, g.f32), g.Float(1.0f / 16777216.0f)), result};
    }
    // Reached by a name that is neither a service nor handled above; generation ends with the
    // exception.
    throw GenerationError("built-in function '" + name + "' is not generated");
  }

  // ---- runtime services ----

  const char* ServiceName() const {
    // A name added here needs a branch of its own in Service, because whatever passes all the
    // tests there is generated as textureSize.
    static const char* kServices[] = {"qvEmitRay", "qvEmitShadowRay", "qvEmitTransmissionRay", "qvEmitToPrimitive", "qvContinueRay", "qvSetRayCone",
                                      "qvBeginSample", "qvEndRay", "qvOccluded", "qvClosestHit", "qvOffsetRayOrigin",
                                      "qvCornerPosition", "qvVaryingAtCorner", "qvPositionDerivatives", "accumulate",
                                      "qvRandom", "qvRandom2", "qvRandom3", "qvSeedRandom", "texture2D", "texture2DLod",
                                      "texture2DGrad", "texelFetch", "textureSize"};
    for (const char* service : kServices)
      if (name == service) return service;
    return nullptr;
  }

  // The callee's type is built from the values passed. Nothing is converted, so the arguments must
  // already have the order and widths that the runtime function expects.
  llvm::Value* Runtime(const char* function, llvm::Type* result, const std::vector<llvm::Value*>& args) {
    std::vector<llvm::Type*> types;
    for (llvm::Value* arg : args) types.push_back(arg->getType());
    return b.CreateCall(g.RuntimeFunction(function, result, types), args);
  }

  Value LoadOut(llvm::Value* memory, const Type& type) { return g.Load(Place{memory, type}); }

  const compiler::VariableLayout& VaryingArgument() {
    // Works on the expression, not on a value: the runtime needs the varying's offset in the
    // record. One conversion around the name is looked through. The lookup is by name in the
    // program's varyings, and an argument that names none of them throws.
    const Expr* arg = call.args[0].get();
    if (arg->kind == Expr::Kind::Convert) arg = arg->args[0].get();
    for (const compiler::VariableLayout& layout : g.program.varyings)
      if (arg->symbol != nullptr && layout.name == arg->symbol->name) return layout;
    throw GenerationError("'" + name + "' names a varying without a place");
  }

  // The two services that name a varying come first and return before the general evaluation of
  // arguments. For the others all arguments are generated once, from left to right, and then
  // passed on. Services without a result return a Value with a null register, which must not be
  // used as an operand.
  Value Service(const std::string& service) {
    const Type& result = Result();
    llvm::Value* inv = g.fn.invocation;
    llvm::Type* i32 = g.i32;
    llvm::Type* f32 = g.f32;
    llvm::Type* voidType = b.getVoidTy();
    // The runtime answers with an int32, while a bool in a register is one bit.
    auto toBool = [&](llvm::Value* v) { return Value{b.CreateICmpNE(v, g.Int(0)), result}; };
    const Type vec3 = Type::Vector(BaseType::Float, 3);
    const Type vec4 = Type::Vector(BaseType::Float, 4);

    if (service == "qvVaryingAtCorner") {
      const compiler::VariableLayout& varying = VaryingArgument();
      llvm::Value* corner = g.Gen(*call.args[1]).v;
      // Room for four floats whatever the varying's type; the load below reads only as much as the
      // result type has.
      llvm::Value* out = g.Temporary(vec4, "corner");
      Runtime("qvrt_varying_at_corner", voidType,
              {inv, g.Int(static_cast<int32_t>(varying.offset)), g.Int(result.Components()), corner, out});
      return LoadOut(out, result);
    }
    if (service == "qvPositionDerivatives") {
      const compiler::VariableLayout& varying = VaryingArgument();
      // The two outputs are taken as places, since they are assigned to. The runtime fills
      // temporaries, which are then stored whatever found says.
      Place dPdu = g.GenPlace(*call.args[1]);
      Place dPdv = g.GenPlace(*call.args[2]);
      llvm::Value* u = g.Temporary(vec3, "dPdu");
      llvm::Value* v = g.Temporary(vec3, "dPdv");
      llvm::Value* found = Runtime("qvrt_position_derivatives", i32,
                                   {inv, g.Int(static_cast<int32_t>(varying.offset)), g.Int(varying.type.Components()), u, v});
      g.Store(dPdu, LoadOut(u, vec3));
      g.Store(dPdv, LoadOut(v, vec3));
      return toBool(found);
    }

    // From here on the arguments are plain values. Doing this earlier would evaluate the output
    // arguments of qvPositionDerivatives as if they were read.
    std::vector<Value> a;
    for (const auto& arg : call.args) a.push_back(g.Gen(*arg));
    auto components = [&](const Value& v) { return g.Components(v); };
    if (service == "qvEmitRay" || service == "qvEmitShadowRay" || service == "qvEmitTransmissionRay") {
      const bool shadow = service == "qvEmitShadowRay";
      const Scalars o = components(a[1]), d = components(a[2]);
      // Arguments left out at the end get defaults: a range from 0 to infinity, and 0 for target
      // and prefix.
      llvm::Value* tmin = a.size() > 3 ? a[3].v : g.Float(0.0f);
      llvm::Value* tmax = a.size() > 4 ? a[4].v : g.Float(std::numeric_limits<float>::infinity());
      llvm::Value* target = a.size() > 5 ? a[5].v : g.Int(0);
      llvm::Value* prefix = a.size() > 6 ? a[6].v : g.Int(0);
      // A target or prefix of 0 could also have been passed explicitly, so flags record which ones
      // were given. Six arguments set kQvEmitHasMissTarget alone; seven set kQvEmitHasPrefix too.
      const int32_t flags = (a.size() > 5 ? kQvEmitHasMissTarget : 0) | (a.size() > 6 ? kQvEmitHasPrefix : 0) |
                            (service == "qvEmitTransmissionRay" ? kQvEmitStopsAtOccluders : 0);
      return toBool(g.EmitRay({a[0].v, o, d, tmin, tmax, target, prefix, shadow, flags}));
    }
    if (service == "qvEmitToPrimitive") return toBool(Runtime("qvrt_emit_to_primitive", i32, {inv, a[0].v, a[1].v}));
    if (service == "qvContinueRay") return toBool(Runtime("qvrt_continue_ray", i32, {inv}));
    if (service == "qvSetRayCone") {
      SetRayCone(a[0].v, a[1].v);
      return {nullptr, result};
    }
    if (service == "qvBeginSample") {
      const Scalars p = components(a[0]);
      g.BeginSample(p[0], p[1], a.size() > 1 ? a[1].v : g.Float(1.0f));
      return {nullptr, result};
    }
    if (service == "qvEndRay") {
      Runtime("qvrt_end_ray", voidType, {inv});
      return {nullptr, result};
    }
    if (service == "qvOccluded" || service == "qvClosestHit") {
      const Scalars o = components(a[0]), d = components(a[1]);
      // Both queries take the same arguments and differ in what they return, an int32 flag or a
      // float.
      const std::vector<llvm::Value*> args{inv, o[0], o[1], o[2], d[0], d[1], d[2], a[2].v, a[3].v};
      if (service == "qvOccluded") return toBool(Runtime("qvrt_occluded", i32, args));
      return {Runtime("qvrt_closest_hit", f32, args), result};
    }
    if (service == "qvOffsetRayOrigin") {
      return {g.OffsetRayOrigin(a[0].v, a[1].v), vec3};
    }
    if (service == "qvCornerPosition") {
      llvm::Value* out = g.Temporary(vec3, "corner");
      Runtime("qvrt_corner_position", voidType, {inv, a[0].v, out});
      return LoadOut(out, vec3);
    }
    if (service == "accumulate") {
      g.Accumulate(a[0].v, components(a[1]));
      return {nullptr, result};
    }
    if (service == "qvRandom" || service == "qvRandom2" || service == "qvRandom3") {
      Scalars out;
      // One draw per component, in component order, so a vector result moves the stream on by as
      // many steps as it has components.
      for (int i = 0; i < result.size; ++i) out.push_back(NextRandom());
      return g.FromComponents(result, out);
    }
    if (service == "qvSeedRandom") {
      Runtime("qvrt_seed_random", voidType, {inv, a[0].v});
      return {nullptr, result};
    }
    if (service == "texture2D" || service == "texture2DLod" || service == "texture2DGrad") {
      const Scalars uv = components(a[1]);
      // All three texture functions share one runtime signature with four extra floats. The lod
      // fills the first, the gradients fill all four as dx.x, dx.y, dy.x, dy.y, and unused ones
      // stay 0; mode tells the runtime which case it is.
      Scalars extra(4, g.Float(0.0f));
      int32_t mode = kQvTextureBase;
      if (service == "texture2DLod") {
        mode = kQvTextureLod;
        extra[0] = a[2].v;
      } else if (service == "texture2DGrad") {
        mode = kQvTextureGrad;
        const Scalars dx = components(a[2]), dy = components(a[3]);
        extra = {dx[0], dx[1], dy[0], dy[1]};
      }
      llvm::Value* out = g.Temporary(vec4, "texel");
      Runtime("qvrt_texture", voidType, {inv, a[0].v, uv[0], uv[1], g.Int(mode), extra[0], extra[1], extra[2], extra[3], out});
      return LoadOut(out, vec4);
    }
    if (service == "texelFetch") {
      const Scalars p = components(a[1]);
      llvm::Value* out = g.Temporary(vec4, "texel");
      Runtime("qvrt_texel_fetch", voidType, {inv, a[0].v, p[0], p[1], a[2].v, out});
      return LoadOut(out, vec4);
    }
    // textureSize
    const Type ivec2 = Type::Vector(BaseType::Int, 2);
    // The size comes back through memory as two ints, like the texels above, so the runtime
    // function itself returns nothing.
    llvm::Value* out = g.Temporary(ivec2, "size");
    Runtime("qvrt_texture_size", voidType, {inv, a[0].v, a[1].v, out});
    return LoadOut(out, ivec2);
  }
};

}  // namespace

// The Lowering is a temporary that ends with this statement, so its references to the call stay
// valid throughout. A GenerationError passes through to the caller.
Value Generator::CallBuiltin(const Expr& call) { return Lowering(*this, call).Run(); }

}  // namespace quarvel::jit::detail
