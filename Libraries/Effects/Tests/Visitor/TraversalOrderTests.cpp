/*
 * Pins down which children the default traversal visits and in which order. Each parameterised
 * case parses a text, lets AddTopLevel add more nodes to the Module, then runs a mutable and a
 * const traversal with a RecordingVisitor each and compares both with the same expected string.
 * Because some of the added nodes are visited ahead of the parsed functions, the expected strings
 * start with a shared prefix. A separate test ends a traversal early from inside nested blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Parser/ParseHelpers.h"
#include "RecordingVisitor.h"

namespace Orvex {
namespace Effects {
namespace {

using Testing::ParseText;
using Testing::RecordingVisitor;

struct OrderCase {
  const char* name;
  std::string text;
  std::string order;
};

// The statement cases are bodies of "void f()"; their order starts with the
// definition, the prototype and its return type.
// Every case also has a top-level variable and prototype (see AddTopLevel).
const std::string kTopLevel =
    "Module, Declaration Statement, decl u, Type, 1, proto g, Type, Function Parameter, Type, Function Parameter, "
    "User Type, ";
// These strings are initialized in the order they are defined within the file, so kTopLevel has to
// stay above this one and this one above kOrderCases.
const std::string kBodyPrefix = kTopLevel + "Function Definition, proto f, Type, Compound Statement, ";

const OrderCase kOrderCases[] = {
    {"ModuleSkipsStructsAndSortsInterfaces",
     "interface J { void j(); }\n"
     "void f() { }\n"
     "class C : J { float cm; void j() { } }\n"
     "interface I { int i(); }\n",
     kBodyPrefix + "class C, decl cm, Type, Function "
     "Definition, proto j, Type, Compound Statement, interface I, proto i, Type, interface J, proto j, Type"},
    {"ExpressionKinds", "void f() { a = b[c] + -d.e * f(g, 2) ? h++ : k.m(n); }",
     kBodyPrefix +
         "Expression Statement, Assignment, a, Conditional, Binary Operator, Subscript, b, c, Binary Operator, "
         "Unary Operator, Field Selection, d, Function Call, g, 2, Post Operator, h, Function Selection, k, "
         "Function Call, n"},
    {"TypeCallSkipsItsType", "void f() { vec2(x, 1.0); true; }",
     kBodyPrefix + "Expression Statement, Function Call, x, Float Constant, Expression Statement, Bool Constant"},
    {"ForVisitsInitConditionIterationBody", "void f() { for (i = 0; i < n; i++) x; for (;;) ; }",
     kBodyPrefix +
         "For Statement, Expression Statement, Assignment, i, 0, Condition, Binary Operator, i, n, Post Operator, "
         "i, Expression Statement, x, For Statement, Empty Statement, Empty Statement"},
    {"WhileDoWhileAndDeclarationCondition", "void f() { while (bool b = c) y; do z; while (w); }",
     kBodyPrefix +
         "While Statement, Condition, decl b, Type, c, Expression Statement, y, Do While Statement, Expression "
         "Statement, z, w"},
    {"SelectionWithAndWithoutElse", "void f() { if (a) b; else c; if (d) e; }",
     kBodyPrefix +
         "Selection Statement, a, Expression Statement, b, Expression Statement, c, Selection Statement, d, "
         "Expression Statement, e"},
    {"OnlyReturnVisitsItsValue", "void f() { return a; return; break; continue; }",
     kBodyPrefix + "Jump Statement, a, Jump Statement, Jump Statement, Jump Statement"},
    {"DeclarationVisitsTypeThenInitializer", "void f() { float v[3] = w; { } }",
     kBodyPrefix + "Declaration Statement, decl v, Type, w, Compound Statement"},
};

// Adds what the grammar has no form for: a top-level variable "float u = 1"
// and prototype "float g(float p, S q)", both visited; a struct and loose
// statements and expressions, which the default traversal never reaches.
void AddTopLevel(Module* module) {
  auto name = [module](const char* text) { return module->CreateString(text); };
  // Added after the parse, yet the expected order has the variable and the prototype directly
  // behind Module and before f, so the place in the traversal follows the kind of node and not the
  // time it was added.
  module->AddVariableDeclaration(module->CreateDeclarationStatement(
      module->CreateVariableDeclaration(module->CreateType(kType_Float), name("u"), module->CreateIntConstant(1))));
  FunctionPrototype* prototype = module->CreateFunctionPrototype(kFunction_None, module->CreateType(kType_Float), name("g"));
  prototype->AddParameter(module->CreateFunctionParameter(module->CreateType(kType_Float)));
  prototype->AddParameter(module->CreateFunctionParameter(module->CreateUserType(name("S"))));
  module->AddFunctionDeclaration(prototype);

  // From here on the nodes are meant to stay out of the result: labels such as "decl sm" or
  // "loose" would show up in the compared string if a traversal reached them.
  StructDefinition* structure = module->CreateStructDefinition();
  structure->SetName(module->CreateString("S"));
  structure->AddMemberVariable(module->CreateVariableDeclaration(module->CreateType(kType_Float),
                                                                 module->CreateString("sm"), nullptr));
  module->AddStructDefinition(structure);
  module->AddStatement(module->CreateExpressionStatement(module->CreateVariable(module->CreateString("loose"))));
  module->AddExpression(module->CreateVariable(module->CreateString("looseExpression")));
}

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class TraversalOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TraversalOrder, MutableAndConstVisitTheSameChildrenInOrder) {
  const OrderCase& c = GetParam();
  auto parsed = ParseText(c.text);
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  AddTopLevel(parsed->module.get());

  RecordingVisitor mutableVisitor;
  EXPECT_TRUE(parsed->module->AcceptVisitor(&mutableVisitor));
  EXPECT_EQ(mutableVisitor.Joined(), c.order);

  // A second visitor is needed because labels accumulate. The const pointer picks the const
  // overloads, which are separate functions and could drift from the mutable ones.
  RecordingVisitor constVisitor;
  const Module* constModule = parsed->module.get();
  EXPECT_TRUE(constModule->AcceptVisitor(&constVisitor));
  EXPECT_EQ(constVisitor.Joined(), c.order);
}

INSTANTIATE_TEST_SUITE_P(Visitor, TraversalOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A false answer deep inside stops the whole traversal: nothing after it is
// visited and every enclosing visit answers false.
TEST(TraversalStop, FalseInsideThenBranchStopsEverything) {
  // The names after stop each stand one level further out: c follows it in the same block, d is
  // the else branch, e comes after the selection and h is in the next function.
  auto parsed = ParseText("void f() { { if (a) { b; stop; c; } else d; e; } }\nvoid g() { h; }");
  ASSERT_TRUE(parsed->ok);
  for (bool constVisit : {false, true}) {
    RecordingVisitor visitor("stop");
    const bool result = constVisit ? static_cast<const Module*>(parsed->module.get())->AcceptVisitor(&visitor)
                                   : parsed->module->AcceptVisitor(&visitor);
    EXPECT_FALSE(result);
    EXPECT_EQ(visitor.Labels().back(), "stop");
    for (const char* unvisited : {"c", "d", "e", "h"}) {
      // Whole labels are compared, so "d" is not mistaken for part of a longer label such as "decl
      // d".
      EXPECT_EQ(std::count(visitor.Labels().begin(), visitor.Labels().end(), unvisited), 0) << unvisited;
    }
  }
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
