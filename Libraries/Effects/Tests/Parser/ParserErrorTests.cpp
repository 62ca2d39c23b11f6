/*
 * Feeds short texts to the parser and checks the exact error lines, which texts are accepted, and
 * what the module holds afterwards. Two tables drive parameterized tests, one of error lines and
 * one of accepted and refused texts; a separate test covers trees that are too deep. The remaining
 * tests look at the parser object itself: how the static and the member parse treat the error
 * list, the need for Init, the release of the engine, and the source name carried by tokens. A
 * failed parse can still leave items in the module, and several tests rely on that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParseHelpers.h"

namespace Orvex {
namespace Effects {
namespace {

using Testing::ErrorLine;
using Testing::ParseText;

// One text with the full list of lines it must produce, in order.
struct ErrorCase {
  const char* name;
  std::string text;
  // Number of lines before the text: its first line is reported as firstLine + 1.
  int firstLine;
  std::vector<std::string> errors;  // empty: the parse succeeds
};

// The two messages mark different moments: the first names a token that does not fit, the second
// the last token read when the parse has to give up at the end of the text. Both strings must stay
// above the table, because globals in a file are initialized in order of definition and the table
// is built from them.
const std::string kSyntax = "Syntax Error. Near ";
const std::string kFailure = "Parse Failure. Near ";

const ErrorCase kErrorCases[] = {
    {"EmptyText", "", 0, {}},
    {"OnlyCommentsAndWhiteSpace", "  // note\n /* block\n */ \t", 0, {}},
    {"ClassRegisteredAtEndOfInput", "class A { }", 0, {}},
    {"OpenParameterList", "float f( { }", 0,
     {ErrorLine(1, kSyntax + "\"{\""), ErrorLine(1, kFailure + "\"}\"")}},
    {"UnclosedBody", "void f() {", 0, {ErrorLine(1, kSyntax + "\"{\""), ErrorLine(1, kFailure + "\"{\"")}},
    {"MissingOperandThenClosingLine", "void f() {\n  x = 1;\n  y = ;\n}", 0,
     {ErrorLine(3, kSyntax + "\";\""), ErrorLine(4, kFailure + "\"}\"")}},
    {"EndOfInputAfterLineFeedCountsTheNextLine", "void f() {\n", 0,
     {ErrorLine(2, kSyntax + "\"{\""), ErrorLine(2, kFailure + "\"{\"")}},
    {"MisspelledTypeIsAUserType", "void f() { flaot x; }", 0, {}},
    {"StructIsRejected", "struct S { float a; };", 0,
     {ErrorLine(1, kSyntax + "\"struct\""), ErrorLine(1, kFailure + "\";\"")}},
    // The offending token is dropped and the parse goes on: no failure at the end.
    {"FirstLineOffset", "class A { }\nclass B { ] }", 10, {ErrorLine(12, kSyntax + "\"]\"")}},
    {"IdentifierTextFollowsItsName", "class A { } x", 0, {ErrorLine(1, kSyntax + "\"identifier\" x")}},
    {"InputHasNoMessageName", "class C { const input float x; }", 0, {ErrorLine(1, kSyntax + "\"Unknown\"")}},
    {"SecondErrorWithinThreeShiftsIsSilent", "void f() {\n  x = ;\n  y = ;\n}", 0,
     {ErrorLine(2, kSyntax + "\";\""), ErrorLine(4, kFailure + "\"}\"")}},
    {"ErrorAfterFourShiftsIsReported", "void f() {\n  x = ;\n  y = 1 + ;\n}", 0,
     {ErrorLine(2, kSyntax + "\";\""), ErrorLine(3, kSyntax + "\";\""), ErrorLine(4, kFailure + "\"}\"")}},
    {"SemicolonAfterClass", "class A { };", 0, {ErrorLine(1, kSyntax + "\";\"")}},
    {"DuplicateClass", "class A { }\nclass A { }", 0, {ErrorLine(2, "Duplicate class definition: \"A\"")}},
    {"DuplicateInterface", "interface I { }\n\ninterface I { }", 0,
     {ErrorLine(3, "Duplicate interface definition: \"I\"")}},
    {"ClassAndInterfaceMayShareAName", "interface A { }\nclass A : A { }", 0, {}},
    {"ScannerStopEndsTheText", "class A { }\n#define X\nclass B { }", 0, {ErrorLine(2, "Invalid character.")}},
    {"ScannerStopInsideAnItem", "class A # { }", 0,
     {ErrorLine(1, "Invalid character."), ErrorLine(1, kSyntax + "\"identifier\" A"),
      ErrorLine(1, kFailure + "\"identifier\" A")}},
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ParserErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParserErrors, WritesExactlyTheExpectedLines) {
  const ErrorCase& c = GetParam();
  auto parsed = ParseText(c.text, c.firstLine);
  EXPECT_EQ(parsed->errors, c.errors);
  // One error line of any kind makes the result false, even when the parser recovered and read the
  // rest.
  EXPECT_EQ(parsed->ok, c.errors.empty());
}

