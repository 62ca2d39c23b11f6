// Bad units: each gives exactly one log line at the right string and line.
#include "CompilerFixture.h"

namespace {

// Compiles faulty shader sources through the public calls and checks that each one fails with a
// single log line at the right place. BadUnits holds the table, the instantiation turns each entry
// into a test, and the test compares the whole log, so an extra message, a wrong string index or a
// wrong line fails as surely as a wrong text. An entry must therefore contain exactly one
// reportable error. A last test covers format characters in the source.
struct BadUnit {
  // Becomes part of the test name, so it must be unique in the table and hold only letters, digits
  // and underscores.
  const char* name;
  // The kind decides which built-ins and qualifiers are allowed, and sometimes their type.
  // qv_OutputRayCount is an int[8] in ray shaders, so assigning 4 to it fails there, while in
  // frame shaders it is an int and indexing it fails.
  QVenum kind;
  // Sources handed over in this order as one unit. A declaration in one string is visible in the
  // next, as ErrorInSecondString shows with its uniform a.
  std::vector<std::string> strings;
  // Index into strings, counted from 0.
  int string;
  int line;
  // Text after the "Line n: " part, without the newline. It often starts with the quoted name or
  // operator at fault, such as '=' for an initializer or '*=' for a compound assignment, but some
  // messages, like the one for integers that are too large, quote nothing.
  const char* message;
};

std::string Main(const std::string& body) { return "void main()\n{\n" + body + "}\n"; }  // body starts on line 3

// The table is a local static, built on the first call, so it is ready whenever the instantiation
// asks for it and does not depend on the order in which globals are initialised. A new entry needs
// an otherwise valid unit, as a second error would either add a log line or hide the one meant.
const std::vector<BadUnit>& BadUnits() {
  static const std::vector<BadUnit> units = {
      // Names and calls
      {"UndeclaredIdentifier", QV_RAY_SHADER, {Main("\tx = 1;\n")}, 0, 3, "'x' : undeclared identifier"},
      {"NoMatchingOverload", QV_RAY_SHADER, {"float f(vec3 v) { return v.x; }\n" + Main("\tf(1.0);\n")}, 0, 4,
       "'f' : no matching overloaded function found"},
      {"AmbiguousOverload", QV_RAY_SHADER, {"void f(float a, int b) { }\nvoid f(int a, float b) { }\n" + Main("\tf(1, 1);\n")}, 0, 5,
       "'f' : ambiguous call to overloaded function"},
      {"CallOfNothing", QV_RAY_SHADER, {Main("\tnothing(1);\n")}, 0, 3, "'nothing' : no matching overloaded function found"},
      {"OutArgumentNotAnLValue", QV_RAY_SHADER, {"void f(out float x) { x = 1.0; }\n" + Main("\tf(2.0);\n")}, 0, 4,
       "'f' : l-value required"},
      {"PrototypeReturnTypeDiffers", QV_RAY_SHADER, {"float f(int a);\nint f(int a) { return a; }\n"}, 0, 2,
       "'f' : function return type differs from its declaration"},
      {"FunctionDefinedTwice", QV_RAY_SHADER, {"int f(int a) { return a; }\n\nint f(int b) { return b; }\n"}, 0, 3, "'f' : redefinition"},
      {"MainWithParameters", QV_FRAME_SHADER, {"void main(int a)\n{\n}\n"}, 0, 1, "'main' : must be 'void main()'"},
      // Types and operators
      {"CannotConvert", QV_RAY_SHADER, {Main("\tfloat x = vec3(1.0);\n")}, 0, 3, "'=' : cannot convert from 'vec3' to 'float'"},
      {"NoConversionToInt", QV_RAY_SHADER, {Main("\tint i = 1.5;\n")}, 0, 3, "'=' : cannot convert from 'float' to 'int'"},
      {"NoConversionFromBool", QV_RAY_SHADER, {Main("\tfloat f = 1.0 + true;\n")}, 0, 3, "'+' : wrong operand types: 'float' and 'bool'"},
      {"WrongOperandTypes", QV_RAY_SHADER, {Main("\tvec3 v = vec3(1.0) * mat4(1.0);\n")}, 0, 3,
       "'*' : wrong operand types: 'vec3' and 'mat4'"},
      {"CompoundResultDoesNotFit", QV_RAY_SHADER, {Main("\tfloat f = 1.0;\n\tf *= vec2(1.0);\n")}, 0, 4,
       "'*=' : cannot convert from 'vec2' to 'float'"},
      {"RemainderOfFloats", QV_RAY_SHADER, {Main("\tfloat f = 5.0 % 2.0;\n")}, 0, 3, "'%' : wrong operand types: 'float' and 'float'"},
      {"NotOnAnInt", QV_RAY_SHADER, {Main("\tbool b = !1;\n")}, 0, 3, "'!' : wrong operand type: 'int'"},
      {"BadReturn", QV_RAY_SHADER, {"float f()\n{\n\treturn vec2(1.0);\n}\n"}, 0, 3, "'return' : function return is not matching type"},
      {"VoidReturnsValue", QV_RAY_SHADER, {"void f()\n{\n\treturn 1;\n}\n"}, 0, 3, "'return' : void function cannot return a value"},
      {"ConditionNotBool", QV_RAY_SHADER, {Main("\tif (1)\n\t\treturn;\n")}, 0, 3, "'if' : boolean expression expected"},
      {"LoopConditionNotBool", QV_RAY_SHADER, {Main("\tfor (int i = 0; i; ++i) { }\n")}, 0, 3, "'for' : boolean expression expected"},
      {"BranchesDiffer", QV_RAY_SHADER, {Main("\tvec2 v = true ? vec2(1.0) : vec3(1.0);\n")}, 0, 3,
       "'?:' : wrong operand types: 'vec2' and 'vec3'"},
      {"BadSwizzle", QV_RAY_SHADER, {Main("\tvec4 v;\n\tv.xq = vec2(1.0);\n")}, 0, 4, "'xq' : vector field selection out of range"},
      {"SwizzleBeyondVector", QV_RAY_SHADER, {Main("\tvec2 v;\n\tfloat z = v.z;\n")}, 0, 4, "'z' : vector field selection out of range"},
      {"RepeatedSwizzleWritten", QV_RAY_SHADER, {Main("\tvec2 v;\n\tv.xx = vec2(1.0);\n")}, 0, 4, "'xx' : l-value required (repeated components)"},
      {"ConstantIndexOutOfRange", QV_RAY_SHADER, {Main("\tvec4 v;\n\tv[4] = 1.0;\n")}, 0, 4, "'[' : index 4 out of range for 'vec4'"},
      {"ArrayIndexOutOfRange", QV_RAY_SHADER, {"uniform float a[3];\n" + Main("\tfloat f = a[-1];\n")}, 0, 4,
       "'[' : index -1 out of range for 'float[3]'"},
      {"NoSuchField", QV_RAY_SHADER, {"struct S { float a; };\n" + Main("\tS s;\n\ts.b = 1.0;\n")}, 0, 5, "'b' : no such field in 'S'"},
      {"TooManyConstructorArguments", QV_RAY_SHADER, {Main("\tvec2 v = vec2(1.0, 2.0, 3.0);\n")}, 0, 3, "'vec2' : too many arguments"},
      {"TooFewConstructorArguments", QV_RAY_SHADER, {Main("\tvec3 v = vec3(1.0, 2.0);\n")}, 0, 3,
       "'vec3' : not enough data provided for construction"},
      {"PrimitiveFromOne", QV_RAY_SHADER, {Main("\tprimitive p = primitive(1);\n")}, 0, 3, "'primitive' : only primitive(0) can be constructed"},
      // Read-only things
      {"AssignToUniform", QV_RAY_SHADER, {"uniform float x;\n" + Main("\tx = 1.0;\n")}, 0, 4, "'x' : l-value required (can't modify a uniform)"},
      {"AssignToConst", QV_RAY_SHADER, {"const float k = 1.0;\n" + Main("\tk += 1.0;\n")}, 0, 4, "'k' : l-value required (can't modify a const)"},
      {"AssignToVaryingInRay", QV_RAY_SHADER, {"varying vec3 n;\n" + Main("\tn.x = 1.0;\n")}, 0, 4, "'n' : l-value required (can't modify a varying)"},
      {"AssignToBlock", QV_RAY_SHADER, {"uniformblock b { float a[2]; };\n" + Main("\tb.a[0] = 1.0;\n")}, 0, 4,
       "'b' : l-value required (can't modify a uniform block)"},
      {"AssignToBuiltin", QV_RAY_SHADER, {Main("\tqv_RayOrigin = vec3(0.0);\n")}, 0, 3,
       "'qv_RayOrigin' : l-value required (can't modify a built-in variable)"},
      // Kinds
      {"BeginSampleInRay", QV_RAY_SHADER, {Main("\tqvBeginSample(vec2(0.0));\n")}, 0, 3, "'qvBeginSample' : not available in ray shaders"},
      {"EndRayInFrame", QV_FRAME_SHADER, {Main("\tqvEndRay();\n")}, 0, 3, "'qvEndRay' : not available in frame shaders"},
      {"EndRayInRay", QV_RAY_SHADER, {Main("\tqvEndRay();\n")}, 0, 3, "'qvEndRay' : not available in ray shaders"},
      {"RayVariableInFrame", QV_FRAME_SHADER, {Main("\tvec3 o = qv_RayOrigin;\n")}, 0, 3, "'qv_RayOrigin' : not available in frame shaders"},
      {"RayCountIsAnArrayInRay", QV_RAY_SHADER, {"void setup()\n{\n\tqv_OutputRayCount = 4;\n}\n"}, 0, 3,
       "'=' : cannot convert from 'int' to 'int[8]'"},
      {"RayCountIsAnIntInFrame", QV_FRAME_SHADER, {"void setup()\n{\n\tqv_OutputRayCount[0] = 4;\n}\n"}, 0, 3, "'[' : 'int' cannot be indexed"},
      {"RayCountIndexBeyondClasses", QV_PREFIX_RAY_SHADER, {"void setup()\n{\n\tqv_OutputRayCount[8] = 4;\n}\n"}, 0, 3,
       "'[' : index 8 out of range for 'int[8]'"},
      {"AttributeInRay", QV_RAY_SHADER, {"attribute vec3 a_Position;\n"}, 0, 1, "'attribute' : only in vertex shaders"},
      {"VaryingInFrame", QV_FRAME_SHADER, {"\nvarying vec3 n;\n"}, 0, 2, "'varying' : only in vertex and ray shaders"},
      {"RayAttributeInVertex", QV_VERTEX_SHADER, {"rayattribute int d;\n"}, 0, 1, "'rayattribute' : not in vertex shaders"},
      {"TransformedFloat", QV_VERTEX_SHADER, {"transformed varying float f;\n"}, 0, 1, "'f' : transformed varying must be vec3 or vec4"},
      {"IntVarying", QV_VERTEX_SHADER, {"varying int i;\n"}, 0, 1, "'i' : varyings must be float, vec2 to vec4 or a matrix"},
      {"StructUniform", QV_RAY_SHADER, {"struct S { float a; };\nuniform S s;\n"}, 0, 2, "'s' : uniforms cannot be structs"},
      {"SamplerInStruct", QV_RAY_SHADER, {"struct S\n{\n\tsampler2D s;\n};\n"}, 0, 3, "'s' : structs cannot hold samplers or primitives"},
      {"GlobalInitializerNotConstant", QV_RAY_SHADER, {"uniform float u;\nstatic float g = u;\n"}, 0, 2,
       "'g' : initializer must be a constant expression"},
      {"VaryingNameArgument", QV_RAY_SHADER, {"varying vec2 uv;\n" + Main("\tvec2 local = uv;\n\tqvVaryingAtCorner(local, 0);\n")}, 0, 5,
       "'qvVaryingAtCorner' : argument 1 must name a varying"},
      // Words, names and statements
      {"ReservedWord", QV_RAY_SHADER, {Main("\tswitch (1) { }\n")}, 0, 3, "'switch' : reserved word"},
      {"InputIsReserved", QV_RAY_SHADER, {"\ninput float x;\n"}, 0, 2, "'input' : reserved word"},
      {"ReservedNameWithCapital", QV_RAY_SHADER, {"float qvFoo;\n"}, 0, 1, "'qvFoo' : reserved name"},
      {"ReservedNameWithUnderscore", QV_RAY_SHADER, {Main("\tint qv_Count = 1;\n")}, 0, 3, "'qv_Count' : reserved name"},
      {"LocalRedefinition", QV_RAY_SHADER, {Main("\tint a;\n\tfloat a;\n")}, 0, 4, "'a' : redefinition"},
      {"BreakOutsideLoop", QV_RAY_SHADER, {Main("\tbreak;\n")}, 0, 3, "'break' : only allowed in loops"},
      {"ConstWithoutInitializer", QV_RAY_SHADER, {Main("\tconst int k;\n")}, 0, 3, "'k' : const variables need an initializer"},
      {"Preprocessor", QV_RAY_SHADER, {"#version 120\n#define X 1\n"}, 0, 2, "'#define' : preprocessor directives are not supported"},
      {"IntegerTooLarge", QV_RAY_SHADER, {"const int a = 1;\nconst int b = 2147483648;\n"}, 0, 2, "integer constant too large"},
      {"HexTooLarge", QV_RAY_SHADER, {"const int a = 0x100000000;\n"}, 0, 1, "integer constant too large"},
      {"BadNumber", QV_RAY_SHADER, {"const int a = 09;\n"}, 0, 1, "'09' : invalid number"},
      {"SyntaxErrorInBody", QV_RAY_SHADER, {Main("\tfloat x = 1.0\n\tx = 2.0;\n")}, 0, 4, "syntax error, unexpected 'x', expecting ';'"},
      {"ErrorInSecondString", QV_FRAME_SHADER, {"uniform float a;\n", "void main()\n{\n\ta = 2.0;\n}\n"}, 1, 3,
       "'a' : l-value required (can't modify a uniform)"},
      // Sizes and limits
      {"ArraySizeNotConstant", QV_RAY_SHADER, {"uniform int n;\nuniform float a[n];\n"}, 0, 2, "array size must be a constant integer expression"},
      {"ArraySizeFloat", QV_RAY_SHADER, {"uniform float a[2.0];\n"}, 0, 1, "array size must be a constant integer expression"},
      {"ArraySizeZero", QV_RAY_SHADER, {"const int n = 2;\nuniform float a[n - 2];\n"}, 0, 2, "array size must be a positive integer"},
      {"ArraySizeAboveLimit", QV_RAY_SHADER, {"uniform float a[1024 * 1024 + 1];\n"}, 0, 1, "array size above 1048576"},
      {"LocalsTooLarge", QV_RAY_SHADER, {Main("\tvec4 a[4096];\n\tfloat b[2];\n")}, 0, 4, "'b' : local variables larger than 64 KiB"},
      {"GlobalsTooLarge", QV_RAY_SHADER, {"static vec4 a[4096];\nmutable uniform float b;\n"}, 0, 2, "'b' : global variables larger than 64 KiB"},
  };
  return units;
}

// Lets GoogleTest print the entry's name in failures rather than the bytes of the struct.
void PrintTo(const BadUnit& unit, std::ostream* os) { *os << unit.name; }

// CompilerTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base class.
class BadUnitTest : public CompilerTest, public ::testing::WithParamInterface<BadUnit> {};

TEST_P(BadUnitTest, GivesOneLocatedLine) {
  const BadUnit& unit = GetParam();
  _QVshader* shader = CompileStrings(unit.kind, unit.strings);
  // Starts at 1, so a status query that writes nothing cannot pass for a failed compile.
  QVint status = 1;
  qvGetShaderiv(shader, QV_COMPILE_STATUS, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(qvGetShaderString(shader, QV_SHADER_LOG)),
            "ERROR: String " + std::to_string(unit.string) + " Line " + std::to_string(unit.line) + ": " + unit.message + "\n");
  // Reached even after a mismatch, because the checks above are EXPECT and not ASSERT, so the
  // shader is still deleted.
  qvDeleteShader(shader);
}

// Each entry runs as a test of its own, named after it, so one wrong message does not keep the
// rest from being checked.
INSTANTIATE_TEST_SUITE_P(Checker, BadUnitTest, ::testing::ValuesIn(BadUnits()),
                         [](const ::testing::TestParamInfo<BadUnit>& info) { return std::string(info.param.name); });

// Names with "%" and other format characters reach the log as they are.
TEST_F(CompilerTest, LogQuotesUserTextVerbatim) {
  // Parsing stops at the first '%', where an expression should start, so the rest of "%s%n" is
  // never reported.
  const CompileOutcome outcome = CompileText(QV_RAY_SHADER, "void main()\n{\n\tfloat x = %s%n;\n}\n");
  EXPECT_FALSE(outcome.compiled);
  // The '%' has to come out unchanged, which holds only while source text is passed to the log as
  // data and not as a format.
  EXPECT_EQ(outcome.log, "ERROR: String 0 Line 3: syntax error, unexpected '%', expecting expression\n");
}

}  // namespace
