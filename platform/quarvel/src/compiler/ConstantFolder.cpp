// Constant folding on flattened component lists.
#include "compiler/ConstantFolder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quarvel::compiler {
namespace {

// Counts the scalars a value of this type takes when flattened, recursing through struct members
// and multiplying by the array length last. An array of 2 structs that each hold a float and a
// vec3 gives (1 + 3) * 2 = 8. Void, or a struct without a structure, gives 0. FoldIndex and
// FoldMember compute their offsets with it, so its order and counts must match how values are laid
// out.
size_t ScalarCount(const Type& type) {
  size_t count = 0;
  if (type.base == BaseType::Struct) {
    if (type.structure != nullptr)
      for (const Member& member : type.structure->members) count += ScalarCount(member.type);
  } else if (type.base != BaseType::Void) {
    count = static_cast<size_t>(type.Components());
  }
  return type.IsArray() ? count * static_cast<size_t>(type.arrayLength) : count;
}

// Keeps the low 32 bits by going through unsigned types, where reduction is modular. Callers
// compute in 64 bits first, so the signed sum or product can't overflow: 2147483647 + 1 becomes
// -2147483648.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

int32_t IntDivide(int32_t a, int32_t b) {
  if (b == 0) return 0;
  // The true quotient, 2147483648, doesn't fit in int32_t and the C++ division would be undefined.
  // Returning a is the wrapped result.
  if (a == std::numeric_limits<int32_t>::min() && b == -1) return a;
  return a / b;
}
int32_t IntRemainder(int32_t a, int32_t b) {
  // Any remainder by -1 is 0, and answering early avoids the undefined INT_MIN % -1. Otherwise the
  // sign follows the dividend: -7 % 3 gives -1.
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// The range checks come before the cast because casting NaN or an out-of-range float to int is
// undefined. 2147483648.0f is exactly 2^31, and the largest float below it, 2147483520, still
// fits.
int32_t FloatToInt(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

// Component i of a value, a single component standing for all.
const Scalar& At(const ConstantValue& value, size_t i) { return value.values.size() == 1 ? value.values[0] : value.values[i]; }

// This and the two makers below start from a fresh Scalar and set one field. The equality test in
// FoldBinary compares all the fields, so a leftover value in another one would make equal
// constants differ.
Scalar IntScalar(int32_t i) {
  Scalar s;
  s.i = i;
  return s;
}
Scalar FloatScalar(float f) {
  Scalar s;
  s.f = f;
  return s;
}
Scalar BoolScalar(bool b) {
  Scalar s;
  s.b = b;
  return s;
}

// Folds one component pair. Both scalars are read through the field that base selects, so they
// must already be of the same kind. An operator that has no case for the base gives nullopt, for
// instance % on floats or anything on bools.
std::optional<Scalar> Arithmetic(const std::string& op, BaseType base, const Scalar& a, const Scalar& b) {
  if (base == BaseType::Float) {
    if (op == "+") return FloatScalar(a.f + b.f);
    if (op == "-") return FloatScalar(a.f - b.f);
    if (op == "*") return FloatScalar(a.f * b.f);
    if (op == "/") return FloatScalar(a.f / b.f);
    return std::nullopt;
  }
  if (base == BaseType::Int) {
    // Widened to 64 bits so that +, - and * are exact before Wrap; even the product of two INT_MIN
    // values, 2^62, fits.
    const int64_t x = a.i, y = b.i;
    if (op == "+") return IntScalar(Wrap(x + y));
    if (op == "-") return IntScalar(Wrap(x - y));
    if (op == "*") return IntScalar(Wrap(x * y));
    if (op == "/") return IntScalar(IntDivide(a.i, b.i));
    if (op == "%") return IntScalar(IntRemainder(a.i, b.i));
    if (op == "&") return IntScalar(a.i & b.i);
    if (op == "|") return IntScalar(a.i | b.i);
    if (op == "^") return IntScalar(a.i ^ b.i);
    // Shifts in unsigned arithmetic, so bits moved into or past the sign bit are well defined. The
    // mask makes a count of 33 shift by 1 and a count of -1 shift by 31.
    if (op == "<<") return IntScalar(static_cast<int32_t>(static_cast<uint32_t>(a.i) << (b.i & 31)));
    // The left operand stays signed, so the sign bit is copied in: -8 >> 1 gives -4.
    if (op == ">>") return IntScalar(a.i >> (b.i & 31));
  }
  return std::nullopt;
}

// Reads a component as a float, widening ints, and repeats a lone scalar through At. This lets
// min(vec3, float) use the same index for both arguments.
float Component(const ConstantValue& value, size_t i) {
  const Scalar& s = At(value, i);
  return value.type.ComponentBase() == BaseType::Int ? static_cast<float>(s.i) : s.f;
}

// Applies f to each component of a, so the output has as many components as a, whatever result
// says. It reads the float field directly; callers must not pass int values.
std::optional<ConstantValue> Map(const ConstantValue& a, const Type& result, float (*f)(float)) {
  ConstantValue out{result, {}};
  for (const Scalar& s : a.values) out.values.push_back(FloatScalar(f(s.f)));
  return out;
}

// Builds a value by calling f for indices 0 to n - 1 in order. Since f gets only the index, it can
// read several arguments or permute components, as transpose does.
template <class F>
ConstantValue Each(const Type& result, size_t n, F f) {
  ConstantValue out{result, {}};
  for (size_t i = 0; i < n; ++i) out.values.push_back(f(i));
  return out;
}

// Indexes both operands directly without repeating a lone scalar, so b needs at least as many
// components as a.
float Dot(const ConstantValue& a, const ConstantValue& b) {
  float sum = 0.0f;
  for (size_t i = 0; i < a.values.size(); ++i) sum += a.values[i].f * b.values[i].f;
  return sum;
}

}  // namespace

Scalar ConvertScalar(const Scalar& value, BaseType from, BaseType to) {
  // Matrix components are stored as floats, so both kinds are mapped to Float first. A
  // matrix-to-float conversion then returns the value unchanged at the equality test.
  if (from == BaseType::Matrix) from = BaseType::Float;
  if (to == BaseType::Matrix) to = BaseType::Float;
  if (from == to) return value;
  float asFloat = from == BaseType::Float ? value.f : from == BaseType::Int ? static_cast<float>(value.i) : (value.b ? 1.0f : 0.0f);
  switch (to) {
    case BaseType::Float: return FloatScalar(asFloat);
    // Int to Int has already returned, so only bool and float sources arrive here. True gives 1,
    // and 2.9 and -2.9 truncate to 2 and -2.
    case BaseType::Int: return IntScalar(from == BaseType::Bool ? (value.b ? 1 : 0) : FloatToInt(value.f));
    // The float test is an inequality, so NaN converts to true while 0.0 and -0.0 both give false.
    case BaseType::Bool: return BoolScalar(from == BaseType::Int ? value.i != 0 : value.f != 0.0f);
    default: return value;
  }
}

ConstantValue ZeroValue(const Type& type) { return ConstantValue{type, std::vector<Scalar>(ScalarCount(type))}; }

// Converts component by component and keeps the count, so to should differ from the value's type
// only in scalar kind.
ConstantValue FoldConvert(const ConstantValue& value, const Type& to) {
  ConstantValue out{to, {}};
  for (const Scalar& s : value.values) out.values.push_back(ConvertScalar(s, value.type.ComponentBase(), to.ComponentBase()));
  return out;
}

std::optional<ConstantValue> FoldUnary(const std::string& op, const ConstantValue& operand, const Type& result) {
  const BaseType base = operand.type.ComponentBase();
  ConstantValue out{result, {}};
  for (const Scalar& s : operand.values) {
    if (op == "+") {
      out.values.push_back(s);
    } else if (op == "-") {
      // Negating in 64 bits and wrapping keeps -INT_MIN defined; it yields INT_MIN again. Negating
      // the float directly, rather than subtracting from zero, turns 0.0 into -0.0.
      out.values.push_back(base == BaseType::Float ? FloatScalar(-s.f) : IntScalar(Wrap(-static_cast<int64_t>(s.i))));
    } else if (op == "!") {
      out.values.push_back(BoolScalar(!s.b));
    } else if (op == "~") {
      out.values.push_back(IntScalar(~s.i));
    } else {
      // An operator not listed above abandons the whole fold, and the components gathered so far
      // are dropped.
      return std::nullopt;
    }
  }
  return out;
}

// Tries the operators from special to general: comma, equality, logic, ordering and linear-algebra
// products each return early, and what remains is folded component by component. Both operands are
// already constants, so nothing is evaluated here that short-circuiting would have skipped.
std::optional<ConstantValue> FoldBinary(const std::string& op, const ConstantValue& left, const ConstantValue& right,
                                        const Type& result) {
  if (op == ",") return right;
  const Type& lt = left.type;
  const Type& rt = right.type;
  if (op == "==" || op == "!=") {
    // Every component holds its value in the field of its kind and zero in
    // the others, so comparing all fields compares structs of mixed kinds too.
    bool equal = left.values.size() == right.values.size();
    // Stops at the first difference. Floats compare with ==, so a NaN component makes the values
    // unequal even to themselves, while 0.0 equals -0.0.
    for (size_t i = 0; equal && i < left.values.size(); ++i) {
      const Scalar &a = left.values[i], &b = right.values[i];
      equal = a.i == b.i && a.f == b.f && a.b == b.b;
    }
    return ConstantValue{result, {BoolScalar(op == "==" ? equal : !equal)}};
  }
  if (op == "&&" || op == "||" || op == "^^") {
    const bool a = left.values[0].b, b = right.values[0].b;
    return ConstantValue{result, {BoolScalar(op == "&&" ? (a && b) : op == "||" ? (a || b) : (a != b))}};
  }
  if (op == "<" || op == ">" || op == "<=" || op == ">=") {
    const bool isFloat = lt.ComponentBase() == BaseType::Float;
    // Only the first component is compared, so this expects scalar operands. Vector comparisons go
    // through lessThan and its relatives in FoldBuiltin.
    const Scalar &a = left.values[0], &b = right.values[0];
    bool r = false;
    if (op == "<") r = isFloat ? a.f < b.f : a.i < b.i;
    if (op == ">") r = isFloat ? a.f > b.f : a.i > b.i;
    if (op == "<=") r = isFloat ? a.f <= b.f : a.i <= b.i;
    if (op == ">=") r = isFloat ? a.f >= b.f : a.i >= b.i;
    return ConstantValue{result, {BoolScalar(r)}};
  }
  // Scalar operands are excluded so that matrix * scalar falls through to the componentwise loop
  // below, where At repeats the scalar.
  if (op == "*" && (lt.IsMatrix() || rt.IsMatrix()) && !lt.IsScalar() && !rt.IsScalar()) {
    const int n = lt.IsMatrix() ? lt.size : rt.size;
    ConstantValue out{result, {}};
    if (lt.IsMatrix() && rt.IsMatrix()) {
      for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
          float sum = 0.0f;
          // Matrices are stored column by column, so column c, row r is at c * n + r. With n = 2,
          // the result's column 1, row 0 is left[0] * right[2] + left[2] * right[3].
          for (int k = 0; k < n; ++k) sum += left.values[k * n + r].f * right.values[c * n + k].f;
          out.values.push_back(FloatScalar(sum));
        }
    } else if (lt.IsMatrix()) {  // mat * vec
      for (int r = 0; r < n; ++r) {
        float sum = 0.0f;
        for (int c = 0; c < n; ++c) sum += left.values[c * n + r].f * right.values[c].f;
        out.values.push_back(FloatScalar(sum));
      }
    } else {  // vec * mat
      for (int c = 0; c < n; ++c) {
        float sum = 0.0f;
        for (int r = 0; r < n; ++r) sum += left.values[r].f * right.values[c * n + r].f;
        out.values.push_back(FloatScalar(sum));
      }
    }
    return out;
  }
  // A vec3 with a float gives n = 3, the float serving every component. The kind is taken from the
  // left operand alone, so implicit int-to-float conversion must be done beforehand (FoldConvert);
  // otherwise the right operand would be read from the wrong field.
  const size_t n = std::max(left.values.size(), right.values.size());
  const BaseType base = lt.ComponentBase();
  ConstantValue out{result, {}};
  for (size_t i = 0; i < n; ++i) {
    const std::optional<Scalar> value = Arithmetic(op, base, At(left, i), At(right, i));
    if (!value) return std::nullopt;
    out.values.push_back(*value);
  }
  return out;
}

std::optional<ConstantValue> FoldConstruct(const Type& type, const std::vector<const ConstantValue*>& args) {
  const BaseType to = type.ComponentBase();
  if (type.base == BaseType::Struct) {
    ConstantValue out{type, {}};
    // Struct arguments are joined unconverted in the order given, which must be member order
    // because FoldMember finds members by offset.
    for (const ConstantValue* arg : args) out.values.insert(out.values.end(), arg->values.begin(), arg->values.end());
    return out;
  }
  if (type.base == BaseType::Primitive) return ZeroValue(type);
  // Handled before the general case, which would copy the source's scalars in sequence and lose
  // the column structure when sizes differ. Shared cells are copied and the rest come from the
  // identity: mat3(mat2) takes column 1, row 0 from index 2 and sets column 2, row 2 to 1. A
  // smaller target keeps the upper-left part.
  if (args.size() == 1 && args[0]->type.IsMatrix() && type.IsMatrix()) {
    const int m = args[0]->type.size, n = type.size;
    ConstantValue out{type, {}};
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r)
        out.values.push_back(c < m && r < m ? args[0]->values[c * m + r] : FloatScalar(c == r ? 1.0f : 0.0f));
    return out;
  }
  const size_t count = static_cast<size_t>(type.Components());
  // A single scalar is spread over the whole type: vec3(2) gives 2, 2, 2, whereas a matrix gets it
  // only on the diagonal, with zeros elsewhere.
  if (args.size() == 1 && args[0]->type.IsScalar()) {
    const Scalar s = ConvertScalar(args[0]->values[0], args[0]->type.ComponentBase(), to);
    ConstantValue out{type, {}};
    if (type.IsMatrix()) {
      for (int c = 0; c < type.size; ++c)
        for (int r = 0; r < type.size; ++r) out.values.push_back(c == r ? s : FloatScalar(0.0f));
    } else {
      out.values.assign(count, s);
    }
    return out;
  }
  ConstantValue out{type, {}};
  // Flattens the arguments in order, converting each by its own kind, and ignores components
  // beyond count: vec2(vec3(1, 2, 3)) keeps 1 and 2. Too few components means no fold.
  for (const ConstantValue* arg : args)
    for (const Scalar& s : arg->values)
      if (out.values.size() < count) out.values.push_back(ConvertScalar(s, arg->type.ComponentBase(), to));
  if (out.values.size() != count) return std::nullopt;
  return out;
}

