// Constant folding, observed through array sizes: a check that folds to
// true gives a size of 1 and compiles; false gives 0 and is refused.
#include "CompilerFixture.h"

namespace {

// Places each check from a table inside the size of a uniform array, after a prelude of constants,
// so that the compiler has to fold it to accept or refuse the declaration. FoldTest compiles each
// check twice, the second time with the two sizes swapped, and expects the swapped text to be
// refused. A separate test, which does not use the prelude, sizes a local array with expressions
// that are not constant and expects a different message.
const char kPrelude[] =
    "const int kA = 3;\n"
    "const int kB = kA * kA - 1;\n"
    "struct P { int a; float b; };\n"
    "const P kP = P(3, 2.5);\n"
    "const vec3 kV = vec3(1, 2, 3);\n";

struct Fold {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // characters that GoogleTest accepts in a name.
  const char* name;
  const char* check;  // a constant bool expression
};

// Integer checks pin 32-bit wrapping: 65536 * 65536 is 2^32, which leaves 0, and a shift by 33 is
// a shift by 1, so 1 << 33 is 2. The prelude's names fold through each other: kB is 3 * 3 - 1 = 8,
// so kA * 2 + kB is 6 + 8 = 14.
const std::vector<Fold>& Folds() {
  // Matrices are filled column by column: mat2(1, 2, 3, 4) has columns (1, 2) and (3, 4), so times
  // vec2(1, 1) it gives (1 + 3, 2 + 4) = (4, 6), while the vector on the left gives (1 + 2, 3 + 4)
  // = (3, 7).
  static const std::vector<Fold> folds = {
      {"NestedConstInts", "kA * 2 + kB == 14"},
      {"ParenthesesAndPrecedence", "kA * (kB - 4) / 2 == 6 && 1 + 2 * 3 - 4 == 3"},
      {"LowestInt", "-2147483648 == -2147483647 - 1"},
      {"SubtractionWraps", "-2147483648 - 1 == 2147483647"},
      {"AdditionWraps", "2147483647 + 1 == -2147483648"},
      {"MultiplicationWraps", "65536 * 65536 == 0"},
      {"NegatingTheLowestWraps", "-(-2147483647 - 1) == -2147483648"},
      {"DivisionByZeroIsZero", "7 / 0 == 0 && 7 % 0 == 0"},
      {"LowestIntByMinusOne", "(-2147483647 - 1) / -1 == -2147483647 - 1"},
      {"ShiftCountModulo32", "(1 << 33) == 2 && (-8 >> 1) == -4"},
      {"Bitwise", "(((6 & 3) | 8) ^ 1) == 11 && ~0 == -1 && (1 | 2 ^ 3 & 4) == 3"},
      {"IntFromFloatTruncates", "int(-3.7) == -3 && int(3.9) == 3"},
      {"IntFromLargeFloatSaturates", "int(3.0e10) == 2147483647 && int(-3.0e10) == -2147483647 - 1"},
      {"BoolConversions", "int(true) == 1 && float(false) == 0.0 && bool(2.0) && !bool(0)"},
      {"IntToFloatInMixedArithmetic", "kA / 2 == 1 && kA / 2.0 == 1.5"},
      {"Swizzles", "kV.zyx == vec3(3.0, 2.0, 1.0) && kV.y == 2.0"},
      {"VectorFromPieces", "vec4(vec2(1.0), 2.0, 3.0).w == 3.0 && vec3(vec4(4, 5, 6, 7)) == vec3(4, 5, 6)"},
      {"MatrixDiagonal", "mat2(2.0)[1] == vec2(0.0, 2.0)"},
      {"MatrixResize", "mat3(mat2(1, 2, 3, 4))[1] == vec3(3, 4, 0) && mat3(mat2(1, 2, 3, 4))[2] == vec3(0, 0, 1)"},
      {"MatrixTimesVector", "mat2(1, 2, 3, 4) * vec2(1, 1) == vec2(4, 6)"},
      {"VectorTimesMatrix", "vec2(1, 1) * mat2(1, 2, 3, 4) == vec2(3, 7)"},
      {"MatrixTimesMatrix", "(mat2(1, 2, 3, 4) * mat2(0, 1, 1, 0))[0] == vec2(3, 4)"},
      {"ElementOfMatrix", "mat3(1, 2, 3, 4, 5, 6, 7, 8, 9)[2][1] == 8.0"},
      {"StructMembers", "kP.a == 3 && kP.b == 2.5 && kP == P(3, 2.5)"},
      {"Conditional", "(kA > 2 ? 10 : 20) == 10 && (false ? 1 : 2) == 2"},
      {"LogicalOperators", "(true ^^ false) && !(true ^^ true) && (1 < 2) && !(2.0 <= 1.0)"},
      {"CommonMath", "sqrt(16.0) == 4.0 && max(3, 7) == 7 && clamp(5.0, 0.0, 1.0) == 1.0 && floor(-1.5) == -2.0 && mod(7.0, 3.0) == 1.0"},
      {"VectorMath", "length(vec3(3.0, 4.0, 0.0)) == 5.0 && dot(vec2(1, 2), vec2(3, 4)) == 11.0 && cross(vec3(1, 0, 0), vec3(0, 1, 0)) == vec3(0, 0, 1)"},
      {"NormalizeZeroStaysZero", "normalize(vec2(0.0)) == vec2(0.0)"},
      {"Trigonometry", "abs(sin(radians(90.0)) - 1.0) < 1e-6 && abs(degrees(atan(1.0, 1.0)) - 45.0) < 1e-4"},
      {"Relations", "all(lessThan(ivec2(1), ivec2(2))) && !any(equal(vec3(1), vec3(2))) && all(not(bvec2(false)))"},
      {"BitReinterpretation", "floatBitsToInt(1.0) == 1065353216 && intBitsToFloat(1065353216) == 1.0"},
      {"BuiltinConstants", "qv_RayClassCount == 8 && qv_Infinity > 1e38 && isinf(qv_Infinity)"},
  };
  return folds;
}

// GoogleTest finds this by argument-dependent lookup and names the case in a failure instead of
// dumping the struct's bytes.
void PrintTo(const Fold& fold, std::ostream* os) { *os << fold.name; }

class FoldTest : public CompilerTest, public ::testing::WithParamInterface<Fold> {};

TEST_P(FoldTest, FoldsToTrue) {
  const std::string check = GetParam().check;
  const CompileOutcome holds = CompileText(QV_FRAME_SHADER, std::string(kPrelude) + "uniform float probe[(" + check + ") ? 1 : 0];\n");
  EXPECT_TRUE(holds.compiled) << holds.log;
  // The negation must fail, so that the check cannot pass by accident.
  const CompileOutcome negated = CompileText(QV_FRAME_SHADER, std::string(kPrelude) + "uniform float probe[(" + check + ") ? 0 : 1];\n");
  EXPECT_EQ(negated.log, "ERROR: String 0 Line 6: array size must be a positive integer\n");
}

INSTANTIATE_TEST_SUITE_P(Constants, FoldTest, ::testing::ValuesIn(Folds()),
                         [](const ::testing::TestParamInfo<Fold>& info) { return std::string(info.param.name); });

// What is not constant cannot size an array.
TEST_F(CompilerTest, NonConstantsDoNotSizeArrays) {
  // g is initialised to 1 and f returns 1, yet neither counts as constant: having a value that
  // could be worked out is not enough. kA is a plain int here, unlike the prelude's.
  const std::vector<std::string> sizes = {"u", "g", "int(qvRandom())", "kA++", "f()", "qv_FrameNumber"};
  for (const std::string& size : sizes) {
    const CompileOutcome outcome = CompileText(
        QV_FRAME_SHADER, "uniform int u;\nstatic int g = 1;\nint kA = 1;\nint f() { return 1; }\nvoid main()\n{\n\tfloat a[" + size + "];\n}\n");
    EXPECT_EQ(outcome.log, "ERROR: String 0 Line 7: array size must be a constant integer expression\n") << size;
  }
}

}  // namespace
