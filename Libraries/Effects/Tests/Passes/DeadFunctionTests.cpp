#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include <Orvex/Effects/OptimizationMarks.h>
#include <Orvex/Effects/VisitorFindEmptyAndNeverCalledFunctions.h>

#include "Support/FakeGraph.h"
#include "Support/ModulePtr.h"
#include "Parser/ParseHelpers.h"

namespace Orvex {
namespace Effects {
namespace {

using Testing::FakeGraph;
using Testing::FakeReferenceShader;
using Testing::ParseText;

// Lists the named calls of a module with their marks (the table's, else
// the nodes' own), in traversal order.
class CallMarks : public Visitor {
 public:
  explicit CallMarks(const OptimizationMarks* marks) : table(marks) {}
  using Visitor::Visit;
  bool Visit(const FunctionCall* call, TParentSyntaxConst<Expression>* link) override {
    if (call->GetName() != nullptr) {
      text += (text.empty() ? "C " : ", C ") + call->GetName()->GetString() + "=" +
              std::to_string(MarkOf(table, call));
    }
    return Visitor::Visit(call, link);
  }
  const OptimizationMarks* table;
  std::string text;
};

// "P name=mark" per top-level prototype, "D name=mark" per definition, then
// "C name=mark" per named call; the marks of the table when one is given.
std::string Marks(const Module* module, const OptimizationMarks* table = nullptr) {
  std::string text;
  auto add = [&text](const char* kind, const FunctionPrototype* prototype, Optimization mark) {
    text += (text.empty() ? "" : ", ") + std::string(kind) + prototype->GetName()->GetString() + "=" +
            std::to_string(mark);
  };
  for (const FunctionPrototype* prototype : module->GetFunctionDeclarations()) {
    add("P ", prototype, MarkOf(table, prototype));
  }
  for (const FunctionDefinition* definition : module->GetFunctionDefinitions()) {
    add("D ", definition->GetFunctionPrototype(), MarkOf(table, definition));
  }
  CallMarks calls(table);
  module->AcceptVisitor(&calls);
  return text + (calls.text.empty() ? "" : ", " + calls.text);
}

struct DeadCase {
  const char* name;
  std::string text;
  std::string marks;
  // Functions left with a prototype only (their definition taken out).
  std::set<std::string> prototypeOnly = {};
  bool withPrototypes = true;
};

// The root shader has the methods Init and Shade (mangled C_Init_k1 and
// C_Shade_k1), not Render; the constructors are _ctor_instance_k1 and
// _ctor_static_k1.
const DeadCase kDeadCases[] = {
    {"EmptyFunctionAndItsCalls", "void C_Shade_k1() { e(); x = 1; e(); } void e() { }",
     "P C_Shade_k1=0, P e=1, D C_Shade_k1=0, D e=1, C e=1, C e=1"},
    {"NeverCalledFunctions", "void C_Shade_k1() { } void n() { x; } float m() { return 1.0; }",
     "P C_Shade_k1=0, P n=2, P m=2, D C_Shade_k1=0, D n=2, D m=2"},
    {"RootsAndConstructorsNeverMarked",
     "void C_Init_k1() { } void _ctor_instance_k1() { } void _ctor_static_k1() { } void C_Render_k1() { }",
     "P C_Init_k1=0, P _ctor_instance_k1=0, P _ctor_static_k1=0, P C_Render_k1=1, D C_Init_k1=0, "
     "D _ctor_instance_k1=0, D _ctor_static_k1=0, D C_Render_k1=1"},
    {"OverloadsKept", "float f(float a) { return a; } float f(vec3 a) { return 1.0; } void C_Shade_k1() { }",
     "P f=0, P f=0, P C_Shade_k1=0, D f=0, D f=0, D C_Shade_k1=0"},
    {"SameSignatureCountsOnceAndTheLastIsMarked", "void g(float a) { x; } void g(float b) { y; }",
     "P g=0, P g=2, D g=0, D g=2"},
    {"NoFixedPoint", "void C_Shade_k1() { } void a() { b(); } void b() { x; }",
     "P C_Shade_k1=0, P a=2, P b=0, D C_Shade_k1=0, D a=2, D b=0, C b=0"},
    {"ConstructorFormCallMarksNothing", "void C_Shade_k1() { vec3(h(), 1.0, 2.0); } float h() { return 1.0; }",
     "P C_Shade_k1=0, P h=0, D C_Shade_k1=0, D h=0, C h=0"},
    {"CallsInsideDroppedCallsCount", "void e(float v) { } float k() { return 1.0; } void C_Shade_k1() { e(k()); }",
     "P e=1, P k=0, P C_Shade_k1=0, D e=1, D k=0, D C_Shade_k1=0, C e=1, C k=0"},
    // An empty function that returns a value is not empty: its calls stand
    // inside expressions and must stay.
    {"EmptyNonVoidFunctionKept", "float z() { } void C_Shade_k1() { y = z(); }",
     "P z=0, P C_Shade_k1=0, D z=0, D C_Shade_k1=0, C z=0"},
    // A call of an empty void function inside an expression cannot be left
    // out: the function is kept, and so are its calls elsewhere.
    {"EmptyFunctionCalledInsideAnExpressionKept", "void e() { } void C_Shade_k1() { x = (e(), 1.0); }",
     "P e=0, P C_Shade_k1=0, D e=0, D C_Shade_k1=0, C e=0"},
    {"EmptyFunctionCalledAsAStatementAndInAnExpression", "void e() { } void C_Shade_k1() { e(); b ? e() : e(); }",
     "P e=0, P C_Shade_k1=0, D e=0, D C_Shade_k1=0, C e=1, C e=0, C e=0"},
    {"PrototypeWithoutDefinition", "void p() { x; } void C_Shade_k1() { }",
     "P p=2, P C_Shade_k1=0, D C_Shade_k1=0", {"p"}},
    {"DefinitionsWithoutPrototypesAreNoCandidates", "void a() { } void b() { x; }", "D a=0, D b=0", {}, false},
};

void PrintTo(const DeadCase& c, std::ostream* os) { *os << c.name; }

class DeadFunctions : public ::testing::TestWithParam<DeadCase> {};

TEST_P(DeadFunctions, MarksByName) {
  const DeadCase& c = GetParam();
  auto parsed = ParseText(c.text);
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  Module* module = parsed->module.get();
  // The grammar has no top-level prototypes: give each definition one.
  for (FunctionDefinition* definition : std::vector<FunctionDefinition*>(module->GetFunctionDefinitions())) {
    if (c.withPrototypes) module->AddFunctionDeclaration(definition->GetFunctionPrototype()->Clone(module));
    if (c.prototypeOnly.count(definition->GetFunctionPrototype()->GetName()->GetString()) != 0) {
      module->RemoveFunctionDefinition(definition);
    }
  }

  FakeReferenceShader root({"Init", "Shade"});
  FakeGraph graph(&root);

  // On a module that shares the parsed one, as a graph's module shares its
  // shaders' code: the marks go into the table, the shared nodes keep none.
  ModulePtr sharing(Module::Create());
  sharing->Share(module);
  OptimizationMarks table;
  VisitorFindEmptyAndNeverCalledFunctions tablePass(&graph, &table);
  EXPECT_TRUE(tablePass.Visit(sharing.get()));
  EXPECT_EQ(Marks(sharing.get(), &table), c.marks);
  EXPECT_EQ(Marks(module), std::regex_replace(c.marks, std::regex("=[0-9]"), "=0"));
  sharing.reset();

  VisitorFindEmptyAndNeverCalledFunctions pass(&graph);
  EXPECT_TRUE(pass.Visit(module));
  EXPECT_EQ(Marks(module), c.marks);
}

INSTANTIATE_TEST_SUITE_P(Passes, DeadFunctions, ::testing::ValuesIn(kDeadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LocationText, FileNameWithoutFoldersOrGenerated) {
  const std::string paths[] = {"lib.orfx", "a/b/lib.orfx", "a\\b\\lib.orfx", "dir/"};
  const std::string expected[] = {"lib.orfx:7", "lib.orfx:7", "lib.orfx:7", ":7"};
  for (size_t i = 0; i < std::size(paths); ++i) {
    LocationRange range;
    range.source = &paths[i];
    range.firstLine = 7;
    range.lastLine = 9;
    EXPECT_EQ(LocationRangeToString(range), expected[i]) << paths[i];
  }
  EXPECT_EQ(LocationRangeToString(LocationRange()), "<generated>:0");
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