ConstantValue FoldSwizzle(const ConstantValue& value, const std::vector<int>& components, const Type& result) {
  ConstantValue out{result, {}};
  for (int c : components) out.values.push_back(value.values[static_cast<size_t>(c)]);
  return out;
}

// The width of one element comes from the result type, so the same code serves vectors, matrix
// columns and arrays. Index 1 of a mat3 with a vec3 result copies scalars 3 to 5. The index isn't
// checked here; the caller must ensure it is in range.
ConstantValue FoldIndex(const ConstantValue& value, int index, const Type& result) {
  const size_t width = ScalarCount(result);
  ConstantValue out{result, {}};
  const size_t start = static_cast<size_t>(index) * width;
  out.values.assign(value.values.begin() + static_cast<std::ptrdiff_t>(start),
                    value.values.begin() + static_cast<std::ptrdiff_t>(start + width));
  return out;
}

// Skips the flattened sizes of the earlier members. For members float, vec3, int, member 2 starts
// at 1 + 3 = 4. The value's type must have a structure, and member must be a valid index into it.
ConstantValue FoldMember(const ConstantValue& value, int member) {
  size_t offset = 0;
  const std::vector<Member>& members = value.type.structure->members;
  for (int m = 0; m < member; ++m) offset += ScalarCount(members[static_cast<size_t>(m)].type);
  const Type& type = members[static_cast<size_t>(member)].type;
  ConstantValue out{type, {}};
  out.values.assign(value.values.begin() + static_cast<std::ptrdiff_t>(offset),
                    value.values.begin() + static_cast<std::ptrdiff_t>(offset + ScalarCount(type)));
  return out;
}