// The case name becomes part of the test name, so it must be unique in the table and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ParserErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Repeat(const std::string& part, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += part;
  return text;
}

// Texts whose trees would nest deeper than the walks over them can recurse
// (found by fuzzing: printing, and then deleting, such a tree overflowed the
// stack) are refused with one error line and the rest of the text dropped;
// long flat texts of the same size are not.
TEST(ParserNesting, TreesDeeperThanTheLimitAreRefusedOnce) {
  // What counts is the depth of the tree, not of the text. A long sum has no brackets but adds a
  // level for every plus sign, while parentheses leave no node behind, so 30000 of them pass.
  const int n = 30000;
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  } cases[] = {
      {"NestedBlocks", "void f() " + Repeat("{", n) + Repeat("}", n), true},
      {"LeftDeepSum", "void f() { x = 1" + Repeat(" + 1", n) + "; }", true},
      {"ChainedAssignments", "void f() { " + Repeat("x = ", n) + "1; }", true},
      {"PrefixOperators", "void f() { x = " + Repeat("-", n) + "1; }", true},
      {"NestedCalls", "void f() { x = " + Repeat("g(", n) + "1" + Repeat(")", n) + "; }", true},
      {"SubscriptChain", "void f() { x = a" + Repeat("[0]", n) + "; }", true},
      {"ParenthesesAddNoLevel", "void f() { x = " + Repeat("(", n) + "1" + Repeat(")", n) + "; }", false},
      {"LongFunction", "void f() { " + Repeat("x = x + 1; ", n) + "}", false},
      {"ManyFunctions", Repeat("void f() { } ", n), false},
      {"LongArgumentList", "void f() { g(1" + Repeat(", 1", n) + "); }", false},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure message, since all rows share the checks below.
    SCOPED_TRACE(c.name);
    auto parsed = ParseText(c.text);
    EXPECT_EQ(parsed->ok, !c.refused);
    int nestingLines = 0;
    // Counts just the nesting message, so other error lines next to it do not matter; a second
    // nesting line would mean that the parser went on after refusing the text.
    for (const std::string& line : parsed->errors)
      if (line.find("Nesting too deep.") != std::string::npos) ++nestingLines;
    EXPECT_EQ(nestingLines, c.refused ? 1 : 0);
  }
}

// Which texts of the language the grammar accepts.
struct AcceptCase {
  const char* name;
  std::string text;
  bool accepted;
};

