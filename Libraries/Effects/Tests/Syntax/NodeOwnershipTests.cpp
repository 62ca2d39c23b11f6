/*
 * Checks who deletes syntax nodes and their Strings, and when. Nodes come from the fixture's
 * Module or are probes built on it; a probe reports its death through a counter in the test, so
 * the test can delete a parent and read what happened to the children. Further tests cover refused
 * duplicates, the merging of source ranges and the assertion on a null argument.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/IAssertHandler.h>

#include "Support/ModulePtr.h"

namespace Orvex {
namespace Effects {
namespace {

// A node that counts its own deletion.
template <typename Base>
class Probe : public Base {
 public:
  // The counter comes first so that the remaining arguments can go on to Base's constructor, after
  // the module, as they are.
  template <typename... Args>
  Probe(int* deaths, Module* module, Args... args) : Base(module, args...), _deaths(deaths) {}
  ~Probe() override { ++*_deaths; }

 private:
  // Borrowed from the test, so the counter has to outlive the node.
  int* _deaths;
};

// The probe functions return the child type that the setter takes, not the Probe type, because
// CheckReplacingSetter deduces Child from both the setter and the probe function and the two must
// agree.
Expression* ProbeExpression(Module* m, int* d) { return new Probe<IntConstant>(d, m, 1); }
Statement* ProbeStatement(Module* m, int* d) { return new Probe<EmptyStatement>(d, m); }
CompoundStatement* ProbeCompound(Module* m, int* d) { return new Probe<CompoundStatement>(d, m); }
// The cast makes the forwarded argument a String*; a bare nullptr would be deduced as nullptr_t.
FunctionCall* ProbeCall(Module* m, int* d) { return new Probe<FunctionCall>(d, m, static_cast<String*>(nullptr)); }
Condition* ProbeCondition(Module* m, int* d) { return new Probe<Condition>(d, m, static_cast<Expression*>(nullptr)); }
Type* ProbeType(Module* m, int* d) { return new Probe<Type>(d, m, kType_Float); }

// Each test gets a fresh Module, which is destroyed after the test body and its locals. A probe
// left alive would then be freed with its counter already gone, so tests delete the probes'
// parents themselves.
class ModuleTest : public ::testing::Test {
 protected:
  ModulePtr _module{Module::Create()};
  Module* M() { return _module.get(); }
  // Makes a new String on every call, even for a text used before; the String counts below rely on
  // that.
  String* S(const char* text) { return M()->CreateString(text); }
};

using NodeOwnershipTest = ModuleTest;

// Sets a first child, replaces it with a second, hands the second in again,
// then deletes the parent: each child dies exactly once, at the right time.
template <typename Parent, typename Owner, typename Child, typename Result>
void CheckReplacingSetter(const char* name, Module* m, Parent* parent, Result (Owner::*setter)(Child*),
                          Child* (*probe)(Module*, int*)) {
  // The setters share the checks below, so without this trace a failure would not say which one
  // broke.
  SCOPED_TRACE(name);
  int first = 0;
  int second = 0;
  (parent->*setter)(probe(m, &first));
  Child* replacement = probe(m, &second);
  (parent->*setter)(replacement);
  // The first child must die at the replacement itself, not later with the parent.
  EXPECT_EQ(first, 1);
  (parent->*setter)(replacement);
  // A setter that deleted its old child without comparing pointers would destroy the very node it
  // is about to store, and this count would be 1.
  EXPECT_EQ(second, 0);
  delete parent;
  // Still 1: a count of 2 would mean that the parent had kept the old pointer and deleted it
  // again.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(NodeOwnershipTest, ReplacingSettersDeleteTheOldChildOnce) {
  Module* m = M();
  // Builds a new constant per call, because a parent deletes its children and two slots must not
  // share one node.
  auto e = [m] { return m->CreateIntConstant(7); };
  CheckReplacingSetter("Assignment::SetLeft", m, m->CreateAssignment(kOperator_Equal, e(), e()), &Assignment::SetLeft, ProbeExpression);
  CheckReplacingSetter("Assignment::SetRight", m, m->CreateAssignment(kOperator_Add, e(), e()), &Assignment::SetRight, ProbeExpression);
  CheckReplacingSetter("UnaryOperator::SetExpression", m, m->CreateUnaryOperator(kOperator_Not, e()), &UnaryOperator::SetExpression, ProbeExpression);
  // SetExpression belongs to UnaryOperator, so Owner and Parent are deduced as different types.
  // That is why the helper has separate parameters for them.
  CheckReplacingSetter("PostOperator::SetExpression", m, m->CreatePostOperator(kOperator_Increment, e()), &UnaryOperator::SetExpression, ProbeExpression);
  CheckReplacingSetter("BinaryOperator::SetLeft", m, m->CreateBinaryOperator(kOperator_Add, e(), e()), &BinaryOperator::SetLeft, ProbeExpression);
  CheckReplacingSetter("BinaryOperator::SetRight", m, m->CreateBinaryOperator(kOperator_Add, e(), e()), &BinaryOperator::SetRight, ProbeExpression);
  CheckReplacingSetter("Conditional::SetCondition", m, m->CreateConditional(e(), e(), e()), &Conditional::SetCondition, ProbeExpression);
  CheckReplacingSetter("Conditional::SetTrue", m, m->CreateConditional(e(), e(), e()), &Conditional::SetTrue, ProbeExpression);
  CheckReplacingSetter("Conditional::SetFalse", m, m->CreateConditional(e(), e(), e()), &Conditional::SetFalse, ProbeExpression);
  CheckReplacingSetter("FieldSelection::SetExpression", m, m->CreateFieldSelection(e(), S("x")), &FieldSelection::SetExpression, ProbeExpression);
  CheckReplacingSetter("FunctionSelection::SetExpression", m, m->CreateFunctionSelection(e(), nullptr), &FunctionSelection::SetExpression, ProbeExpression);
  CheckReplacingSetter("FunctionSelection::SetFunction", m, m->CreateFunctionSelection(e(), nullptr), &FunctionSelection::SetFunction, ProbeCall);
  CheckReplacingSetter("Subscript::SetArray", m, m->CreateSubscript(e(), e()), &Subscript::SetArray, ProbeExpression);
  CheckReplacingSetter("Subscript::SetIndex", m, m->CreateSubscript(e(), e()), &Subscript::SetIndex, ProbeExpression);
  CheckReplacingSetter("Condition::SetExpression", m, m->CreateCondition(e()), &Condition::SetExpression, ProbeExpression);
  CheckReplacingSetter("ExpressionStatement::SetExpression", m, m->CreateExpressionStatement(e()), &ExpressionStatement::SetExpression, ProbeExpression);
  CheckReplacingSetter("SelectionStatement::SetCondition", m, m->CreateSelectionStatement(), &SelectionStatement::SetCondition, ProbeExpression);
  CheckReplacingSetter("SelectionStatement::SetThen", m, m->CreateSelectionStatement(), &SelectionStatement::SetThen, ProbeStatement);
  CheckReplacingSetter("SelectionStatement::SetElse", m, m->CreateSelectionStatement(), &SelectionStatement::SetElse, ProbeStatement);
  // Starts with null children, so the first set also covers a slot that has no old child to
  // delete.
  CheckReplacingSetter("WhileStatement::SetCondition", m, m->CreateWhileStatement(nullptr, nullptr), &WhileStatement::SetCondition, ProbeCondition);
  CheckReplacingSetter("WhileStatement::SetStatement", m, m->CreateWhileStatement(nullptr, nullptr), &IterationStatement::SetStatement, ProbeStatement);
  CheckReplacingSetter("DoWhileStatement::SetExpression", m, m->CreateDoWhileStatement(nullptr, e()), &DoWhileStatement::SetExpression, ProbeExpression);
  CheckReplacingSetter("ForStatement::SetInitialization", m, m->CreateForStatement(nullptr), &ForStatement::SetInitialization, ProbeStatement);
  CheckReplacingSetter("ForStatement::SetCondition", m, m->CreateForStatement(nullptr), &ForStatement::SetCondition, ProbeCondition);
  CheckReplacingSetter("ForStatement::SetIteration", m, m->CreateForStatement(e()), &ForStatement::SetIteration, ProbeExpression);
  CheckReplacingSetter("ForStatement::SetStatement", m, m->CreateForStatement(nullptr), &IterationStatement::SetStatement, ProbeStatement);
  CheckReplacingSetter("JumpStatement::SetExpression", m, m->CreateJumpStatement(kJump_Return, e()), &JumpStatement::SetExpression, ProbeExpression);
  CheckReplacingSetter("Type::SetLength", m, m->CreateType(kType_Float), &Type::SetLength, ProbeExpression);
  CheckReplacingSetter("UserType::SetLength", m, m->CreateUserType(S("T")), &Type::SetLength, ProbeExpression);
  CheckReplacingSetter("VariableDeclaration::SetInitializer", m, m->CreateVariableDeclaration(m->CreateType(kType_Int), S("v"), e()), &VariableDeclaration::SetInitializer, ProbeExpression);
  CheckReplacingSetter("VariableDeclaration::SetType", m, m->CreateVariableDeclaration(m->CreateType(kType_Int), S("v"), nullptr), &VariableDeclaration::SetType, ProbeType);
  CheckReplacingSetter("FunctionPrototype::SetReturnType", m, m->CreateFunctionPrototype(kFunction_None, m->CreateType(kType_Void), S("f")), &FunctionPrototype::SetReturnType, ProbeType);
  // The prototype is null, so deleting this parent also has to cope with a missing child.
  CheckReplacingSetter("FunctionDefinition::SetCompoundStatement", m, m->CreateFunctionDefinition(nullptr, m->CreateCompoundStatement()), &FunctionDefinition::SetCompoundStatement, ProbeCompound);
}

TEST_F(NodeOwnershipTest, SetElseWithNullDeletesTheBranch) {
  int deaths = 0;
  SelectionStatement* selection = M()->CreateSelectionStatement();
  selection->SetElse(ProbeStatement(M(), &deaths));
  // Null is a valid value here and empties the slot, in contrast to AddParameter, which refuses
  // it.
  EXPECT_TRUE(selection->SetElse(nullptr));
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(selection->GetElse(), nullptr);
  delete selection;
  // Stays at 1 because the slot was cleared along with the deletion, leaving the parent nothing to
  // delete again.
  EXPECT_EQ(deaths, 1);
}

TEST_F(NodeOwnershipTest, ListsAreDeletedInTheirOrder) {
  std::vector<int> order;
  // Writes its id to the shared list on destruction, which shows the order of deaths and not just
  // their number.
  class Marked : public EmptyStatement {
   public:
    Marked(Module* m, std::vector<int>* order, int id) : EmptyStatement(m), _order(order), _id(id) {}
    ~Marked() override { _order->push_back(_id); }

   private:
    std::vector<int>* _order;
    int _id;
  };
  CompoundStatement* compound = M()->CreateCompoundStatement();
  for (int id = 1; id <= 3; ++id) compound->AddStatement(new Marked(M(), &order, id));
  delete compound;
  // The statement added last is deleted first: ids added as 1, 2, 3 die as 3, 2, 1.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST_F(NodeOwnershipTest, StringsAreReleasedByIdentity) {
  Module* m = M();
  String* first = S("x");
  String* second = S("x");
  EXPECT_NE(first, second);
  EXPECT_EQ(m->GetCountStrings(), 2);
  // Deleting the variable releases the String it holds, so the count goes from 2 to 1. A release
  // by text could have taken the wrong one of the two.
  delete m->CreateVariable(first);
  EXPECT_EQ(m->GetCountStrings(), 1);
  // The String with the same text is still there.
  EXPECT_TRUE(m->RemoveString(second));
  // A String out of the table is left alone by the node that holds it.
  delete m->CreateFloatConstant(second, 1.0);
  // Reading the text after the node's deletion shows that the String was not freed with it.
  EXPECT_EQ(second->GetString(), "x");
  // Once removed from the table, the String no longer belongs to the Module, so the test has to
  // delete it.
  delete second;
}

TEST_F(NodeOwnershipTest, NameSettersReleaseOrKeepTheOldString) {
  Module* m = M();
  UserType* user = m->CreateUserType(S("A"));
  user->SetName(S("B"));
  // "A" was released when "B" took its place.
  EXPECT_EQ(m->GetCountStrings(), 1);
  EXPECT_EQ(user->GetName()->GetString(), "B");

  FunctionParameter* parameter = m->CreateFunctionParameter(m->CreateType(kType_Float));
  parameter->SetName(S("p"));  // nothing to release
  // "B" and "p"; after the next call "q" has replaced "p" and the count is the same.
  EXPECT_EQ(m->GetCountStrings(), 2);
  parameter->SetName(S("q"));
  EXPECT_EQ(m->GetCountStrings(), 2);

  // These only store: the old String stays until the Module dies.
  FunctionCall* call = m->CreateFunctionCall(S("f"));
  call->SetName(S("g"));
  ClassDefinition* definition = m->CreateClassDefinition();
  definition->SetName(S("C"));
  definition->SetName(S("D"));
  // "B", "q", "f", "g", "C" and "D": the replaced "f" and "C" still count.
  EXPECT_EQ(m->GetCountStrings(), 6);

  // Each node releases the String it holds at this point, so "B", "q", "g" and "D" go and the
  // count falls from 6 to 2.
  delete user;
  delete parameter;
  delete call;
  delete definition;
  EXPECT_EQ(m->GetCountStrings(), 2);  // "f" and "C", no longer held by any node
}

TEST_F(NodeOwnershipTest, DuplicateCoordsAndOutputsAreRefusedByName) {
  Module* m = M();
  ClassDefinition* definition = m->CreateClassDefinition();
  // Each call makes its own name String, so a duplicate can be recognized only by its text.
  auto coord = [&](const char* name) {
    return m->CreateVariableDeclaration(m->CreateType(kType_Vec3), S(name), nullptr);
  };
  VariableDeclaration* position = coord("P");
  EXPECT_TRUE(definition->AddCoord(position));
  EXPECT_TRUE(definition->AddCoord(coord("N")));
  EXPECT_FALSE(definition->AddCoord(coord("P")));  // refused; the Module frees it
  EXPECT_EQ(definition->GetCountCoords(), 2);
  // The refused duplicate must not have displaced the declaration that was added first.
  EXPECT_EQ(definition->GetCoords().at("P"), position);

  Type* color = m->CreateType(kType_Vec4);
  EXPECT_TRUE(definition->AddOutput(color, S("o_color")));
  // The name alone decides: another type under the same name is refused too.
  EXPECT_FALSE(definition->AddOutput(m->CreateType(kType_Vec3), S("o_color")));
  EXPECT_TRUE(definition->AddOutput(m->CreateType(kType_Vec3), S("o_normal")));
  EXPECT_EQ(definition->GetCountOutputs(), 2);
  // Outputs are keyed by the String pointer, so finding one by its text takes a loop, whereas the
  // coords are looked up by text directly.
  for (const auto& [name, type] : definition->GetOutputs()) {
    if (name->GetString() == "o_color") {
      EXPECT_EQ(type, color);
    }
  }
  delete definition;
}

TEST_F(NodeOwnershipTest, RangesSpanFromStartToEnd) {
  // Ranges hold pointers to these names, so the strings must outlive the ranges that use them.
  const std::string a = "a.orfx";
  const std::string b = "b.orfx";
  const LocationRange from{&a, 1, 2, 1, 5};
  const LocationRange to{&b, 3, 4, 3, 9};
  const LocationRange unnamed{nullptr, 6, 0, 7, 2};
  Module* m = M();
  Expression* node = m->CreateIntConstant(0);
  node->SetRange(from, to);
  // The first pair of numbers comes from the start range; the last pair and the file name come
  // from the end range.
  EXPECT_EQ(node->GetRange(), (LocationRange{&b, 1, 2, 3, 9}));
  node->SetRange(from, unnamed);
  // The end range has no file name, so the start's name is kept while the last pair is still taken
  // from the end.
  EXPECT_EQ(node->GetRange(), (LocationRange{&a, 1, 2, 7, 2}));

  // A compound takes the first statement's range, then grows to each next one.
  Statement* first = m->CreateEmptyStatement();
  first->SetRange(from);
  Statement* second = m->CreateEmptyStatement();
  second->SetRange(to);
  CompoundStatement* compound = m->CreateCompoundStatement();
  compound->AddStatement(first);
  EXPECT_EQ(compound->GetRange(), from);
  compound->AddStatement(second);
  EXPECT_EQ(compound->GetRange(), (LocationRange{&b, 1, 2, 3, 9}));
  compound->ClearRange();
  EXPECT_TRUE(compound->GetRange().IsUnknown());
  delete compound;
  delete node;
}

// Returns kContinue so that execution goes on after a failed assertion and the test can see how
// the call itself ends.
class RecordingAssertHandler : public IAssertHandler {
 public:
  std::vector<std::string> expressions;
  int Assert(const char* expression, int, const char*, const char*) override {
    expressions.emplace_back(expression);
    return kContinue;
  }
};

TEST_F(NodeOwnershipTest, NullArgumentIsRefusedWithAnAssertion) {
  RecordingAssertHandler handler;
  // The active handler is global and this one is a local, so the previous handler is put back
  // before the checks and before the local goes away.
  IAssertHandler* previous = GetActiveAssertHandler();
  SetActiveAssertHandler(&handler);
  FunctionCall* call = M()->CreateFunctionCall(S("f"));
  call->AddParameter(nullptr);
  SetActiveAssertHandler(previous);
  // Compares the asserted expression as written in the source, so rewording that condition breaks
  // this test.
  EXPECT_EQ(handler.expressions, std::vector<std::string>{"pExpression != NULL"});
  EXPECT_EQ(call->GetCountParameters(), 0);
  delete call;
}

}  // namespace
}  // namespace Effects
}  // namespace Orvex