// Dispatches on the function's name, so overloads are told apart by the argument types and count.
// A function that isn't pure, or a name matched by no branch, yields nullopt.
std::optional<ConstantValue> FoldBuiltin(const BuiltinFunction& function, const std::vector<const ConstantValue*>& args) {
  if (!function.pure) return std::nullopt;
  const std::string& name = function.name;
  const Type& result = function.returnType;
  // The component count comes from the result, not the arguments, which is what lets scalar
  // arguments be repeated against vector ones.
  const size_t n = static_cast<size_t>(result.Components());
  const bool ints = !args.empty() && args[0]->type.ComponentBase() == BaseType::Int;
  using F = float (*)(float);
  // One-argument float functions applied to each component. The lambdas capture nothing, so they
  // convert to plain function pointers, and their float parameter selects the single-precision
  // overloads. fract subtracts the floor, so -0.25 gives 0.75.
  static const std::pair<const char*, F> kUnary[] = {
      {"radians", [](float x) { return x * 0.017453292519943295f; }},
      {"degrees", [](float x) { return x * 57.29577951308232f; }},
      {"sin", [](float x) { return std::sin(x); }}, {"cos", [](float x) { return std::cos(x); }},
      {"tan", [](float x) { return std::tan(x); }}, {"asin", [](float x) { return std::asin(x); }},
      {"acos", [](float x) { return std::acos(x); }}, {"sinh", [](float x) { return std::sinh(x); }},
      {"cosh", [](float x) { return std::cosh(x); }}, {"tanh", [](float x) { return std::tanh(x); }},
      {"exp", [](float x) { return std::exp(x); }}, {"log", [](float x) { return std::log(x); }},
      {"exp2", [](float x) { return std::exp2(x); }}, {"log2", [](float x) { return std::log2(x); }},
      {"sqrt", [](float x) { return std::sqrt(x); }}, {"inversesqrt", [](float x) { return 1.0f / std::sqrt(x); }},
      {"floor", [](float x) { return std::floor(x); }}, {"ceil", [](float x) { return std::ceil(x); }},
      {"trunc", [](float x) { return std::trunc(x); }}, {"round", [](float x) { return std::round(x); }},
      {"fract", [](float x) { return x - std::floor(x); }},
  };
  // Map reads the float field, so int arguments must be kept out. Names not found in the table
  // carry on to the branches below.
  if (args.size() == 1 && !ints && result.ComponentBase() == BaseType::Float && name != "length" && name != "normalize" &&
      name != "intBitsToFloat")
    for (const auto& [fname, f] : kUnary)
      if (name == fname) return Map(*args[0], result, f);
  auto a = [&](size_t k, size_t i) { return Component(*args[k], i); };
  auto ai = [&](size_t k, size_t i) { return At(*args[k], i).i; };
  if (name == "atan" && args.size() == 1) return Map(*args[0], result, [](float x) { return std::atan(x); });
  if (name == "abs" || name == "sign") {
    return Each(result, n, [&](size_t i) {
      if (ints) {
        const int32_t x = ai(0, i);
        // The negation is done in 64 bits, so abs(INT_MIN) wraps back to INT_MIN instead of
        // overflowing.
        return IntScalar(name == "abs" ? Wrap(x < 0 ? -static_cast<int64_t>(x) : x) : (x > 0) - (x < 0));
      }
      const float x = a(0, i);
      return FloatScalar(name == "abs" ? std::fabs(x) : static_cast<float>((x > 0.0f) - (x < 0.0f)));
    });
  }
  if (name == "atan" || name == "pow" || name == "mod" || name == "min" || name == "max" || name == "step") {
    return Each(result, n, [&](size_t i) {
      if (ints) {
        const int32_t x = ai(0, i), y = ai(1, i);
        // In this group, int arguments are handled as min or, for any other name, max.
        return IntScalar(name == "min" ? std::min(x, y) : std::max(x, y));
      }
      const float x = a(0, i), y = a(1, i);
      if (name == "atan") return FloatScalar(std::atan2(x, y));
      if (name == "pow") return FloatScalar(std::pow(x, y));
      // Using floor gives the result the sign of the divisor, unlike the truncating int remainder:
      // mod(-1, 3) is -1 - 3 * -1 = 2.
      if (name == "mod") return FloatScalar(x - y * std::floor(x / y));
      // fmin and fmax return the other operand when one is NaN, so a NaN doesn't spread through
      // min, max or clamp unless both operands are NaN.
      if (name == "min") return FloatScalar(std::fmin(x, y));
      if (name == "max") return FloatScalar(std::fmax(x, y));
      return FloatScalar(y < x ? 0.0f : 1.0f);  // step(edge, x)
    });
  }
  if (name == "clamp" || name == "mix" || name == "smoothstep") {
    return Each(result, n, [&](size_t i) {
      // The lower bound is applied first, so if the bounds are reversed the upper one wins.
      if (ints) return IntScalar(std::min(std::max(ai(0, i), ai(1, i)), ai(2, i)));
      const float x = a(0, i), y = a(1, i), z = a(2, i);
      if (name == "clamp") return FloatScalar(std::fmin(std::fmax(x, y), z));
      if (name == "mix") return FloatScalar(x + (y - x) * z);
      // Here x and y are the edges and z is the position. smoothstep(0, 2, 1) gives t = 0.5 and
      // then 0.25 * (3 - 1) = 0.5.
      const float t = std::fmin(std::fmax((z - x) / (y - x), 0.0f), 1.0f);
      return FloatScalar(t * t * (3.0f - 2.0f * t));
    });
  }
  if (name == "isnan" || name == "isinf")
    return Each(result, n, [&](size_t i) { return BoolScalar(name == "isnan" ? std::isnan(a(0, i)) : std::isinf(a(0, i))); });
  if (name == "floatBitsToInt" || name == "intBitsToFloat") {
    return Each(result, n, [&](size_t i) {
      Scalar s;
      // Copies the bits rather than converting the number, so floatBitsToInt(1.0) is 1065353216.
      // memcpy does this without breaking the aliasing rules.
      if (name == "floatBitsToInt")
        std::memcpy(&s.i, &args[0]->values[i].f, sizeof(float));
      else
        std::memcpy(&s.f, &args[0]->values[i].i, sizeof(float));
      return s;
    });
  }
  if (name == "dot") return ConstantValue{result, {FloatScalar(Dot(*args[0], *args[1]))}};
  if (name == "length") return ConstantValue{result, {FloatScalar(std::sqrt(Dot(*args[0], *args[0])))}};
  if (name == "distance") {
    // Works on a copy because the arguments are const; the difference is then measured with Dot,
    // as in length.
    ConstantValue d = *args[0];
    for (size_t i = 0; i < d.values.size(); ++i) d.values[i].f -= args[1]->values[i].f;
    return ConstantValue{result, {FloatScalar(std::sqrt(Dot(d, d)))}};
  }
  if (name == "normalize") {
    const float length = std::sqrt(Dot(*args[0], *args[0]));
    // A zero vector stays zero instead of becoming NaN through 0 / 0.
    return Each(result, n, [&](size_t i) { return FloatScalar(length == 0.0f ? 0.0f : args[0]->values[i].f / length); });
  }
  if (name == "cross") {
    const auto& x = args[0]->values;
    const auto& y = args[1]->values;
    return ConstantValue{result, {FloatScalar(x[1].f * y[2].f - x[2].f * y[1].f), FloatScalar(x[2].f * y[0].f - x[0].f * y[2].f),
                                  FloatScalar(x[0].f * y[1].f - x[1].f * y[0].f)}};
  }
  if (name == "lessThan" || name == "lessThanEqual" || name == "greaterThan" || name == "greaterThanEqual" ||
      name == "equal" || name == "notEqual") {
    const BaseType base = args[0]->type.ComponentBase();
    return Each(result, n, [&](size_t i) {
      const Scalar &x = args[0]->values[i], &y = args[1]->values[i];
      const float fx = base == BaseType::Float ? x.f : base == BaseType::Int ? static_cast<float>(x.i) : x.b;
      const float fy = base == BaseType::Float ? y.f : base == BaseType::Int ? static_cast<float>(y.i) : y.b;
      const bool exact = base == BaseType::Int ? x.i == y.i : base == BaseType::Bool ? x.b == y.b : x.f == y.f;
      if (name == "equal") return BoolScalar(exact);
      if (name == "notEqual") return BoolScalar(!exact);
      // Ints are ordered as ints because floats can't tell all of them apart: 16777217 and
      // 16777216 convert to the same float. The float forms below serve float and bool operands.
      if (base == BaseType::Int) {
        if (name == "lessThan") return BoolScalar(x.i < y.i);
        if (name == "lessThanEqual") return BoolScalar(x.i <= y.i);
        if (name == "greaterThan") return BoolScalar(x.i > y.i);
        return BoolScalar(x.i >= y.i);
      }
      if (name == "lessThan") return BoolScalar(fx < fy);
      if (name == "lessThanEqual") return BoolScalar(fx <= fy);
      if (name == "greaterThan") return BoolScalar(fx > fy);
      return BoolScalar(fx >= fy);
    });
  }
  if (name == "any" || name == "all") {
    // These starting values are the neutral ones for "or" and "and", so the loop needs no special
    // first step.
    bool any = false, all = true;
    for (const Scalar& s : args[0]->values) {
      any = any || s.b;
      all = all && s.b;
    }
    return ConstantValue{result, {BoolScalar(name == "any" ? any : all)}};
  }
  if (name == "not") return Each(result, n, [&](size_t i) { return BoolScalar(!args[0]->values[i].b); });
  if (name == "transpose") {
    const int m = result.size;
    return Each(result, n, [&](size_t i) {
      const int c = static_cast<int>(i) / m, r = static_cast<int>(i) % m;
      // Index i is column c, row r of the result and is read from column r, row c of the argument.
      // For a 3x3 matrix, i = 1 is column 0, row 1 and reads index 3.
      return args[0]->values[static_cast<size_t>(r * m + c)];
    });
  }
  if (name == "matrixCompMult")
    return Each(result, n, [&](size_t i) { return FloatScalar(args[0]->values[i].f * args[1]->values[i].f); });
  return std::nullopt;  // left to run time
}

}  // namespace quarvel::compiler