// At the top level, square brackets hold a loose statement and braces a loose expression, which is
// why int i = 0x10; is refused bare but accepted inside brackets. Several rows come in pairs that
// differ in one point: a member of a user type needs input in front, and an array constructor may
// initialize a member but not a local variable.
const AcceptCase kAcceptCases[] = {
    {"WorkedClass",
     "class C : I { coord vec3 P; normal vec3 N; output vec4 c; out vec3 d; static const float k = -1.5; "
     "float a[4] = float[2](1.0, 2.0); input Foo bar; static input vec3 col = vec3(1, 2, 3); input float w[]; "
     "vec3 Shade(vec3 p) { return p; } static void Init() { } }",
     true},
    {"InterfaceMethods", "interface I { vec3 Shade(in vec3 p, out float d); void Init(); }", true},
    {"MemberWithUserTypeNeedsInput", "class C { Foo x; }", false},
    {"NestedConditionalAssignment", "void f() { x = a ? b : c = d; }", true},
    {"DanglingElse", "void f() { if (a) if (b) x; else y; }", true},
    {"MinusMinus", "{ a - -b } { a---b }", true},
    {"LooseDeclarationIsNoItem", "int i = 0x10;", false},
    {"LooseStatement", "[ int i = 0x10; ]", true},
    {"VoidParameterList", "void f(void) { h(void); }", true},
    {"UserTypedParameter", "void f(Foo x) { }", false},
    {"ArrayConstructorInMember", "class C { float a[3] = float[](1, 2, 3); }", true},
    {"ArrayConstructorInLocal", "void f() { float a[3] = float[](1, 2, 3); }", false},
    {"StaticOnlyForMethods", "static void f() { }", false},
    {"UserTypedFunctionAtTopLevel", "Foo f() { }", false},
    {"Statements",
     "void f() { for (int i = 0; i < 4; ++i) { continue; } for (;;) break; while (bool b = c) x.y(1, 2)[0]++; "
     "do { x += 1; } while (x < 3); return; }",
     true},
    {"ConstructorsAndSwizzles", "vec4 f(mat4 m, sampler2D s) { return vec4(m[0].xyz * 2.0, 1.0) / mat4(1.0)[1]; }",
     true},
    {"SamplerCannotBeConstructed", "{ sampler2D(1) }", false},
};

void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

