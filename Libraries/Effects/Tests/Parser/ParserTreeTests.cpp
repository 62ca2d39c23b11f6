/*
 * Parses texts and compares the resulting syntax trees with a compact text form and with expected
 * source ranges. Tables cover function bodies and member initializers; larger tests walk one class
 * that uses most kinds of member, and check loose items, interfaces and conflicting declarations.
 * The tree text puts the operator first inside parentheses, so it shows how operands were grouped.
 * Ranges are checked apart from it, since the text does not contain them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ParseHelpers.h"
#include "TreeText.h"

namespace Orvex {
namespace Effects {
namespace {

using Testing::ErrorLine;
using Testing::ExpressionText;
using Testing::ParseText;
using Testing::StatementText;
using Testing::TypeText;

// The last column is exclusive: a one-letter name at column 22 ends at 23.
struct Span {
  int firstLine, firstColumn, lastLine, lastColumn;
};

// The ASSERT leaves just this helper, not the calling test, so a null node is reported under its
// label and the caller goes on with its next check.
void ExpectRange(const Syntax* node, Span expected, const std::string& what) {
  ASSERT_NE(node, nullptr) << what;
  const LocationRange range = node->GetRange();
  EXPECT_EQ(range.firstLine, expected.firstLine) << what;
  EXPECT_EQ(range.firstColumn, expected.firstColumn) << what;
  EXPECT_EQ(range.lastLine, expected.lastLine) << what;
  EXPECT_EQ(range.lastColumn, expected.lastColumn) << what;
}

// The body of the single function "f" of a text, as tree text.
std::string BodyOf(const std::string& body) {
  auto parsed = ParseText("void f() " + body);
  // A failed parse returns a text that matches no expected tree, so the parser's first error shows
  // up in the comparison.
  if (!parsed->ok) return "parse failed: " + parsed->errors.front();
  return StatementText(parsed->module->GetFunctionDefinitions().at(0)->GetCompoundStatement());
}

struct TreeCase {
  const char* name;
  std::string body;
  std::string tree;
};

// In the expected text an underscore stands for a missing part of a for loop: for (;;) break gives
// an empty first statement, then no condition and no step. Grouping can be read off directly: a -
// b - c becomes (- (- a b) c), so subtraction binds to the left, and a---b is read as a-- minus b,
// because the scanner takes the longest token first. In x = a ? b : c = d the second assignment
// belongs to the last branch of the conditional.
const TreeCase kTreeCases[] = {
    {"ConditionalThenAssignment", "{ x = a ? b : c = d; }", "{ (= x (? a b (= c d))); }"},
    {"DanglingElseBindsToTheNearestIf", "{ if (a) if (b) x; else y; }", "{ (if a (if b x; y;)) }"},
    {"MisspelledTypeDeclaresAUserType", "{ flaot x; }", "{ flaot x; }"},
    {"UserTypedArrayWithInitializer", "{ Foo v[2] = w; Bar u[]; }", "{ Foo[2] v = w; Bar[] u; }"},
    {"Precedence", "{ a || b && c | d ^ e & f == g < h << i + j * k; }",
     "{ (|| a (&& b (| c (^ d (& e (== f (< g (<< h (+ i (* j k)))))))))); }"},
    {"LeftAssociativeAndComma", "{ a - b - c, d /= e %= f; }", "{ (, (- (- a b) c) (/= d (%= e f))); }"},
    {"UnaryAndPostfix", "{ a - -b; a---b; !~++c--; }", "{ (- a (- b)); (- (a --) b); (! (~ (++ (c --)))); }"},
    {"CallsSelectionsAndSubscripts", "{ vec3(1, 2.5, true).xy + m[0][i] * o.f(x)++ - g(void) + h(); }",
     "{ (+ (- (+ (. vec3(1, 2.5, true) xy) (* ([] ([] m 0) i) ((. o f(x)) ++))) g()) h()); }"},
    {"ParenthesesLeaveNoNode", "{ (a + b) * c; }", "{ (* (+ a b) c); }"},
    {"Loops",
     "{ for (int i = 0; i < 4; ++i) x; for (;;) break; for (j; bool b = c; ) ; while (k) continue; "
     "do { return 1; } while (y); }",
     "{ (for int i = 0; (< i 4) (++ i) x;) (for ; _ _ break) (for j; bool b = c _ ;) (while k continue) "
     "(do { return 1 } y) }"},
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class ParserTrees : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ParserTrees, BuildsTheExpectedTree) { EXPECT_EQ(BodyOf(GetParam().body), GetParam().tree); }

INSTANTIATE_TEST_SUITE_P(Cases, ParserTrees, ::testing::ValuesIn(kTreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Member and input initializers: literals, negated literals, constructors.
struct InitializerCase {
  const char* name;
  // Source of one member, placed inside a class by the test.
  std::string member;
  // Expected type, name and initializer. Qualifiers such as const and input are not part of this
  // text.
  std::string declaration;
};

// A minus directly in front of a literal initializer is folded into the literal, giving -7. Inside
// constructor arguments it stays an operator, as in (- 2). Integers are printed by value, so 0x10
// becomes 16, while floats keep their spelling, so 2.0 does not become 2.
const InitializerCase kInitializerCases[] = {
    {"NegativeFloatKeepsItsText", "float x = -0.5;", "float x = -0.5"},
    {"NegativeInt", "int n = -7;", "int n = -7"},
    {"MostNegativeIntWraps", "int n = -2147483648;", "int n = -2147483648"},
    {"HexInt", "int n = 0x10;", "int n = 16"},
    {"Bool", "bool b = true;", "bool b = true"},
    {"Constructor", "vec3 v = vec3(1, -2, 0.5 * 2.0);", "vec3 v = vec3(1, (- 2), (* 0.5 2.0))"},
    {"EmptyConstructor", "mat2 m = mat2();", "mat2 m = mat2()"},
    {"SizedArrayConstructor", "float a[4] = float[2](1.0, 2.0);", "float[4] a = float[2](1.0, 2.0)"},
    {"UnsizedArrayConstructor", "float a[] = float[](1, 2, 3);", "float[] a = float[](1, 2, 3)"},
    {"UserTypeConstructor", "float a = Foo(1);", "float a = Foo(1)"},
    {"NoInitializer", "const ivec4 q;", "ivec4 q"},
    {"InputNegativeFloat", "input float w = -1.5;", "float w = -1.5"},
    {"InputArrayConstructor", "input vec2 p[2] = vec2[2](vec2(0), vec2(1));",
     "vec2[2] p = vec2[2](vec2(0), vec2(1))"},
    {"InputUserType", "input Foo bar;", "Foo bar"},
};

void PrintTo(const InitializerCase& c, std::ostream* os) { *os << c.name; }

class ParserInitializers : public ::testing::TestWithParam<InitializerCase> {};

TEST_P(ParserInitializers, BuildsTheMember) {
  const InitializerCase& c = GetParam();
  auto parsed = ParseText("class C { " + c.member + " }");
  // The streamed part is evaluated on failure alone, when the error list has an entry.
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  const VariableDeclaration* member = parsed->module->GetClassDefinitions().at(0)->GetMemberVariables().at(0);
  // The array length belongs to the type here: float a[4] is printed as float[4] a.
  std::string text = TypeText(member->GetType()) + " " + member->GetIdentifier()->GetString();
  if (member->GetInitializer() != nullptr) text += " = " + ExpressionText(member->GetInitializer());
  EXPECT_EQ(text, c.declaration);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserInitializers, ::testing::ValuesIn(kInitializerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParserTree, NegatedLiteralsKeepTheirValues) {
  auto parsed = ParseText("class C { float x = -0.5; int n = -2147483648; }");
  ASSERT_TRUE(parsed->ok);
  const auto& members = parsed->module->GetClassDefinitions().at(0)->GetMemberVariables();
  // Checks the node's class first, because the cast in the next line is unchecked.
  ASSERT_EQ(members[0]->GetInitializer()->GetClass(), kClass_FloatConstant);
  EXPECT_EQ(static_cast<const FloatConstant*>(members[0]->GetInitializer())->GetValue(), -0.5);
  ASSERT_EQ(members[1]->GetInitializer()->GetClass(), kClass_IntConstant);
  // 2147483648 is one above the largest 32-bit integer, yet with its minus sign the constant must
  // come out as the smallest one.
  EXPECT_EQ(static_cast<const IntConstant*>(members[1]->GetInitializer())->GetValue(), INT32_MIN);
}

// The ranges in the test below refer to these lines and columns, so inserting a line or changing
// the spacing means updating them. The numbers at the right are the line numbers the parser
// reports.
const char* const kWorkedClass =
    "class C : I {\n"                                 // 1
    "  coord vec3 P;\n"                               // 2
    "  normal vec3 N;\n"                              // 3
    "  output vec4 c;\n"                              // 4
    "  out vec3 d;\n"                                 // 5
    "  static const float k = -1.5;\n"                // 6
    "  float a[4] = float[2](1.0, 2.0);\n"            // 7
    "  input Foo bar;\n"                              // 8
    "  static input vec3 col = vec3(1, 2, 3);\n"      // 9
    "  input float w[];\n"                            // 10
    "  input float s = 2.0;\n"                        // 11
    "  vec3 Shade(vec3 p, out float q[2]) { return p; }\n"  // 12
    "  static void Init() { }\n"                      // 13
    "}";                                              // 14

// Walks every part of the class above. Coords and outputs go into their own collections, so of the
// eleven variable declarations six are left as members, in source order.
TEST(ParserTree, WorkedClass) {
  auto parsed = ParseText(kWorkedClass);
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  ASSERT_EQ(parsed->module->GetCountClassDefinitions(), 1);
  const ClassDefinition* c = parsed->module->GetClassDefinitions()[0];
  EXPECT_EQ(c->GetName()->GetString(), "C");
  EXPECT_EQ(c->GetInterface()->GetString(), "I");
  // Columns count from 0 on the first line and from 1 after a line feed.
  ExpectRange(c, {1, 6, 1, 11}, "class");
  // The address of the shared name string is expected, not an equal copy.
  EXPECT_EQ(c->GetRange().source, &Testing::kSourceName);

  ASSERT_EQ(c->GetCountCoords(), 2);
  const VariableDeclaration* p = c->GetCoords().at("P");
  const VariableDeclaration* n = c->GetCoords().at("N");
  EXPECT_EQ(p->GetStorageQualifier(), kStorage_Coord);
  EXPECT_EQ(p->GetTransformation(), kTransformation_Coord);
  // The qualifier in front decides the transformation: coord for P, normal for N; both are stored
  // as coords.
  EXPECT_EQ(n->GetTransformation(), kTransformation_Normal);
  EXPECT_EQ(TypeText(p->GetType()), "vec3");
  // Coords carry no source range, unlike the ordinary members below.
  EXPECT_TRUE(p->GetRange().IsUnknown());

  ASSERT_EQ(c->GetCountOutputs(), 2);
  for (const auto& [name, type] : c->GetOutputs()) {
    // Both spellings, output and out, make an output. The name selects the expected type, so the
    // test does not depend on the order of the collection.
    EXPECT_EQ(TypeText(type), name->GetString() == "c" ? "vec4" : "vec3") << name->GetString();
  }

  const auto& members = c->GetMemberVariables();
  ASSERT_EQ(members.size(), 6u);
  const VariableDeclaration* k = members[0];
  EXPECT_TRUE(k->IsStatic());
  EXPECT_TRUE(k->IsConst());
  EXPECT_EQ(ExpressionText(k->GetInitializer()), "-1.5");
  // Runs from the type to the end of the name. The initializer is not included, and being a
  // negated literal it has no range of its own.
  ExpectRange(k, {6, 16, 6, 23}, "k");
  EXPECT_TRUE(k->GetInitializer()->GetRange().IsUnknown());

  const VariableDeclaration* a = members[1];
  EXPECT_EQ(TypeText(a->GetType()), "float[4]");
  // Covers the 4 alone, without the brackets.
  ExpectRange(a->GetType()->GetLength(), {7, 11, 7, 12}, "a length");
  EXPECT_EQ(ExpressionText(a->GetInitializer()), "float[2](1.0, 2.0)");

  const VariableDeclaration* bar = members[2];
  EXPECT_EQ(bar->GetStorageQualifier(), kStorage_Input);
  EXPECT_EQ(bar->GetType()->GetClass(), kClass_UserType);
  EXPECT_EQ(TypeText(bar->GetType()), "Foo");
  ExpectRange(bar, {8, 9, 8, 16}, "bar");

  const VariableDeclaration* col = members[3];
  EXPECT_TRUE(col->IsStatic());
  // An input may be static without being const; the two flags are independent.
  EXPECT_FALSE(col->IsConst());
  EXPECT_EQ(col->GetStorageQualifier(), kStorage_Input);
  EXPECT_EQ(ExpressionText(col->GetInitializer()), "vec3(1, 2, 3)");

  const VariableDeclaration* w = members[4];
  EXPECT_EQ(TypeText(w->GetType()), "float[]");
  // An unsized array ends right after its name at column 16, as there is no length expression to
  // include.
  ExpectRange(w, {10, 9, 10, 16}, "w");

  const VariableDeclaration* s = members[5];
  // With a plain literal as initializer the range extends to the end of that literal, column 22,
  // whereas k above stops after its name.
  ExpectRange(s, {11, 9, 11, 22}, "s: type..initializer");
  ExpectRange(s->GetInitializer(), {11, 19, 11, 22}, "s initializer");

  ASSERT_EQ(c->GetCountMemberFunctions(), 2);
  const FunctionDefinition* shade = c->GetMemberFunctions()[0];
  const FunctionPrototype* shadePrototype = shade->GetFunctionPrototype();
  EXPECT_EQ(shadePrototype->GetName()->GetString(), "Shade");
  EXPECT_EQ(shadePrototype->GetQualifier(), kFunction_None);
  EXPECT_EQ(TypeText(shadePrototype->GetReturnType()), "vec3");
  ASSERT_EQ(shadePrototype->GetCountParameters(), 2);
  const FunctionParameter* first = shadePrototype->GetParameters()[0];
  const FunctionParameter* second = shadePrototype->GetParameters()[1];
  // A parameter without a qualifier counts as in.
  EXPECT_EQ(first->GetParameterQualifier(), kParameter_In);
  EXPECT_EQ(second->GetParameterQualifier(), kParameter_Out);
  EXPECT_EQ(second->GetName()->GetString(), "q");
  EXPECT_EQ(TypeText(second->GetType()), "float[2]");
  // Starts at the name, so the qualifier and the type are left out, and ends after the 2, before
  // the closing bracket.
  ExpectRange(second, {12, 32, 12, 35}, "q: name..length");
  ExpectRange(shadePrototype, {12, 8, 12, 35}, "prototype: name..last parameter");
  // The definition starts at the return type in column 3, while its prototype starts at the name
  // in column 8.
  ExpectRange(shade, {12, 3, 12, 51}, "Shade: type..body");
  EXPECT_EQ(StatementText(shade->GetCompoundStatement()), "{ return p }");
  ExpectRange(shade->GetCompoundStatement(), {12, 38, 12, 51}, "body");

  const FunctionPrototype* init = c->GetMemberFunctions()[1]->GetFunctionPrototype();
  EXPECT_EQ(init->GetQualifier(), kFunction_Static);
  EXPECT_EQ(TypeText(init->GetReturnType()), "void");
}

TEST(ParserTree, ExpressionAndStatementRanges) {
  auto parsed = ParseText(
      "void f() {\n"
      "  if (a + b) x; else { y; }\n"
      "  return c;\n"
      "}");
  ASSERT_TRUE(parsed->ok);
  const CompoundStatement* body = parsed->module->GetFunctionDefinitions().at(0)->GetCompoundStatement();
  ExpectRange(body, {1, 9, 4, 2}, "body");
  // The cast relies on the if being the first statement of the text above.
  const auto* selection = static_cast<const SelectionStatement*>(body->GetStatements().at(0));
  // Starts at the condition, not at the word if in column 3, and reaches to the end of the else
  // block.
  ExpectRange(selection, {2, 7, 2, 28}, "if: condition..else");
  ExpectRange(selection->GetCondition(), {2, 7, 2, 12}, "a + b");
  // The word return is not covered, just the c behind it.
  ExpectRange(body->GetStatements().at(1), {3, 10, 3, 11}, "return: its expression");
}

TEST(ParserTree, ConflictingCoordNamesTheTokenAfterTheMember) {
  auto parsed = ParseText("class C {\n  coord vec3 P;\n  tangent vec3 P;\n  float x;\n}");
  EXPECT_EQ(parsed->errors,
            std::vector<std::string>{ErrorLine(4, "Conflicting coord declaration Near \"float\"")});
  const ClassDefinition* c = parsed->module->GetClassDefinitions().at(0);
  ASSERT_EQ(c->GetCountCoords(), 1);
  EXPECT_EQ(c->GetCoords().at("P")->GetTransformation(), kTransformation_Coord);
  EXPECT_EQ(c->GetCountMemberVariables(), 1);
}

// The same rule for outputs: the next token is the closing brace, and the first type, vec4, is
// kept.
TEST(ParserTree, ConflictingOutputNamesTheTokenAfterTheMember) {
  auto parsed = ParseText("class C { output vec4 o; out vec3 o; }");
  EXPECT_EQ(parsed->errors,
            std::vector<std::string>{ErrorLine(1, "Conflicting output declaration Near \"}\"")});
  const ClassDefinition* c = parsed->module->GetClassDefinitions().at(0);
  ASSERT_EQ(c->GetCountOutputs(), 1);
  EXPECT_EQ(TypeText(c->GetOutputs().begin()->second), "vec4");
}

// Statements and expressions are mixed in the text but land in two separate lists, each in source
// order.
TEST(ParserTree, LooseStatementsAndExpressionsAreRegistered) {
  auto parsed = ParseText("[ x = 1; ] { a + b } [ ; ] [ { int i; } ] { f(1) }");
  ASSERT_TRUE(parsed->ok);
  Module& module = *parsed->module;
  ASSERT_EQ(module.GetCountStatements(), 3);
  ASSERT_EQ(module.GetCountExpressions(), 2);
  EXPECT_EQ(StatementText(module.GetStatements()[0]), "(= x 1);");
  EXPECT_EQ(StatementText(module.GetStatements()[1]), ";");
  EXPECT_EQ(StatementText(module.GetStatements()[2]), "{ int i; }");
  EXPECT_EQ(ExpressionText(module.GetExpressions()[0]), "(+ a b)");
  EXPECT_EQ(ExpressionText(module.GetExpressions()[1]), "f(1)");
}

TEST(ParserTree, InterfaceAndFunctions) {
  auto parsed = ParseText(
      "interface I { vec3 Shade(in vec3 p, inout float d); void Init(void); }\n"
      "float g(int i[3]) { return 1.0; }\n"
      "void h() { }");
  ASSERT_TRUE(parsed->ok);
  const InterfaceDefinition* i = parsed->module->GetInterfaceDefinition("I");
  ASSERT_NE(i, nullptr);
  ASSERT_EQ(i->GetCountMemberFunctions(), 2);
  const FunctionPrototype* shade = i->GetMemberFunctions()[0];
  EXPECT_EQ(TypeText(shade->GetReturnType()), "vec3");
  EXPECT_EQ(shade->GetParameters().at(1)->GetParameterQualifier(), kParameter_InOut);
  // For an interface method the range includes the return type, unlike the prototype inside a
  // function definition. It ends after the last parameter name, before the parenthesis.
  ExpectRange(shade, {1, 14, 1, 49}, "interface method: type..prototype");
  // Writing void between the parentheses means no parameters, not one of type void.
  EXPECT_EQ(i->GetMemberFunctions()[1]->GetCountParameters(), 0);
  ASSERT_EQ(parsed->module->GetCountFunctionDefinitions(), 2);
  const FunctionPrototype* g = parsed->module->GetFunctionDefinition("g")->GetFunctionPrototype();
  EXPECT_EQ(TypeText(g->GetParameters().at(0)->GetType()), "int[3]");
  EXPECT_NE(parsed->module->GetFunctionDefinition("h"), nullptr);
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
