/*
 * Parses short sources, or builds syntax nodes by hand, prints them with VisitorPrintQvsl and
 * compares the text exactly, along with the map from printed lines back to nodes. Most sources are
 * the body of a function f, whose first statement lands on the sixth printed line, after three
 * empty lines, the header and the brace; the line indices in the tests rest on that layout.
 * Further tests cover failures, dead-function marks and the lowering of accumulate() calls.
 * Printing can change the tree it reads, so the order of printing and checking matters where a
 * test looks at nodes afterwards.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <Orvex/Result.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/OptimizationMarks.h>
#include <Orvex/Effects/VisitorFindEmptyAndNeverCalledFunctions.h>
#include <Orvex/Effects/VisitorPrintQvsl.h>

#include "Parser/ParseHelpers.h"
#include "Support/FakeGraph.h"
#include "Support/ModulePtr.h"
#include "Support/NullMgrEffects.h"

namespace Orvex {
namespace Effects {
namespace {

using Testing::ParseText;

// An effects manager that knows a fixed set of outputs.
class FakeMgrEffects : public Testing::NullMgrEffects {
 public:
  explicit FakeMgrEffects(std::set<std::string> outputs) : _outputs(std::move(outputs)) {}
  IShader* CreateShader(const std::string&, Result*) override { return nullptr; }
  void DestroyShader(IShader*) override {}
  // The one answer here that depends on the test: it separates accumulate() targets that get an
  // attachment index from unknown ones.
  bool HasOutput(const std::string& name) override { return _outputs.count(name) != 0; }
  IMgrConsole* GetConsole() const override { return nullptr; }
  IQuarvelContext* GetQuarvelContext() const override { return nullptr; }

 private:
  std::set<std::string> _outputs;
};

// Needs a function named f in the module. The index counts the statements of its body from 0 in
// source order, not printed lines.
Statement* BodyStatement(Module* module, size_t index) {
  return module->GetFunctionDefinition("f")->GetCompoundStatement()->GetStatements().at(index);
}

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each line feed closes a line, so consecutive feeds give empty strings, which the layout tests
  // count on.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // Text after the last feed counts as a line if there is some, so "a\n" gives one line and not a
  // second, empty one.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(PrinterLayout, OneFunctionModule) {
  auto parsed = ParseText("void f() { x = 1; }");
  ASSERT_TRUE(parsed->ok);
  Module* module = parsed->module.get();
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  // Before Visit there is no line map, and the lookup returns null instead of the module.
  EXPECT_EQ(printer.GetSyntaxForLine(1), nullptr);

  ASSERT_TRUE(printer.Visit(module));
  EXPECT_EQ(printer.result(), "\n\n\nvoid f()\n{\n\tx = 1;\n}\n\n");
  FunctionDefinition* f = module->GetFunctionDefinitions()[0];
  const Syntax* expected[] = {module, module, module, f->GetFunctionPrototype(), f->GetCompoundStatement(),
                              BodyStatement(module, 0), f->GetCompoundStatement(), f->GetCompoundStatement(),
                              module, module};
  for (int line = 0; line <= 9; ++line) {
    EXPECT_EQ(printer.GetSyntaxForLine(line), line == 0 ? module : expected[line - 1]) << "line " << line;
  }
  EXPECT_EQ(printer.GetSyntaxForLine(100), module);
}

// An if statement indents a single-statement branch; an else-branch follows
// an empty line and its first line carries the indentation twice.
TEST(PrinterLayout, SelectionAndItsLines) {
  auto parsed = ParseText("void f() { if (a) b; else c; if (d) { e; } }");
  ASSERT_TRUE(parsed->ok);
  Module* module = parsed->module.get();
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(module));
  const std::vector<std::string> expected = {"",     "",   "",       "void f()", "{",   "\tif (a)", "\t\tb;", "",
                                             "\telse", "\t\tc;", "\tif (d)", "\t{",      "\t\te;", "\t}",      "}",      ""};
  EXPECT_EQ(Lines(printer.result()), expected);

  // The cast is unchecked and holds because the first statement of the source is the if with an
  // else.
  auto* selection = static_cast<SelectionStatement*>(BodyStatement(module, 0));
  EXPECT_EQ(printer.GetSyntaxForLine(6), selection);
  EXPECT_EQ(printer.GetSyntaxForLine(7), selection->GetThen());
  // The empty line before "else" still belongs to the then-branch, while the "else" line itself
  // already maps to the else-branch. An edit to the printer's line feeds would shift these
  // borders.
  EXPECT_EQ(printer.GetSyntaxForLine(8), selection->GetThen());
  EXPECT_EQ(printer.GetSyntaxForLine(9), selection->GetElse());
  EXPECT_EQ(printer.GetSyntaxForLine(10), selection->GetElse());
}

// One row of the statement table: the body is placed inside f, and lines holds what must appear
// between the braces, tabs included.
struct StatementCase {
  const char* name;
  std::string body;
  std::vector<std::string> lines;  // the lines of the body between its braces
};

// The expected texts fix the printer's exact spacing, such as "x+= 1" without a space before the
// operator. "a - -b" needs its space, since "a--b" would read as a decrement, whereas "a---b"
// already parses as (a--)-b and can be printed without one. A for header spreads over two lines
// because its first part is printed as a statement, with its own tab and line feed.
const StatementCase kStatementCases[] = {
    {"Assignments", "x += 1; x = 1;", {"\tx+= 1;", "\tx = 1;"}},
    // Operators stay apart where they would otherwise read as another operator.
    {"UnaryOperatorsKeepTheirTree", "a - -b; a + ++b; -(-x); -(--x); a---b; !~x; +(+y);",
     {"\t(a- -b);", "\t(a+ ++b);", "\t- -x;", "\t- --x;", "\t(a---b);", "\t!~x;", "\t+ +y;"}},
    {"OtherExpressions", "c ? d : e; v.xy[1]; f(a, 2, true); vec3(1);",
     {"\t(c) ? (d) : (e);", "\tv.xy[1];", "\tf(a, 2, true);", "\tvec3(1);"}},
    // A float written with a final "f" loses it and still reads as a float.
    {"FloatTexts", "x = 1.5f; z = 2.0; w = 1.e3;", {"\tx = 1.5;", "\tz = 2.0;", "\tw = 1.e3;"}},
    {"Declarations", "float v[3] = w; Foo s;", {"\tfloat v[3] = w;", "\t;"}},
    {"Loops", "while (a) b; do { c; } while (d); for (i = 0; i < 3; i++) e;",
     {"\twhile(a)", "\tb;", "\tdo", "\t{", "\t\tc;", "\t}", "\twhile(d);", "\tfor(\ti = 0;", "\t(i<3);i++)", "\te;"}},
    {"Jumps", "return 1; return; break; continue;", {"\treturn 1;", "\treturn ;", "\tbreak;", "\tcontinue;"}},
};

// GoogleTest finds this overload through the parameter's namespace and shows the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.name; }

class PrinterStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(PrinterStatements, PrintedForm) {
  const StatementCase& c = GetParam();
  auto parsed = ParseText("void f() { " + c.body + " }");
  // The streamed part is evaluated just when the assertion fails, so front() is not called on an
  // empty error list after a good parse.
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(parsed->module.get()));
  std::vector<std::string> lines = Lines(printer.result());
  // Five lines come before the body and two after it, the closing brace and an empty line. Eight
  // is therefore the least that leaves a body line, and the check keeps the iterator range below
  // valid.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end() - 2), c.lines);
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Printer, PrinterStatements, ::testing::ValuesIn(kStatementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Conditionals and assignments used as operands keep their own parentheses,
// so that the printed text parses back to the same tree; standing alone they
// keep their usual forms.
struct RoundTripCase {
  const char* name;
  // An expression without its semicolon; the test adds it when building the statement.
  const char* source;
  const char* printed;
};

// The outer parentheses carry meaning. Printed without them, 0.5 * (t ? p : q) would be "0.5*(t) ?
// (p) : (q)", which parses as a conditional whose condition is 0.5*t. In "x = t ? p : q" the
// conditional is already the whole right side, so no extra pair is added.
const RoundTripCase kRoundTripCases[] = {
    {"ConditionalAsRightOperand", "0.5 * (t ? p : q)", "(0.5*((t) ? (p) : (q)))"},
    {"ConditionalAsLeftOperand", "(t ? p : q) * 2", "(((t) ? (p) : (q))*2)"},
    {"NegatedConditional", "-(a ? b : c)", "-((a) ? (b) : (c))"},
    {"FieldOfConditional", "(t ? p : q).x", "((t) ? (p) : (q)).x"},
    {"SubscriptOfConditional", "(t ? p : q)[1]", "((t) ? (p) : (q))[1]"},
    {"ConditionalAsCondition", "(a ? b : c) ? d : e", "((a) ? (b) : (c)) ? (d) : (e)"},
    {"AssignmentAsRightOperand", "a + (b = c)", "(a+(b = c))"},
    {"NegatedAssignment", "-(a = b)", "-(a = b)"},
    {"FieldOfAssignment", "(a = b).x", "(a = b).x"},
    {"CompoundAssignmentAsLeftOperand", "(a += 1) * 2", "((a+= 1)*2)"},
    {"StandAloneConditional", "t ? p : q", "(t) ? (p) : (q)"},
    {"AssignedConditional", "x = t ? p : q", "x = (t) ? (p) : (q)"},
    {"ChainedAssignments", "a = b = c", "a = b = c"},
    {"NestedNegations", "-(-x)", "- -x"},
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class PrinterRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Checks two things: the exact printed form, and that this form means the same as the source. The
// second would catch a wrong expectation in the table that happens to match the printer.
TEST_P(PrinterRoundTrip, PrintedTextParsesToTheSameTree) {
  const RoundTripCase& c = GetParam();
  auto parsed = ParseText(std::string("void f() { ") + c.source + "; }");
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(parsed->module.get()));
  const std::vector<std::string> lines = Lines(printer.result());
  // Guards lines[5], the first body line, which is both compared and parsed again.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5], std::string("\t") + c.printed + ";");

  // The printed line already ends in its semicolon, so it goes back into a function body
  // unchanged.
  auto reparsed = ParseText("void f() { " + lines[5] + " }");
  ASSERT_TRUE(reparsed->ok) << reparsed->errors.front();
  // The two statements belong to different modules, so they are compared by structure with Equals
  // and not by pointer.
  EXPECT_TRUE(BodyStatement(reparsed->module.get(), 0)->Equals(BodyStatement(parsed->module.get(), 0))) << lines[5];
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterRoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Source text keeps its digits (changed in the node when it lost its "f",
// and a point added where it would read as an int); a constant without text
// is written with sixteen significant digits.
TEST(PrinterConstants, ThreeFormsOfFloats) {
  auto parsed = ParseText("void f() { x = 1.5f; }");
  ASSERT_TRUE(parsed->ok);
  Module* module = parsed->module.get();
  // Walks from the first statement to the constant 1.5f, so that the node can be inspected after
  // printing. The casts rely on the source being a single assignment with a float on its right.
  auto* assignment = static_cast<Assignment*>(static_cast<ExpressionStatement*>(BodyStatement(module, 0))->GetExpression());
  auto* written = static_cast<FloatConstant*>(assignment->GetRight());
  auto* body = module->GetFunctionDefinitions()[0]->GetCompoundStatement();
  // Dropping the "f" from this text leaves "1", which would read as an int, so the printer has to
  // write "1.0". The node is built by hand to fix its text exactly.
  FloatConstant* suffixOnly = module->CreateFloatConstant(module->CreateString("1f"), 1.0);
  body->AddStatement(module->CreateExpressionStatement(suffixOnly));
  // This constant and the next have no source text, one through the overload taking just a value
  // and one through an explicit null. Both are therefore printed from the number.
  body->AddStatement(module->CreateExpressionStatement(module->CreateFloatConstant(0.5)));
  body->AddStatement(module->CreateExpressionStatement(module->CreateFloatConstant(nullptr, 0.25)));
  body->AddStatement(module->CreateExpressionStatement(module->CreateIntConstant(-7)));

  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(module));
  const std::vector<std::string> lines = Lines(printer.result());
  const std::vector<std::string> expected = {"\tx = 1.5;", "\t1.0;", "\t0.5000000000000000;", "\t0.2500000000000000;",
                                             "\t-7;"};
  // The parsed assignment and the four statements added to the body take one line each, at indices
  // 5 to 9.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 10), expected);
  // Printing writes the shortened text back into the node, so code that reads the constant after a
  // print sees "1.5" and no longer "1.5f".
  EXPECT_EQ(written->GetString()->GetString(), "1.5");
  EXPECT_EQ(suffixOnly->GetString()->GetString(), "1.0");
}

// Structs and uniform blocks come first, sorted by name, each followed by an
// empty line; classes are flattened into their members.
TEST(PrinterLayout, StructsVariablesAndClasses) {
  auto parsed = ParseText("class C { float m = 0.5; void h() { } }");
  ASSERT_TRUE(parsed->ok);
  Module* module = parsed->module.get();
  // Added in the order B, A, so that sorted output cannot come from insertion order. Only A is
  // marked uniform, which gives one uniformblock and one plain struct.
  for (const char* name : {"B", "A"}) {
    StructDefinition* structure = module->CreateStructDefinition();
    structure->SetName(module->CreateString(name));
    structure->SetUniform(std::string(name) == "A");
    structure->AddMemberVariable(
        module->CreateVariableDeclaration(module->CreateType(kType_Vec3), module->CreateString("v"), nullptr));
    module->AddStructDefinition(structure);
  }
  VariableDeclaration* uniform =
      module->CreateVariableDeclaration(module->CreateType(kType_Float), module->CreateString("u"), nullptr);
  uniform->SetStorageQualifier(kStorage_Uniform);
  module->AddVariableDeclaration(module->CreateDeclarationStatement(uniform));

  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(module));
  // The name C does not appear in the text: its member m and its method h are printed at the outer
  // level, after the uniform variable.
  EXPECT_EQ(printer.result(),
            "uniformblock A\n{\n\tvec3 v;\n};\n\nstruct B\n{\n\tvec3 v;\n};\n\n\n"
            "uniform float u;\n\n\n"
            "float m = 0.5;\nvoid h()\n{\n}\n\n\n");
  // The module's own list is in name order after printing, so an index into it taken earlier may
  // name another struct.
  EXPECT_EQ(module->GetStructDefinitions()[0]->GetName()->GetString(), "A");
}

TEST(PrinterFunctionSelection, FailsWithTheSourceLocation) {
  const std::pair<std::string, std::string> cases[] = {
      {"void f() {\n o.m(1); }", "lib.orfx:2: Class \"o\" cannot be found."},
      {"void f() { g().m(); }", "lib.orfx:1: Class for function selection cannot be resolved."},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = ParseText(text);
    ASSERT_TRUE(parsed->ok);
    // The error goes into this Result, passed as the printer's first argument. Exactly one line is
    // expected, so the failure must not be reported again while the visit unwinds.
    Result result;
    VisitorPrintQvsl printer(&result, nullptr, false);
    EXPECT_FALSE(printer.Visit(parsed->module.get()));
    ASSERT_EQ(result.GetNumLines(), 1u);
    EXPECT_EQ(result.GetLine(0), message);
  }
}

// Marks of the dead-function analysis become comments; the arguments of a
// removed call stay as statements of their own. Marks in a table, on a
// module sharing the parsed one (as a graph's module shares its shaders'
// code), print as marks on the nodes do and leave the shared nodes unmarked.
TEST(PrinterRemovedCode, CommentsForPrototypesDefinitionsAndCalls) {
  auto parsed = ParseText("void e(float a, float b) { } void g() { } void C_Shade_k1() { e(x, y); g(); }");
  ASSERT_TRUE(parsed->ok);
  Module* module = parsed->module.get();
  // Iterates over a copy of the definition list, so the loop does not depend on the module's list
  // while the module is being added to. Each declaration gets a cloned prototype and so shares no
  // node with its definition.
  for (FunctionDefinition* definition : std::vector<FunctionDefinition*>(module->GetFunctionDefinitions())) {
    module->AddFunctionDeclaration(definition->GetFunctionPrototype()->Clone(module));
  }
  // Functions e and g have empty bodies, so their prototypes, definitions and calls turn into
  // comments. The call e(x, y) leaves x and y as statements in a block, while g() has no arguments
  // and leaves a bare semicolon. C_Shade_k1 is kept, with Shade given as the entry of the root
  // shader.
  const std::string expected =
      "\n\nvoid C_Shade_k1();\n"
      "// optimizer removed prototype for empty function e;\n"
      "// optimizer removed prototype for empty function g;\n\n"
      "void C_Shade_k1()\n{\n"
      "\t// optimizer removed call to empty function e\n"
      "\t// emitting parameters of removed call as standalone expressions:\n"
      "\t{\n\t\tx;\n\t\ty;\n\t};\n"
      "\t// optimizer removed call to empty function g\n"
      ";\n}\n\n"
      "// optimizer removed definition of empty function e\n\n"
      "// optimizer removed definition of empty function g\n\n";
  Testing::FakeReferenceShader root({"Shade"});
  Testing::FakeGraph graph(&root);

  // The table variant has to run first. The later pass without a table marks the nodes themselves,
  // after which the check for unmarked shared nodes could not succeed.
  ModulePtr sharing(Module::Create());
  sharing->Share(module);
  OptimizationMarks table;
  VisitorFindEmptyAndNeverCalledFunctions tableMarks(&graph, &table);
  ASSERT_TRUE(tableMarks.Visit(sharing.get()));
  VisitorPrintQvsl tablePrinter(nullptr, nullptr, false, &table);
  ASSERT_TRUE(tablePrinter.Visit(sharing.get()));
  EXPECT_EQ(tablePrinter.result(), expected);
  // Destroys the sharing module before the shared one is printed again. The parsed module still
  // owns the code, so the print below also shows that its nodes outlive a module that merely lists
  // them.
  sharing.reset();
  VisitorPrintQvsl unmarked(nullptr, nullptr, false);
  ASSERT_TRUE(unmarked.Visit(module));
  EXPECT_EQ(unmarked.result().find("optimizer removed"), std::string::npos) << unmarked.result();

  // Without a table the marks are stored on the module's own nodes, and the printer then needs no
  // table to find them.
  VisitorFindEmptyAndNeverCalledFunctions marks(&graph);
  ASSERT_TRUE(marks.Visit(module));
  VisitorPrintQvsl printer(nullptr, nullptr, false);
  ASSERT_TRUE(printer.Visit(module));
  EXPECT_EQ(printer.result(), expected);
}

// With lowering on, outputs become attachment-index uniforms declared at
// the top in name order; every other line moves down and keeps its node.
TEST(PrinterAccumulate, LoweringDeclaresTheOutputsUsed) {
  // Covers the four kinds of target: b and a are known outputs used out of name order, 3 is an
  // index printed unchanged, and zz is unknown. The unknown one becomes a bare semicolon and a
  // warning, but the visit still succeeds.
  auto parsed = ParseText("void f() { accumulate(b, 1.0); accumulate(a, x); accumulate(3, y); accumulate(zz, 1.0); }");
  ASSERT_TRUE(parsed->ok);
  Module* module = parsed->module.get();
  FakeMgrEffects mgr({"a", "b", "c"});
  VisitorPrintQvsl printer(nullptr, &mgr, true);
  ASSERT_TRUE(printer.Visit(module));
  EXPECT_EQ(printer.result(),
            "uniform int __outputAttachmentIndex_a;\nuniform int __outputAttachmentIndex_b;\n\n"
            "\n\n\nvoid f()\n{\n"
            "\taccumulate(__outputAttachmentIndex_b, 1.0);\n\taccumulate(__outputAttachmentIndex_a, x);\n"
            "\taccumulate(3, y);\n\t;\n}\n\n");
  // Output c is known to the manager but not used, so it is neither listed here nor declared in
  // the text.
  EXPECT_EQ(printer.GetOutputsUsed(), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(printer.GetSyntaxForLine(3), module);
  EXPECT_EQ(printer.GetSyntaxForLine(9), BodyStatement(module, 0));
  EXPECT_EQ(printer.GetSyntaxForLine(12), BodyStatement(module, 3));
  EXPECT_EQ(module->WarningMessages(),
            std::vector<std::string>{"accumulate() call refers to unknown output 'zz', call omitted..."});
}

struct AccumulateFailure {
  const char* name;
  std::string call;
  // Passed to the printer as its lowering switch. In the two strings below, an empty one means
  // that no message of that kind may appear.
  bool lower;
  std::string error;
  std::string warning;
};

// The first two rows are malformed calls and log errors. The third is well formed and names a
// known output, but without lowering there is no attachment index to print; it logs a warning, and
// the visit fails all the same.
const AccumulateFailure kAccumulateFailures[] = {
    {"WrongArgumentCount", "accumulate(a)", true,
     "Malformed accumulate() call found during code generation - must be of the form accumulate(output, value)", ""},
    {"FirstArgumentNeitherOutputNorIndex", "accumulate(a.x, 1.0)", true,
     "First parameter of an accumulate() call must be an output variable or int constant", ""},
    {"OutputWithoutLowering", "accumulate(a, 1.0)", false, "",
     "CANNOT GENERATE QVSL WITHOUT OUTPUT ATTACHMENT INDEX ARRAY\n"},
};

void PrintTo(const AccumulateFailure& c, std::ostream* os) { *os << c.name; }

class PrinterAccumulateFailures : public ::testing::TestWithParam<AccumulateFailure> {};

TEST_P(PrinterAccumulateFailures, FailAndLogToTheModule) {
  const AccumulateFailure& c = GetParam();
  auto parsed = ParseText("void f() { " + c.call + "; }");
  ASSERT_TRUE(parsed->ok);
  FakeMgrEffects mgr({"a"});
  VisitorPrintQvsl printer(nullptr, &mgr, c.lower);
  EXPECT_FALSE(printer.Visit(parsed->module.get()));
  // Turns an empty message into an empty list, so one comparison checks both that the expected
  // message is there and that nothing else was logged.
  const auto asList = [](const std::string& message) {
    return message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message};
  };
  // The printer gets no Result in this test; these messages are read from the parsed module.
  EXPECT_EQ(parsed->module->ErrorMessages(), asList(c.error));
  EXPECT_EQ(parsed->module->WarningMessages(), asList(c.warning));
  // A failed call must not leave its output in the set, not even in the row where output a is
  // known to the manager.
  EXPECT_TRUE(printer.GetOutputsUsed().empty());
}

INSTANTIATE_TEST_SUITE_P(Printer, PrinterAccumulateFailures, ::testing::ValuesIn(kAccumulateFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Effects
}  // namespace Orvex