class ParserAccepts : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(ParserAccepts, AcceptsWhatTheGrammarAccepts) {
  const AcceptCase& c = GetParam();
  auto parsed = ParseText(c.text);
  // The first error is shown when the expectation fails. The test for an empty list is needed
  // because a text accepted by mistake has no error to show, and front on an empty vector is
  // undefined.
  EXPECT_EQ(parsed->ok, c.accepted) << (parsed->errors.empty() ? std::string() : parsed->errors.front());
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserAccepts, ::testing::ValuesIn(kAcceptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first definition wins: A keeps its member x, and the y of the second A appears nowhere.
// Parsing goes on behind the duplicate, so B is registered too.
TEST(ParserFront, DuplicateClassIsNotRegistered) {
  auto parsed = ParseText("class A { float x; }\nclass A { float y; }\nclass B { }");
  ASSERT_FALSE(parsed->ok);
  const auto& classes = parsed->module->GetClassDefinitions();
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(classes[0]->GetName()->GetString(), "A");
  EXPECT_EQ(classes[0]->GetMemberVariables()[0]->GetIdentifier()->GetString(), "x");
  EXPECT_EQ(classes[1]->GetName()->GetString(), "B");
}

TEST(ParserFront, ItemsAfterADroppedTokenAreStillParsed) {
  auto parsed = ParseText("class A { } x class B { }");
  // Exactly one line: the stray x is dropped and the text is complete without it, so no failure
  // line follows.
  EXPECT_EQ(parsed->errors, std::vector<std::string>{ErrorLine(1, kSyntax + "\"identifier\" x")});
  EXPECT_NE(parsed->module->GetClassDefinition("A"), nullptr);
  EXPECT_NE(parsed->module->GetClassDefinition("B"), nullptr);
}

// The interface is complete before the semicolon is met, so it stays in the module although the
// parse as a whole fails.
TEST(ParserFront, InterfaceBeforeAStraySemicolonIsRegistered) {
  auto parsed = ParseText("interface I { void Init(); };");
  EXPECT_FALSE(parsed->ok);
  ASSERT_NE(parsed->module->GetInterfaceDefinition("I"), nullptr);
  EXPECT_EQ(parsed->module->GetInterfaceDefinition("I")->GetCountMemberFunctions(), 1);
}

// A successful call leaves the caller's earlier entries alone. A failing one replaces the list, so
// the earlier line is gone and not followed by the new ones.
TEST(ParserFront, StaticParseReplacesTheCallersListOnlyOnFailure) {
  std::unique_ptr<Module> module(Module::Create());
  std::vector<std::string> errors = {"earlier\n"};
  EXPECT_TRUE(QvslParser::Parse(module.get(), errors, Testing::kSourceName, "class A { }", 0));
  EXPECT_EQ(errors, std::vector<std::string>{"earlier\n"});
  EXPECT_FALSE(QvslParser::Parse(module.get(), errors, Testing::kSourceName, "class", 0));
  EXPECT_EQ(errors, (std::vector<std::string>{ErrorLine(1, kSyntax + "\"class\""),
                                              ErrorLine(1, kFailure + "\"class\"")}));
}

// In contrast to the static function, the object collects errors over its parses. The result still
// belongs to a single parse: the second call returns true while the list holds two lines from the
// first.
TEST(ParserFront, MemberParseAppendsAndJudgesEachParseOnItsOwn) {
  std::unique_ptr<Module> module(Module::Create());
  QvslParser parser;
  ASSERT_TRUE(parser.Init());
  EXPECT_FALSE(parser.Parse(module.get(), Testing::kSourceName, "class", 0));
  EXPECT_TRUE(parser.Parse(module.get(), Testing::kSourceName, "class B { }", 0));
  // The offset 4 puts the text's first line at 5. The brace is dropped and an empty text remains,
  // which is valid, so there is no failure line.
  EXPECT_FALSE(parser.Parse(module.get(), Testing::kSourceName, "}", 4));
  EXPECT_EQ(parser.GetErrors(),
            (std::vector<std::string>{ErrorLine(1, kSyntax + "\"class\""), ErrorLine(1, kFailure + "\"class\""),
                                      ErrorLine(5, kSyntax + "\"}\"")}));
  EXPECT_EQ(module->GetCountClassDefinitions(), 1);
  EXPECT_TRUE(parser.Shutdown());
}

TEST(ParserFront, ParseWithoutEngineFailsInsteadOfSucceedingEmpty) {
  std::unique_ptr<Module> module(Module::Create());
  QvslParser parser;  // no Init: no engine
  EXPECT_FALSE(parser.Parse(module.get(), Testing::kSourceName, "class A { }", 0));
  // No token has been read, so the message has no Near part.
  EXPECT_EQ(parser.GetErrors(), std::vector<std::string>{ErrorLine(1, "Parse Failure.")});
}

// LeakSanitizer fails this test if an engine is lost.
TEST(ParserFront, EngineIsReleasedWithoutShutdown) {
  std::unique_ptr<Module> module(Module::Create());
  QvslParser parser;
  ASSERT_TRUE(parser.Init());
  // A second Init must succeed without losing the engine of the first. As Shutdown is not called,
  // the engine has to be released when the parser is destroyed.
  ASSERT_TRUE(parser.Init());
  EXPECT_TRUE(parser.Parse(module.get(), Testing::kSourceName, "class A { }", 0));
}

TEST(ParserFront, TokensCarryTheSourceName) {
  std::unique_ptr<Module> module(Module::Create());
  QvslParser parser;
  ASSERT_TRUE(parser.Init());
  const std::string name = "other.orfx";
  EXPECT_TRUE(parser.Parse(module.get(), name, "class A {\n}", 0));
  const Token token = parser.GetCurrentToken();
  // Compares addresses, not text: ranges point at the caller's own string, which therefore must
  // outlive the tokens and the module's nodes. A temporary would leave them dangling.
  EXPECT_EQ(token.range.source, &name);
  EXPECT_EQ(token.range.firstLine, 2);
  EXPECT_EQ(module->GetClassDefinition("A")->GetRange().source, &name);
  std::string excerpt = "unchanged";
  // A refused excerpt leaves the output string as it was.
  EXPECT_FALSE(QvslParser::GetCodeExcerpt(excerpt, &name, 1, 0));
  EXPECT_EQ(excerpt, "unchanged");
  parser.Shutdown();
}

// The 500 open parentheses have to be held until their partners arrive, and none of them counts as
// a tree level.
TEST(ParserEngine, DeepNestingGrowsTheStack) {
  const int depth = 500;
  const std::string text = "{ " + std::string(depth, '(') + "a" + std::string(depth, ')') + " }";
  auto parsed = ParseText(text);
  ASSERT_TRUE(parsed->ok);
  ASSERT_EQ(parsed->module->GetCountExpressions(), 1);
  // All the parentheses vanish, leaving the bare variable as the expression.
  EXPECT_EQ(parsed->module->GetExpressions()[0]->GetClass(), kClass_Variable);
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
