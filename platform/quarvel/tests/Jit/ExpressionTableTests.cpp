// Tables of expressions compiled into one frame program each: every case
// assigns its expression to a global of its type, main runs once, and the
// globals are compared with the expected components. Operands come from
// globals with initialisers, so nothing is folded before code generation.
#include "JitFixture.h"
#include "jit/Hash.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace quarvel::jit::testing {
namespace {

// One row of a table. Its position in the table is its identity: row i is stored in the global
// r<i> and read back under that name, so rows can be added or moved freely, but a failure message
// identifies them by expression.
struct Case {
  const char* type;
  // Pasted unparenthesised to the right of an assignment, so a comma at the top level needs its
  // own parentheses: "(i3, i7)" yields 7, while a bare "i3, i7" would store 3 and discard the 7.
  const char* expression;
  // One number per component of the type, with bools as 1 or 0 and matrices column by column. So
  // mat2(1.0, 2.0, 3.0, 4.0) has the columns (1, 2) and (3, 4), and multiplying it by vec2(2, 3)
  // gives 1*2 + 3*3 = 11 and 2*2 + 4*3 = 16. With the vector on the left, each result is a dot
  // product with a column: 2*1 + 3*2 = 8 and 2*3 + 3*4 = 18.
  std::vector<double> expected;
  // Absolute, not relative, and zero asks for exact equality. Exact rows need results a float can
  // hold, such as 3.5; 0.6 is rounded when stored as a float, so the normalize row sets 1e-7. The
  // degrees row allows 1e-4 because its result is near 172, where neighbouring floats are already
  // about 1.5e-5 apart.
  double tolerance = 0.0;
};

// One table becomes one program and one test. A single expression that does not compile therefore
// fails its whole table, while the other tables still run.
struct Table {
  const char* name;
  // Functions, structs and globals the rows need, placed at program scope after the operands. It
  // must not reuse an operand's name or a result name such as r0, and it should leave the operands
  // unchanged, because the rows run one after another in the same main. State kept between calls
  // has to be reset by its user: the ControlFlow functions that count calls set hits to 0 first,
  // so shortAnd() gives 1 call * 10 + 0 = 10 wherever its row stands.
  const char* prelude;
  std::vector<Case> cases;
};

// These names are visible to every prelude and row. The zeros make special values at run time:
// zero / zero is a NaN and f2 / zero an infinity. The extreme ints reach the overflow cases, for
// example imax + 1, which is expected to wrap to the smallest int.
const char* kOperands =
    "float f2 = 2.0, f3 = 3.0, fh = 0.5, zero = 0.0;\n"
    "int i7 = 7, i3 = 3, im = -7, zeroi = 0, imin = -2147483648, imax = 2147483647;\n";

// Doubles represent each 32-bit integer exactly, so even these limits can be compared without a
// tolerance.
constexpr double kIntMax = 2147483647.0, kIntMin = -2147483648.0;
constexpr double kTrig = 1e-6;

// Takes a vector so that a row can list the words in braces. The expected value comes from the
// Hash function of the included header, which ties the shader's qvHash to it: qvHash(ivec3(i7, i3,
// im)) must equal the hash of the three words 7, 3, -7 in component order.
int32_t HashOf(std::vector<int32_t> values) { return Hash(values.data(), static_cast<int>(values.size())); }

// Built once, on the first call, and then shared. The rows can call std::sin or HashOf for their
// expected values because the tables are ordinary run-time objects.
const std::vector<Table>& Tables() {
  // Several rows fix results that C++ leaves undefined. Division and remainder by zero give 0, and
  // imin / -1 stays imin. Shift counts use their low five bits: 1 << 33 shifts by 1 and gives 2,
  // and 7 >> -1 shifts by 31 and gives 0. Float to int turns a NaN into 0 and saturates at the int
  // limits. Indices clamp to the array: in writeClamped(), a[7] writes a[2] = 5 and a[-7] writes
  // a[0] = 4, so the result is 5 * 10 + 4 = 54.
  static const std::vector<Table> tables = {
      {"ArithmeticAndConversions",
       "int postIncrement() { int x = 5; int y = x++; return y * 10 + x; }\n"
       "int preIncrement() { int x = 5; int y = ++x; return y * 10 + x; }\n"
       "float compound() { float x = 2.0; x += 3.0; x *= 2.0; x -= 1.0; x /= 3.0; return x; }\n"
       "vec3 vectorCompound() { vec3 v = vec3(1.0, 2.0, 3.0); v *= f2; v -= 1.0; v++; return v; }\n",
       {{"float", "f2 + f3 * fh", {3.5}},
        {"int", "i7 / i3", {2}},
        {"int", "im / i3", {-2}},
        {"int", "im % i3", {-1}},
        {"float", "i7 + fh", {7.5}},
        {"float", "float(i7) / 2.0", {3.5}},
        {"int", "int(f3 * 1.9)", {5}},
        {"int", "int(-f3 * 1.9)", {-5}},
        {"bool", "bool(fh)", {1}},
        {"bool", "bool(i7 - i7)", {0}},
        {"int", "int(f2 < f3)", {1}},
        {"float", "float(f2 > f3)", {0}},
        {"vec3", "vec3(i7) / f2", {3.5, 3.5, 3.5}},
        {"ivec2", "ivec2(i7, i3) * 2", {14, 6}},
        {"vec2", "f2 - vec2(f3, fh)", {-1, 1.5}},
        {"int", "-i7 + +i3", {-4}},
        {"int", "postIncrement()", {56}},
        {"int", "preIncrement()", {66}},
        {"float", "compound()", {3}},
        {"vec3", "vectorCompound()", {2, 4, 6}},
        {"int", "i7 & i3", {3}},
        {"int", "i7 | 8", {15}},
        {"int", "i7 ^ i3", {4}},
        {"int", "~i7", {-8}},
        {"int", "i7 << i3", {56}},
        {"int", "im >> 1", {-4}},
        {"int", "f2 > f3 ? 1 : 2", {2}},
        {"float", "f2 < f3 ? i7 : fh", {7}},
        {"int", "(i3, i7)", {7}},
        {"bool", "vec3(f2) == vec3(2.0)", {1}},
        {"bool", "ivec2(i7, i3) != ivec2(7, 3)", {0}},
        {"bool", "(f2 < f3) ^^ (i7 > i3)", {0}},
        {"bool", "!(f2 < f3)", {0}}}},
      {"Swizzles",
       "vec4 write() { vec4 v = vec4(0.0); v.zx = vec2(f2, f3); v.w = 9.0; v.y += 1.0; return v; }\n"
       "vec3 nested() { vec4 v = vec4(1.0, 2.0, 3.0, 4.0); v.wzyx.yx = vec2(7.0, 8.0); return v.xyz; }\n"
       "float dynamic() { vec3 v = vec3(1.0, 2.0, 3.0); int k = i3 - 2; v[k] = 5.0; return v[k] + v[0]; }\n"
       "float throughSwizzle() { vec4 v = vec4(1.0, 2.0, 3.0, 4.0); int k = i3 - 3; v.wz[k] = 9.0; return v.w; }\n",
       {{"vec3", "vec4(f2, f3, fh, 1.0).zyx", {0.5, 3, 2}},
        {"vec4", "vec2(f2, f3).xxyy", {2, 2, 3, 3}},
        {"float", "vec3(f2, f3, fh).b", {0.5}},
        {"vec2", "vec4(f2, f3, fh, 1.0).qs", {1, 2}},
        {"vec2", "vec4(f2, f3, fh, 1.0).ag", {1, 3}},
        {"ivec3", "ivec4(i7, i3, im, 0).wzy", {0, -7, 3}},
        {"vec4", "write()", {3, 1, 2, 9}},
        {"vec3", "nested()", {1, 2, 7}},
        {"float", "dynamic()", {6}},
        {"float", "throughSwizzle()", {9}},
        {"float", "(vec2(f2) + vec2(f3)).y", {5}}}},
      {"Constructors",
       "struct P { float a; ivec2 b; vec3 c[2]; };\n"
       "float structSum() { P p; p.a = f2; p.b = ivec2(i7, i3); p.c[1] = vec3(1.0, 2.0, 3.0); return p.a + float(p.b.y) + p.c[1].z; }\n"
       "float structConstructor() { P q; q.c[0].y = f3; P p = P(f2, ivec2(i3), P(1.0, ivec2(0), q.c).c); return p.a + float(p.b.x) + p.c[0].y; }\n",
       {{"vec4", "vec4(vec2(f2, f3), fh, 1.0)", {2, 3, 0.5, 1}},
        {"vec3", "vec3(vec4(f2, f3, fh, 1.0))", {2, 3, 0.5}},
        {"vec2", "vec2(mat2(f2, f3, fh, 1.0))", {2, 3}},
        {"vec4", "vec4(f2)", {2, 2, 2, 2}},
        {"mat2", "mat2(f2)", {2, 0, 0, 2}},
        {"mat3", "mat3(mat2(f2, f3, fh, 1.0))", {2, 3, 0, 0.5, 1, 0, 0, 0, 1}},
        {"mat2", "mat2(mat3(f2))", {2, 0, 0, 2}},
        {"mat2", "mat2(vec3(f2, f3, fh), 1.0)", {2, 3, 0.5, 1}},
        {"int", "int(vec2(f3 + 0.9, 1.0))", {3}},
        {"bool", "bool(ivec2(i7, 0))", {1}},
        {"bvec2", "bvec2(fh, 0.0)", {1, 0}},
        {"float", "float(f2 > 1.0)", {1}},
        {"ivec3", "ivec3(vec3(f3 * 0.9, -fh, 1e10))", {2, 0, kIntMax}},
        {"vec3", "vec3(bvec3(true, f2 > f3, f2 > 1.0))", {1, 0, 1}},
        {"ivec2", "ivec2(bvec2(f2 > 1.0, false))", {1, 0}},
        {"float", "structSum()", {8}},
        {"float", "structConstructor()", {8}}}},
      {"Matrices",
       "mat2 write() { mat2 m = mat2(0.0); m[1] = vec2(f2, f3); m[0][1] = 5.0; return m; }\n"
       "mat4 m4() { return mat4(2.0, 1.0, 0.0, 0.5, 0.0, f3, 1.0, 0.0, 1.0, 0.0, 4.0, 0.0, 1.0, 2.0, 3.0, 1.0); }\n",
       {{"mat2", "mat2(1.0, 2.0, 3.0, 4.0) * mat2(f2, 0.0, 0.0, f3)", {2, 4, 9, 12}},
        {"vec2", "mat2(1.0, 2.0, 3.0, 4.0) * vec2(f2, f3)", {11, 16}},
        {"vec2", "vec2(f2, f3) * mat2(1.0, 2.0, 3.0, 4.0)", {8, 18}},
        {"vec2", "mat2(1.0, 2.0, 3.0, 4.0)[i3 - 2]", {3, 4}},
        {"float", "mat2(1.0, 2.0, 3.0, 4.0)[i3 - 2][i3 - 3]", {3}},
        {"mat2", "mat2(1.0, 2.0, 3.0, 4.0) + f2", {3, 4, 5, 6}},
        {"mat2", "mat2(1.0, 2.0, 3.0, 4.0) / mat2(f2, f2, f2, f2)", {0.5, 1, 1.5, 2}},
        {"mat2", "f2 * mat2(1.0, 2.0, 3.0, 4.0)", {2, 4, 6, 8}},
        {"mat2", "-mat2(f2)", {-2, 0, 0, -2}},
        {"bool", "mat2(f2) == mat2(2.0)", {1}},
        {"bool", "mat2(f2) != mat2(f3)", {1}},
        {"mat2", "write()", {0, 5, 2, 3}},
        {"mat3", "mat3(f2) * mat3(f3)", {6, 0, 0, 0, 6, 0, 0, 0, 6}},
        {"vec4", "m4() * vec4(1.0, 0.0, 0.0, 1.0)", {3, 3, 3, 1.5}},
        {"vec3", "mat3(m4())[1]", {0, 3, 1}}}},
      {"MathLibrary",
       "mat4 m4() { return mat4(2.0, 1.0, 0.0, 0.5, 0.0, f3, 1.0, 0.0, 1.0, 0.0, 4.0, 0.0, 1.0, 2.0, 3.0, 1.0); }\n",
       {{"float", "sin(fh)", {std::sin(0.5)}, kTrig},
        {"float", "cos(fh)", {std::cos(0.5)}, kTrig},
        {"float", "tan(fh)", {std::tan(0.5)}, kTrig},
        {"float", "asin(fh)", {std::asin(0.5)}, kTrig},
        {"float", "acos(fh)", {std::acos(0.5)}, kTrig},
        {"float", "atan(fh)", {std::atan(0.5)}, kTrig},
        {"float", "atan(f2, -f3)", {std::atan2(2.0, -3.0)}, kTrig},
        {"vec2", "sinh(vec2(fh, -fh))", {std::sinh(0.5), std::sinh(-0.5)}, kTrig},
        {"float", "cosh(fh)", {std::cosh(0.5)}, kTrig},
        {"float", "tanh(fh)", {std::tanh(0.5)}, kTrig},
        {"float", "pow(f2, f3)", {8}, kTrig},
        {"float", "exp(fh)", {std::exp(0.5)}, kTrig},
        {"float", "log(f3)", {std::log(3.0)}, kTrig},
        {"vec2", "exp2(vec2(f3, -1.0))", {8, 0.5}, kTrig},
        {"float", "log2(f2 * 4.0)", {3}, kTrig},
        {"float", "sqrt(f2 * 8.0)", {4}},
        {"float", "inversesqrt(f2 * 2.0)", {0.5}},
        {"float", "radians(f2 * 90.0)", {3.14159265358979}, kTrig},
        {"float", "degrees(f3)", {3.0 * 180.0 / 3.14159265358979}, 1e-4},
        {"vec4", "abs(vec4(-f2, f3, -fh, 0.0))", {2, 3, 0.5, 0}},
        {"ivec2", "abs(ivec2(im, i3))", {7, 3}},
        {"vec3", "sign(vec3(-f2, 0.0, f3))", {-1, 0, 1}},
        {"ivec2", "sign(ivec2(im, zeroi))", {-1, 0}},
        {"vec4", "floor(vec4(-fh, 1.5, f2, -1.5))", {-1, 1, 2, -2}},
        {"vec4", "ceil(vec4(-fh, 1.5, f2, -1.5))", {0, 2, 2, -1}},
        {"vec4", "trunc(vec4(-fh, 1.5, f2, -1.5))", {0, 1, 2, -1}},
        {"vec4", "round(vec4(-fh, 1.5, f2 + 0.5, -1.5))", {-1, 2, 3, -2}},
        {"vec2", "fract(vec2(f3 + 0.25, -fh * 0.5))", {0.25, 0.75}},
        {"vec2", "mod(vec2(f3 + 4.0, -f3), f2)", {1, 1}},
        {"vec2", "mod(vec2(f3 + 4.0, -f3), vec2(f3, f2))", {1, 1}},
        {"vec2", "min(vec2(f2, f3), 2.5)", {2, 2.5}},
        {"vec2", "max(vec2(f2, f3), vec2(f3, f2))", {3, 3}},
        {"ivec2", "max(ivec2(i7, im), 0)", {7, 0}},
        {"ivec2", "min(ivec2(i7, im), ivec2(i3))", {3, -7}},
        {"vec3", "clamp(vec3(-f2, fh, f3), 0.0, 1.0)", {0, 0.5, 1}},
        {"ivec2", "clamp(ivec2(i7, im), ivec2(0), ivec2(5))", {5, 0}},
        {"int", "clamp(i7, zeroi, 4)", {4}},
        // A NaN operand gives the other, against constants and variables alike.
        {"vec2", "max(vec2(zero / zero, f2), 1.0)", {1, 2}},
        {"vec2", "min(vec2(zero / zero, -f2), vec2(0.5, 0.0))", {0.5, -2}},
        {"float", "max(1.0, zero / zero)", {1}},
        {"float", "min(zero / zero, f3)", {3}},
        {"float", "max(f2, zero / zero)", {2}},
        {"vec3", "clamp(vec3(zero / zero, -f2, f3), 0.0, 1.0)", {0, 0, 1}},
        {"float", "clamp(zero / zero, -f2, f3)", {-2}},
        {"vec2", "smoothstep(0.0, f2, vec2(zero / zero, 1.0))", {0, 0.5}},
        {"vec2", "mix(vec2(f2), vec2(f3 * 2.0), fh)", {4, 4}},
        {"vec2", "mix(vec2(f2), vec2(f3 * 2.0), vec2(0.0, 1.0))", {2, 6}},
        {"vec2", "step(1.0, vec2(fh, f2))", {0, 1}},
        {"vec2", "smoothstep(0.0, f2, vec2(1.0, 3.0))", {0.5, 1}},
        {"bvec2", "isnan(vec2(zero / zero, f2))", {1, 0}},
        {"bvec2", "isinf(vec2(f2 / zero, f2))", {1, 0}},
        {"float", "length(vec3(f3, 4.0, 0.0))", {5}},
        {"float", "distance(vec2(f2), vec2(f2 + 3.0, f2 + 4.0))", {5}},
        {"float", "dot(vec3(1.0, f2, f3), vec3(f3))", {18}},
        {"vec3", "cross(vec3(1.0, 0.0, 0.0), vec3(0.0, f2 - 1.0, 0.0))", {0, 0, 1}},
        {"vec2", "normalize(vec2(f3, 4.0))", {0.6, 0.8}, 1e-7},
        {"vec2", "normalize(vec2(zero))", {0, 0}},
        {"vec2", "faceforward(vec2(1.0, 0.0), vec2(f2, 0.0), vec2(1.0, 0.0))", {-1, 0}},
        {"vec2", "faceforward(vec2(1.0, 0.0), vec2(-f2, 0.0), vec2(1.0, 0.0))", {1, 0}},
        {"vec2", "reflect(vec2(1.0, -1.0), vec2(0.0, f2 - 1.0))", {1, 1}},
        {"vec2", "refract(vec2(0.0, -1.0), vec2(0.0, f2 - 1.0), fh)", {0, -1}},
        {"vec2", "refract(normalize(vec2(1.0, -0.1)), vec2(0.0, 1.0), f2)", {0, 0}},
        {"mat2", "transpose(mat2(1.0, f2, f3, 4.0))", {1, 3, 2, 4}},
        {"float", "determinant(mat2(1.0, f2, f3, 4.0))", {-2}},
        {"float", "determinant(mat3(f2))", {8}},
        {"float", "determinant(m4())", {22.5}, 1e-5},
        {"mat2", "inverse(mat2(f2, 0.0, 0.0, 4.0))", {0.5, 0, 0, 0.25}},
        {"mat3", "inverse(mat3(zero))", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"mat4", "inverse(m4()) * m4()", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-5},
        {"mat2", "outerProduct(vec2(1.0, f2), vec2(f3, 4.0))", {3, 6, 4, 8}},
        {"mat2", "matrixCompMult(mat2(f2), mat2(f3))", {6, 0, 0, 6}},
        {"bvec3", "lessThan(vec3(1.0, f2, f3), vec3(f2))", {1, 0, 0}},
        {"bvec3", "lessThanEqual(vec3(1.0, f2, f3), vec3(f2))", {1, 1, 0}},
        {"bvec2", "greaterThan(ivec2(i7, i3), ivec2(i3))", {1, 0}},
        {"bvec2", "greaterThanEqual(ivec2(i7, i3), ivec2(i3))", {1, 1}},
        {"bvec2", "equal(bvec2(f2 > 1.0, false), bvec2(true))", {1, 0}},
        {"bvec2", "notEqual(vec2(f2, zero / zero), vec2(f2, zero / zero))", {0, 1}},
        {"bvec2", "equal(ivec2(i7, i3), ivec2(7, 4))", {1, 0}},
        {"bool", "any(bvec2(f2 > f3, true))", {1}},
        {"bool", "all(bvec2(f2 > f3, true))", {0}},
        {"bvec2", "not(bvec2(f2 > f3, true))", {1, 0}},
        {"int", "floatBitsToInt(f2)", {1073741824}},
        {"vec2", "intBitsToFloat(ivec2(1065353216, 1073741824 + zeroi))", {1, 2}},
        {"int", "qvHash(i7)", {static_cast<double>(HashOf({7}))}},
        {"int", "qvHash(ivec3(i7, i3, im))", {static_cast<double>(HashOf({7, 3, -7}))}},
        {"float", "qvHashToFloat(i7)", {HashToFloat(7)}}}},
      {"IntegerRules",
       "float readClamped(int k) { float a[3]; a[0] = 1.0; a[1] = 2.0; a[2] = 3.0; return a[k]; }\n"
       "float writeClamped() { float a[3]; a[i7] = 5.0; a[im] = 4.0; return a[2] * 10.0 + a[0]; }\n",
       {{"int", "i7 / zeroi", {0}},
        {"int", "i7 % zeroi", {0}},
        {"ivec2", "ivec2(i7, im) / ivec2(zeroi, i3)", {0, -2}},
        {"ivec2", "ivec2(i7, imin) % ivec2(zeroi, -1)", {0, 0}},
        {"int", "imin / (zeroi - 1)", {kIntMin}},
        {"int", "imin % (zeroi - 1)", {0}},
        {"int", "imax + 1", {kIntMin}},
        {"int", "imax * 2", {-2}},
        {"int", "-imin", {kIntMin}},
        {"int", "abs(imin)", {kIntMin}},
        {"int", "1 << (i3 + 30)", {2}},
        {"int", "i7 >> (zeroi - 1)", {0}},
        {"int", "im >> (zeroi + 32)", {-7}},
        {"ivec2", "ivec2(1, 2) << ivec2(i3 + 29, 1)", {1, 4}},
        {"ivec2", "ivec2(64, -64) >> (i3 + 32)", {8, -8}},
        {"int", "int(zero / zero)", {0}},
        {"int", "int(f2 / zero)", {kIntMax}},
        {"int", "int(-f2 / zero)", {kIntMin}},
        {"int", "int(f2 * 1e20)", {kIntMax}},
        {"ivec2", "ivec2(vec2(zero / zero, -1e20 * f2))", {0, kIntMin}},
        {"float", "readClamped(i7)", {3}},
        {"float", "readClamped(im)", {1}},
        {"float", "writeClamped()", {54}},
        {"float", "vec3(1.0, 2.0, f3)[i7]", {3}},
        {"vec2", "mat2(1.0, 2.0, 3.0, f3)[im]", {1, 2}}}},
      {"StructsAndArrays",
       "struct Inner { vec2 v; int n; };\n"
       "struct Outer { Inner parts[2]; float w; };\n"
       "Inner globalParts[3];\n"
       "Outer make(float w) { Outer o; o.parts[1].v = vec2(w, w + 1.0); o.parts[1].n = 3; o.w = w; return o; }\n"
       "float sum(float a[4]) { float s = 0.0; for (int k = 0; k < 4; k++) { s += a[k]; } a[0] = 100.0; return s; }\n"
       "float byValue() { float a[4]; for (int k = 0; k < 4; k++) a[k] = float(k); float s = sum(a); return s + a[0]; }\n"
       "bool arrayEquality() { float a[100]; float b[100]; a[50] = 1.0; bool before = a == b; b[50] = 1.0; return !before && a == b; }\n"
       "float copies() { Inner a; a.v = vec2(1.0); Inner b = a; b.v.x = 5.0; return a.v.x + b.v.x; }\n"
       "float globals() { globalParts[i3 - 1].n = 4; globalParts[2].v = vec2(fh); return float(globalParts[2].n) + globalParts[2].v.y; }\n"
       "Inner pick(bool first, Inner a, Inner b) { return first ? a : b; }\n"
       "int picked() { Inner a; a.n = 1; Inner b; b.n = 2; return pick(f2 > f3, a, b).n * 10 + pick(f2 < f3, a, b).n; }\n"
       "float arrayAssign() { float a[3]; float b[3]; b[1] = f3; a = b; b[1] = 0.0; return a[1]; }\n",
       {{"float", "make(f2).parts[1].v.y", {3}},
        {"int", "make(f2).parts[1].n + make(f2).parts[0].n", {3}},
        {"bool", "make(f2) == make(f2)", {1}},
        {"bool", "make(f2) != make(f3)", {1}},
        {"float", "byValue()", {6}},
        {"bool", "arrayEquality()", {1}},
        {"float", "copies()", {6}},
        {"float", "globals()", {4.5}},
        {"int", "picked()", {21}},
        {"float", "arrayAssign()", {3}}}},
      {"OverloadsAndOutputs",
       "struct Inner { vec2 v; int n; };\n"
       "float over(float x) { return 1.0; }\n"
       "float over(int x) { return 2.0; }\n"
       "float over(vec2 x) { return 3.0; }\n"
       "float over(float x, float y) { return 4.0; }\n"
       "void split(vec3 v, out float a, inout vec2 b) { a = v.x; b += v.yz; }\n"
       "vec3 outputs() { float a = 9.0; vec2 b = vec2(1.0, 2.0); split(vec3(f2, f3, fh), a, b); return vec3(a, b); }\n"
       "vec4 outputSwizzle() { vec4 v = vec4(0.0); split(vec3(f3, 1.0, 1.0), v.w, v.zx); return v; }\n"
       "void two(out int k, out float x) { k = 2; x = 7.0; }\n"
       "float outputIndex() { float a[3]; int k = 0; two(k, a[k]); return a[0] * 10.0 + a[2] + float(k); }\n"
       "void fill(out Inner s) { s.n = 5; }\n"
       "int outputStruct() { Inner s; s.v = vec2(f2); fill(s); return s.n + int(s.v.x); }\n"
       "int noReturn() { if (f2 > f3) return 1; }\n"
       "Inner noReturnStruct() { if (f2 > f3) return Inner(vec2(1.0), 1); }\n",
       {{"float", "over(f2)", {1}},
        {"float", "over(i7)", {2}},
        {"float", "over(vec2(f2))", {3}},
        {"float", "over(i7, f2)", {4}},
        {"vec3", "outputs()", {2, 4, 2.5}},
        {"vec4", "outputSwizzle()", {1, 0, 1, 3}},
        {"float", "outputIndex()", {72}},
        {"int", "outputStruct()", {5}},
        {"int", "noReturn()", {0}},
        {"int", "noReturnStruct().n", {0}}}},
      {"ControlFlow",
       "int hits;\n"
       "bool touch(bool r) { hits++; return r; }\n"
       "int shortAnd() { hits = 0; bool x = touch(false) && touch(true); return hits * 10 + int(x); }\n"
       "int shortOr() { hits = 0; bool x = touch(true) || touch(false); return hits * 10 + int(x); }\n"
       "int bothAnd() { hits = 0; bool x = touch(true) && touch(true); return hits * 10 + int(x); }\n"
       "int xorBoth() { hits = 0; bool x = touch(true) ^^ touch(false); return hits * 10 + int(x); }\n"
       "int ternary() { hits = 0; float y = touch(true) ? 1.0 : float(touch(false)); return hits * 10 + int(y); }\n"
       "int loops() { int s = 0; for (int k = 0; k < 10; k++) { if (k == 2) continue; if (k == 5) break; s += k; }\n"
       "  int w = 0; while (w < 3) w++; int d = 0; do { d += 2; } while (d < 7); return s * 100 + w * 10 + d; }\n"
       "int declaredCondition() { int n = 0; for (int k = 0; bool go = k < 3; k++) n += 1; return n; }\n"
       "int nested() { int n = 0; for (int a = 0; a < 4; a++) { for (int b = 0; b < 4; b++) { if (b > a) break; n++; } } return n; }\n"
       "int freshLocals() { int s = 0; for (int k = 0; k < 3; k++) { int x; x += k; s += x; } return s; }\n",
       {{"int", "shortAnd()", {10}},
        {"int", "shortOr()", {11}},
        {"int", "bothAnd()", {21}},
        {"int", "xorBoth()", {21}},
        {"int", "ternary()", {11}},
        {"int", "loops()", {838}},
        {"int", "declaredCondition()", {3}},
        {"int", "nested()", {10}},
        {"int", "freshLocals()", {3}}}},
  };
  // Some expected values encode an evaluation rule. In outputIndex() the element a[k] is chosen
  // while k is still 0, before the call sets k to 2, so 7 lands in a[0] and the sum is 70 + 0 + 2
  // = 72. In freshLocals() x starts at 0 in each iteration, giving 0 + 1 + 2 = 3; a value kept
  // between iterations would give 4. In loops() s is 0 + 1 + 3 + 4 = 8, w is 3 and d is 8, hence
  // 838. clamp of a NaN gives the lower bound, as if max ran before min.
  return tables;
}

// Builds the source in the order its names depend on each other: operands, prelude, result
// globals, then main. For the first row of ArithmeticAndConversions it prints "float r0;" and,
// inside main, "r0 = f2 + f3 * fh;", which leaves 2 + 3 * 0.5 = 3.5.
std::string ProgramText(const Table& table) {
  std::ostringstream text;
  text << kOperands << table.prelude;
  // The results are globals rather than locals of main because only the globals can be read from
  // the invocation once main has returned.
  for (size_t i = 0; i < table.cases.size(); ++i) text << table.cases[i].type << " r" << i << ";\n";
  text << "void main() {\n";
  // The index must match the one in the declarations above and the one the test uses to read the
  // result.
  for (size_t i = 0; i < table.cases.size(); ++i) text << "  r" << i << " = " << table.cases[i].expression << ";\n";
  text << "}\n";
  return text.str();
}

// The components of a global as doubles: floats as they are, ints and bools as numbers.
std::vector<double> Read(const compiler::LinkedProgram& program, const std::vector<uint8_t>& globals, const std::string& name) {
  // Finds the global by name and takes its place from the linked layout, so nothing here depends
  // on the order in which the linker arranges the globals.
  for (const compiler::VariableLayout& layout : program.tracing.globals) {
    if (layout.name != name) continue;
    std::vector<double> values;
    // Everything that is not a float takes the integer path, bools included. A true bool must
    // therefore be stored as a full 32-bit 1: any other nonzero pattern would not equal the
    // expected 1.
    const bool isFloat = layout.type.ComponentBase() == compiler::BaseType::Float;
    for (int c = 0; c < layout.type.Components(); ++c) {
      // Assumes components lie four bytes apart with no padding, also between matrix columns: the
      // nine components of a mat3 are read at byte offsets 0, 4 and so on up to 32. A layout with
      // padded columns would need a different step here.
      const uint8_t* at = globals.data() + layout.offset + 4 * c;
      if (isFloat) {
        float f;
        // Copying the bytes avoids reading a float through a pointer into a byte buffer, which
        // would break the aliasing rules.
        std::memcpy(&f, at, 4);
        // Widening a float to double is exact, so this step adds no rounding to the comparison.
        values.push_back(f);
      } else {
        int32_t i;
        std::memcpy(&i, at, 4);
        values.push_back(i);
      }
    }
    return values;
  }
  // An unknown name gives no components, which the size check in the test reports as a mismatch
  // instead of comparing nothing and passing.
  return {};
}

// GoogleTest finds this overload through the namespace of Table, so it has to stay beside the
// type. Failure output then shows the table's name instead of the contents of the object.
void PrintTo(const Table& table, std::ostream* out) { *out << table.name; }

class ExpressionTableTest : public JitTest, public ::testing::WithParamInterface<Table> {};

// The quick code first (a made full code would answer a quick request),
// then the full code: both give every case.
TEST_P(ExpressionTableTest, EveryCaseGivesItsExpectedComponents) {
  const Table& table = GetParam();
  // Linked once, outside the loop, so the quick and the full code come from the same program and
  // share one layout of globals.
  auto program = Frame(ProgramText(table));
  ASSERT_TRUE(program);
  for (const FirstCode first : {FirstCode::Quick, FirstCode::Full}) {
    const char* which = first == FirstCode::Quick ? "quick code" : "full code";
    std::string error;
    auto code = engine->Compile(program, &error, first);
    ASSERT_TRUE(code) << which << ": " << error;
    // Confirms which kind of code was delivered. Without this, a request answered with the other
    // kind would check the same code twice and still pass.
    EXPECT_EQ(code->quick, first == FirstCode::Quick);
    // A new invocation for each pass: results left by the quick code cannot make the full code
    // look correct.
    Invocation invocation(*program);
    Run(*code, invocation);
    for (size_t i = 0; i < table.cases.size(); ++i) {
      const Case& c = table.cases[i];
      const std::vector<double> actual = Read(*program, invocation.globals, "r" + std::to_string(i));
      // Must come before the component loop, which indexes the expected values by the actual
      // count. Being an assertion, it also ends the test, so later rows and the full code are not
      // checked after a mismatch.
      ASSERT_EQ(actual.size(), c.expected.size()) << c.expression;
      for (size_t k = 0; k < actual.size(); ++k) {
        // Exact comparison uses ==, which has two effects on the rows. A NaN never equals
        // anything, so no row can expect one; NaN results are tested through isnan, notEqual or a
        // function that replaces them. Negative zero equals zero, so ceil(-0.5) matches an
        // expected 0 with either sign. Both branches only record a failure, so one run reports all
        // the wrong components it reaches.
        if (c.tolerance > 0)
          EXPECT_NEAR(actual[k], c.expected[k], c.tolerance) << which << ": " << c.expression << " component " << k;
        else
          EXPECT_EQ(actual[k], c.expected[k]) << which << ": " << c.expression << " component " << k;
      }
    }
  }
}

// Makes one test per table, named after it. The names become part of the test names, so they must
// be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Tables, ExpressionTableTest, ::testing::ValuesIn(Tables()),
                         [](const ::testing::TestParamInfo<Table>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarvel::jit::testing
