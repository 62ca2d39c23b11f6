/*
 * Exercises how a visitor swaps nodes of a syntax tree: it creates a node through the Module and
 * hands it to the link it was visited with. The link only holds the new node; it goes into the
 * tree after the visit answers true, and is then visited in turn. The parameterised cases run this
 * over whole function bodies and compare the recorded traversal afterwards, while the single tests
 * cover refused, dropped and wrongly typed replacements. The last test fixes the order in which
 * delegate visitors call back and what their answer does.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Orvex/Result.h>
#include <Orvex/Effects/ParentSyntaxLinks.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parser/ParseHelpers.h"
#include "RecordingVisitor.h"

namespace Orvex {
namespace Effects {
namespace {

using Testing::Label;
using Testing::ParseText;

using ExpressionLink = TIParentSyntax<Expression>;
using StatementLink = TIParentSyntax<Statement>;

Statement* BodyStatement(Module* module, size_t index) {
  return module->GetFunctionDefinitions().at(0)->GetCompoundStatement()->GetStatements().at(index);
}

Expression* BodyExpression(Module* module, size_t index) {
  return static_cast<ExpressionStatement*>(BodyStatement(module, index))->GetExpression();
}

// The recorded traversal of the body of the first function.
std::string BodyText(Module* module) {
  Testing::RecordingVisitor visitor;
  const Statement* body = module->GetFunctionDefinitions().at(0)->GetCompoundStatement();
  // A statement is visited through a link, so the body gets one without a parent. The body records
  // itself first, which is why the expected texts start with "Compound Statement".
  TParentSyntaxConst<Statement> link(nullptr);
  body->AcceptVisitor(&visitor, &link);
  return visitor.Joined();
}

// Renames variables by replacing them through their link; remembers every
// name it was handed, in order.
struct Renamer {
  Module* module;
  std::map<std::string, std::string> renames;
  std::vector<std::string> seen;

  bool Rename(Variable* variable, ExpressionLink* link) {
    const std::string& name = variable->GetIdentifier()->GetString();
    seen.push_back(name);
    auto found = renames.find(name);
    // The replacement comes back to this method as a variable of its own. With a to b and b to c,
    // the a of "x = a" is handed in as a, then b, then c, and stops there because c has no entry.
    // The cases hold no renames that lead back to themselves.
    if (found != renames.end()) {
      EXPECT_TRUE(link->SetReplacement(module->CreateVariable(module->CreateString(found->second.c_str()))));
    }
    // True also for a variable that got a replacement: a false answer would drop it and end the
    // traversal.
    return true;
  }
  bool Run(Module* target) {
    TVisitorSyntaxDelegate<Variable, ExpressionLink> visitor(fastdelegate::MakeDelegate(this, &Renamer::Rename));
    return target->AcceptVisitor(&visitor);
  }
};

struct RenameCase {
  const char* name;
  std::map<std::string, std::string> renames;
  std::string body;
  std::vector<std::string> seen;
  std::string resultTree;  // the recorded traversal of the body afterwards
};

// Names appear in seen once per visit, so a single rename shows the old and the new name side by
// side. InsideLoopSlots has six uses of i, four in the for loop and one in each of the other two,
// which gives twelve entries. Its result also shows that for and while wrap their condition in a
// Condition node and do-while does not.
const RenameCase kRenameCases[] = {
    {"EveryVariableOfAnExpression", {{"a", "b"}}, "x = a + a;", {"x", "a", "b", "a", "b"},
     "Expression Statement, Assignment, x, Binary Operator, b, b"},
    {"ChainSettlesBeforeMovingOn", {{"a", "b"}, {"b", "c"}}, "x = a; y;", {"x", "a", "b", "c", "y"},
     "Expression Statement, Assignment, x, c, Expression Statement, y"},
    {"InsideCallArguments", {{"a", "z"}}, "f(a, 1, a);", {"a", "z", "a", "z"},
     "Expression Statement, Function Call, z, 1, z"},
    {"InsideLoopSlots", {{"i", "j"}}, "for (i; i; i) i; while (i) ; do ; while (i);",
     {"i", "j", "i", "j", "i", "j", "i", "j", "i", "j", "i", "j"},
     "For Statement, Expression Statement, j, Condition, j, j, Expression Statement, j, While Statement, Condition, "
     "j, Empty Statement, Do While Statement, Empty Statement, j"},
};

// Googletest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class Rename : public ::testing::TestWithParam<RenameCase> {};

// Each replaced node is deleted with its String: the Module's string count
// does not grow by the names the replacements brought in.
TEST_P(Rename, ReplacesThroughLinksAndRevisitsTheReplacement) {
  const RenameCase& c = GetParam();
  auto parsed = ParseText("void f() { " + c.body + " }");
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  Module* module = parsed->module.get();
  // Counted after parsing and before the first replacement. In the chain case the names b and c
  // come in while a and b go out, so the count ends where it began.
  const int strings = module->GetCountStrings();

  Renamer renamer{module, c.renames, {}};
  EXPECT_TRUE(renamer.Run(module));
  EXPECT_EQ(renamer.seen, c.seen);
  EXPECT_EQ(module->GetCountStrings(), strings);

  EXPECT_EQ(BodyText(module), "Compound Statement, " + c.resultTree);
}

INSTANTIATE_TEST_SUITE_P(Visitor, Rename, ::testing::ValuesIn(kRenameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Replaces the expression statement of one variable by the statement of
// another, and keeps what the links report.
struct StatementSwap {
  Module* module;
  std::string from, to;
  std::vector<std::string> seen;
  // The starting value doubles as the result for a link without a parent, so kClass_Module in a
  // case means that none was reported.
  Class parent = kClass_Module;
  // Kept only to compare with null after the traversal; the link it points to may be gone by then.
  IParentSyntax* parentLink = nullptr;

  bool Swap(ExpressionStatement* statement, StatementLink* link) {
    const std::string name = Label(statement->GetExpression());
    seen.push_back(name);
    // The new statement is visited as well; its name z is not the one looked for, so it is logged
    // but not swapped again.
    if (name == from) {
      parent = link->GetParent() != nullptr ? link->GetParent()->GetClass() : kClass_Module;
      parentLink = link->GetParentLink();
      EXPECT_EQ(link->GetClass(), kClass_Statement);
      Expression* variable = module->CreateVariable(module->CreateString(to.c_str()));
      EXPECT_TRUE(link->SetReplacement(module->CreateExpressionStatement(variable)));
    }
    return true;
  }
};

struct SwapCase {
  const char* name;
  std::string body;
  std::vector<std::string> seen;
  Class parent;
  bool hasParentLink;
  std::string resultTree;
};

// The swapped statement sits once in a branch, once in a block and once in a loop body. In the
// first and last the link knows its owner, and b followed by z in seen shows the new statement
// being visited before the traversal moves on.
const SwapCase kSwapCases[] = {
    {"ThenBranch", "if (c) b; else d;", {"b", "z", "d"}, kClass_SelectionStatement, true,
     "Selection Statement, c, Expression Statement, z, Expression Statement, d"},
    // Element links record neither parent nor parent link.
    {"SecondOfThreeInABlock", "a; b; d;", {"a", "b", "z", "d"}, kClass_Module, false,
     "Expression Statement, a, Expression Statement, z, Expression Statement, d"},
    {"LoopBody", "while (c) b;", {"b", "z"}, kClass_WhileStatement, true,
     "While Statement, Condition, c, Expression Statement, z"},
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SwapStatement : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwapStatement, ReplacesThroughTheStatementLink) {
  const SwapCase& c = GetParam();
  auto parsed = ParseText("void f() { " + c.body + " }");
  ASSERT_TRUE(parsed->ok) << parsed->errors.front();
  Module* module = parsed->module.get();

  StatementSwap swap{module, "b", "z", {}};
  TVisitorSyntaxDelegate<ExpressionStatement, StatementLink> visitor(
      fastdelegate::MakeDelegate(&swap, &StatementSwap::Swap));
  EXPECT_TRUE(module->AcceptVisitor(&visitor));
  EXPECT_EQ(swap.seen, c.seen);
  EXPECT_EQ(swap.parent, c.parent);
  EXPECT_EQ(swap.parentLink != nullptr, c.hasParentLink);

  EXPECT_EQ(BodyText(module), "Compound Statement, " + c.resultTree);
}

INSTANTIATE_TEST_SUITE_P(Visitor, SwapStatement, ::testing::ValuesIn(kSwapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A visitor that records twice in one visit, or records and then answers
// false, or records through a link that cannot replace.
class ReplaceOnce : public Visitor {
 public:
  ReplaceOnce(Module* module, bool answer) : _module(module), _answer(answer) {}
  bool Visit(Variable* variable, ExpressionLink* link) override {
    // Lets the visit of the replacement pass: it is named "first", so it returns here and the two
    // recorded answers stay as they were.
    if (variable->GetIdentifier()->GetString() != "a") return true;
    first = link->SetReplacement(Make("first"));
    second = link->SetReplacement(Make("second"));
    return _answer;
  }
  // Both start at the opposite of what the test of the second replacement expects, so a traversal
  // that never reaches a would fail it.
  bool first = false, second = true;

 private:
  Variable* Make(const char* name) { return _module->CreateVariable(_module->CreateString(name)); }
  Module* _module;
  bool _answer;
};

TEST(ReplacementRules, SecondReplacementIsRefusedAndTheFirstApplied) {
  auto parsed = ParseText("void f() { x = -a; }");
  ASSERT_TRUE(parsed->ok);
  ReplaceOnce visitor(parsed->module.get(), true);
  EXPECT_TRUE(parsed->module->AcceptVisitor(&visitor));
  EXPECT_TRUE(visitor.first);
  EXPECT_FALSE(visitor.second);
  auto* negate = static_cast<UnaryOperator*>(static_cast<Assignment*>(BodyExpression(parsed->module.get(), 0))->GetRight());
  EXPECT_EQ(Label(negate->GetExpression()), "first");
}

TEST(ReplacementRules, ReplacementOfAVisitAnsweringFalseIsNotApplied) {
  auto parsed = ParseText("void f() { x = -a; }");
  ASSERT_TRUE(parsed->ok);
  ReplaceOnce visitor(parsed->module.get(), false);
  // The link had accepted "first" during the visit, but the false answer keeps it out of the tree,
  // so the operand still reads a.
  EXPECT_FALSE(parsed->module->AcceptVisitor(&visitor));
  auto* negate = static_cast<UnaryOperator*>(static_cast<Assignment*>(BodyExpression(parsed->module.get(), 0))->GetRight());
  EXPECT_EQ(Label(negate->GetExpression()), "a");
}

// The initializer of a top-level variable is replaceable; the declaration
// statement itself is reached through the null link and stays.
TEST(ReplacementRules, NullLinkAcceptsAndAttachesNothing) {
  TParentSyntaxNull<Statement>* link = TParentSyntaxNull<Statement>::Instance();
  std::unique_ptr<Module> owner(Module::Create());
  Module* module = owner.get();
  module->AddVariableDeclaration(module->CreateDeclarationStatement(module->CreateVariableDeclaration(
      module->CreateType(kType_Float), module->CreateString("u"), module->CreateVariable(module->CreateString("a")))));
  // A true answer from this link does not put the node into a tree: directly afterwards it reports
  // no replacement and no parent.
  EXPECT_TRUE(link->SetReplacement(module->CreateEmptyStatement()));
  EXPECT_FALSE(link->HasReplacement());
  EXPECT_EQ(link->GetReplacement(), nullptr);
  EXPECT_EQ(link->GetParent(), nullptr);

  ReplaceOnce visitor(module, true);
  EXPECT_TRUE(module->AcceptVisitor(&visitor));
  EXPECT_EQ(module->GetCountVariableDeclarations(), 1);
  EXPECT_EQ(Label(module->GetVariableDeclarations()[0]->GetDeclaration()->GetInitializer()), "first");
}

// The call slot of a method selection and the condition slot of a loop take
// only nodes of their own kind; anything else stops the traversal.
struct SlotReplacer {
  Module* module;
  bool wrongKind;
  bool ReplaceCall(FunctionCall* call, ExpressionLink* link) {
    // Also ends the second round: the new call is named q and passes without another replacement.
    if (call->GetName()->GetString() != "m") return true;
    EXPECT_EQ(link->GetParent()->GetClass(), kClass_FunctionSelection);
    Expression* replacement = wrongKind ? static_cast<Expression*>(module->CreateIntConstant(7))
                                        : module->CreateFunctionCall(module->CreateString("q"));
    return link->SetReplacement(replacement);
  }
};

TEST(ReplacementRules, FixedSlotsTakeOnlyTheirKind) {
  for (bool wrongKind : {false, true}) {
    auto parsed = ParseText("void f() { o.m(1); }");
    ASSERT_TRUE(parsed->ok);
    SlotReplacer replacer{parsed->module.get(), wrongKind};
    TVisitorSyntaxDelegate<FunctionCall, ExpressionLink> visitor(
        fastdelegate::MakeDelegate(&replacer, &SlotReplacer::ReplaceCall));
    EXPECT_EQ(parsed->module->AcceptVisitor(&visitor), !wrongKind);
    auto* selection = static_cast<FunctionSelection*>(BodyExpression(parsed->module.get(), 0));
    // The refused constant leaves the old call m in its slot.
    EXPECT_EQ(selection->GetFunction()->GetName()->GetString(), wrongKind ? "m" : "q");
  }
}

TEST(ReplacementRules, LoopConditionTakesOnlyAConditionNode) {
  auto parsed = ParseText("void f() { while (a) ; }");
  ASSERT_TRUE(parsed->ok);
  Module* module = parsed->module.get();
  auto* loop = static_cast<WhileStatement*>(BodyStatement(module, 0));
  ParentExpressionPolicy<ReplaceConditionTyped<WhileStatement>> link(loop, nullptr);

  // Storing does not look at the kind; the constant is refused only by ApplyReplacement, which
  // leaves the loop's condition as it was.
  ASSERT_TRUE(link.SetReplacement(module->CreateIntConstant(1)));
  EXPECT_FALSE(link.ApplyReplacement());
  EXPECT_EQ(Label(loop->GetCondition()->GetExpression()), "a");

  ParentExpressionPolicy<ReplaceConditionTyped<WhileStatement>> second(loop, nullptr);
  Condition* condition = module->CreateCondition(module->CreateVariable(module->CreateString("b")));
  ASSERT_TRUE(second.SetReplacement(condition));
  EXPECT_TRUE(second.ApplyReplacement());
  EXPECT_EQ(loop->GetCondition(), condition);
  // Applied: a new replacement is accepted again, the applied one still reads back.
  EXPECT_FALSE(second.HasReplacement());
  EXPECT_EQ(second.GetReplacement(), condition);
  EXPECT_TRUE(second.ClearReplacement());
  EXPECT_EQ(second.GetReplacement(), nullptr);
}

// Delegate visitors hand inner nodes first and ignore what the traversal of
// the children answered.
struct OperatorLog {
  // The label of the right operand identifies each operator; one whose right side is itself a
  // binary operator shows as "Binary Operator".
  std::vector<std::string> rights;
  bool answer;
  Result* expected = nullptr;
  bool Log(BinaryOperator* node, ExpressionLink*) {
    rights.push_back(Label(node->GetRight()));
    return answer;
  }
  bool LogWith(BinaryOperator* node, ExpressionLink* link, Result* result) {
    EXPECT_EQ(result, expected);
    return Log(node, link);
  }
  bool LogConst(const BinaryOperator* node, TParentSyntaxConst<Expression>*) {
    rights.push_back(Label(node->GetRight()));
    return answer;
  }
};

TEST(DelegateVisitors, PostOrderAndTheDelegateDecides) {
  // The first statement parses as ((a + b) * (c - d)) + e. Inner operators come first, so the
  // labels of the right operands run b, d, then "Binary Operator" for the product, whose right
  // side is c - d, then e; the second statement adds h.
  const std::string text = "void f() { x = (a + b) * (c - d) + e; y = g + h; }";
  for (bool answer : {true, false}) {
    // With false, a traversal of children stops at the first false child
    // (c - d is never reached), yet each enclosing operator still reaches the
    // delegate, and the pass stops before the second statement.
    const std::vector<std::string> expected =
        answer ? std::vector<std::string>{"b", "d", "Binary Operator", "e", "h"}
               : std::vector<std::string>{"b", "Binary Operator", "e"};
    // One tree serves all three visitors, since none of the delegates sets a replacement.
    auto parsed = ParseText(text);
    ASSERT_TRUE(parsed->ok);

    OperatorLog plain{{}, answer};
    TVisitorSyntaxDelegate<BinaryOperator, ExpressionLink> visitor(fastdelegate::MakeDelegate(&plain, &OperatorLog::Log));
    EXPECT_EQ(parsed->module->AcceptVisitor(&visitor), answer);
    EXPECT_EQ(plain.rights, expected);

    Result result;
    // The last member holds the address of result, so LogWith notices if the visitor hands on
    // another object than the one it was built with.
    OperatorLog extra{{}, answer, &result};
    TVisitorSyntaxDelegate1<BinaryOperator, ExpressionLink, Result*> withResult(
        &result, fastdelegate::FastDelegate3<BinaryOperator*, ExpressionLink*, Result*, bool>(&extra, &OperatorLog::LogWith));
    EXPECT_EQ(parsed->module->AcceptVisitor(&withResult), answer);
    EXPECT_EQ(extra.rights, expected);

    OperatorLog constLog{{}, answer};
    TVisitorSyntaxConstDelegate<BinaryOperator, TParentSyntaxConst<Expression>> constVisitor(
        fastdelegate::MakeDelegate(&constLog, &OperatorLog::LogConst));
    EXPECT_EQ(static_cast<const Module*>(parsed->module.get())->AcceptVisitor(&constVisitor), answer);
    EXPECT_EQ(constLog.rights, expected);
  }
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
