/*
 * Replaces a loop over an array of shader interfaces by a block with one copy of the body per
 * element, in which a method call on the subscripted element becomes a direct call of that
 * element's own function. The predicate decides from the syntax alone whether a loop qualifies.
 * Unroll then clones the body for each index and hands the clone to BakeForStatementIteration,
 * which rewrites the calls. The loop itself stays unchanged. Unroll checks little of the loop's
 * form, so the predicate's answer is needed first.
 */
#include <Orvex/Effects/UnrollForStatementInterfaceArray.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/ParameterInterfaceArray.h>
#include <Orvex/Effects/ParentSyntaxLinks.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"

namespace Orvex {
namespace Effects {

namespace {

const char kUnrollForStatementInterfaceArraySource[] = "Source/ParameterInterfaceArray";

// Whether the statement holds a break or continue that leaves or repeats
// the loop whose body it is; nested loops keep theirs.
bool HasOwnJump(const Statement* statement) {
  if (statement == nullptr) return false;
  switch (statement->GetClass()) {
    case kClass_JumpStatement: {
      const JumpType type = static_cast<const JumpStatement*>(statement)->GetType();
      // Once the body stands in a plain block, a break or continue would have no loop of its own
      // or would act on an enclosing one. Other jump types do not depend on the loop and are let
      // through.
      return type == kJump_Break || type == kJump_Continue;
    }
    case kClass_CompoundStatement:
      for (const Statement* inner : static_cast<const CompoundStatement*>(statement)->GetStatements())
        if (HasOwnJump(inner)) return true;
      return false;
    case kClass_SelectionStatement: {
      const auto* selection = static_cast<const SelectionStatement*>(statement);
      return HasOwnJump(selection->GetThen()) || HasOwnJump(selection->GetElse());
    }
    // Nested loops end here without being opened, so "for (...) { break; }" inside the body does
    // not count, while "if (x) break;" does.
    default:
      return false;
  }
}

// The subscript's index when it is a subscript of the variable named name.
const Expression* IndexOfSubscriptOf(const Expression* expression, const std::string& name) {
  if (expression == nullptr || expression->GetClass() != kClass_Subscript) return nullptr;
  auto* subscript = const_cast<Subscript*>(static_cast<const Subscript*>(expression));
  return SubscriptedVariable(subscript, name) != nullptr ? subscript->GetIndex() : nullptr;
}

}  // namespace

// The whole check runs in the constructor. _Shape goes first because it also finds the loop
// variable's name, which both visitors compare against. The result is then set to true and the
// visitors can only lower it.
PredicateUnrollForStatementInterfaceArray::PredicateUnrollForStatementInterfaceArray(const std::string& arrayName,
                                                                                     const ForStatement* loop)
    : _sArrayName(arrayName) {
  if (loop == nullptr || !_Shape(loop) || HasOwnJump(loop->GetStatement())) return;
  _bResult = true;
  TParentSyntaxConst<Statement> top(nullptr);
  TVisitorSyntaxConstDelegate<FunctionSelection, TParentSyntaxConst<Expression>> selections(
      fastdelegate::MakeDelegate(this, &PredicateUnrollForStatementInterfaceArray::_VisitFunctionSelection));
  loop->AcceptVisitor(&selections, &top);
  // Just the body is searched for uses of the variable. The header must use it in its test and
  // step, and _VisitVariable would reject the loop for that.
  TVisitorSyntaxConstDelegate<Variable, TParentSyntaxConst<Expression>> variables(
      fastdelegate::MakeDelegate(this, &PredicateUnrollForStatementInterfaceArray::_VisitVariable));
  if (loop->GetStatement() != nullptr) loop->GetStatement()->AcceptVisitor(&variables, &top);
}

// Accepts exactly "int i = 0; i < a.length; ++i" with a as the named array. Starting at 0, testing
// with < and stepping by one makes the values of i the indices 0 to length - 1, one for each copy.
// A start of 1 or a test "i <= a.length" is refused.
bool PredicateUnrollForStatementInterfaceArray::_Shape(const ForStatement* loop) {
  // int i = 0
  const Statement* init = loop->GetInitialization();
  if (init == nullptr || init->GetClass() != kClass_DeclarationStatement) return false;
  const VariableDeclaration* declaration = static_cast<const DeclarationStatement*>(init)->GetDeclaration();
  if (declaration == nullptr || declaration->GetIdentifier() == nullptr) return false;
  const Type* type = declaration->GetType();
  if (type == nullptr || type->GetClass() != kClass_Type || type->GetTypeSpecifier() != kType_Int || type->IsArray())
    return false;
  const Expression* start = declaration->GetInitializer();
  if (start == nullptr || start->GetClass() != kClass_IntConstant ||
      static_cast<const IntConstant*>(start)->GetValue() != 0)
    return false;
  // Stored before the condition is examined, since the test and the step must both use this name.
  _sLoopVariable = declaration->GetIdentifier()->GetString();

  // i < a.length
  const Condition* condition = loop->GetCondition();
  const Expression* test = condition != nullptr ? condition->GetExpression() : nullptr;
  if (test == nullptr || test->GetClass() != kClass_BinaryOperator) return false;
  const auto* less = static_cast<const BinaryOperator*>(test);
  if (less->GetOperator() != kOperator_Less || !_IsVariable(less->GetLeft(), _sLoopVariable)) return false;
  const Expression* right = less->GetRight();
  if (right == nullptr || right->GetClass() != kClass_FieldSelection) return false;
  const auto* length = static_cast<const FieldSelection*>(right);
  // The length has to be that of the named array; the length of another array would not tell how
  // many copies are needed.
  if (length->GetField() == nullptr || length->GetField()->GetString() != "length" ||
      !_IsVariable(length->GetExpression(), _sArrayName))
    return false;

  // ++i
  const Expression* step = loop->GetIteration();
  if (step == nullptr || step->GetClass() != kClass_UnaryOperator) return false;
  const auto* increment = static_cast<const UnaryOperator*>(step);
  return increment->GetOperator() == kOperator_Increment && _IsVariable(increment->GetExpression(), _sLoopVariable);
}

// The match is by name alone; the scope in which a name was declared is not looked at.
bool PredicateUnrollForStatementInterfaceArray::_IsVariable(const Expression* expression,
                                                            const std::string& name) const {
  if (expression == nullptr || expression->GetClass() != kClass_Variable) return false;
  const String* identifier = static_cast<const Variable*>(expression)->GetIdentifier();
  return identifier != nullptr && identifier->GetString() == name;
}

// Method calls on the array's elements must be indexed by the plain loop variable: a[i].f()
// passes, while a[0].f() and a[i + 1].f() make the loop unfit. Calls on other objects are of no
// interest. The verdict travels in _bResult, so the return value stays true even on a refusal.
bool PredicateUnrollForStatementInterfaceArray::_VisitFunctionSelection(const FunctionSelection* selection,
                                                                        TParentSyntaxConst<Expression>*) {
  const Expression* object = selection->GetExpression();
  if (object == nullptr || object->GetClass() != kClass_Subscript) return true;
  const auto* subscript = static_cast<const Subscript*>(object);
  if (!_IsVariable(subscript->GetArray(), _sArrayName)) return true;
  if (!_IsVariable(subscript->GetIndex(), _sLoopVariable)) _bResult = false;
  return true;
}

// The loop variable may appear as a direct argument of a function call or as a subscript of the
// named array. Only the immediate holder is examined, so g(i) passes but g(i + 1) does not,
// because there the operator holds the variable. Uses such as b[i] or an assignment to i are
// refused as well.
bool PredicateUnrollForStatementInterfaceArray::_VisitVariable(const Variable* variable,
                                                               TParentSyntaxConst<Expression>* parent) {
  if (!_IsVariable(variable, _sLoopVariable)) return true;
  const Syntax* holder = parent != nullptr ? parent->GetParent() : nullptr;
  if (holder != nullptr && holder->GetClass() == kClass_FunctionCall) return true;
  if (holder != nullptr && holder->GetClass() == kClass_Subscript &&
      _IsVariable(static_cast<const Subscript*>(holder)->GetArray(), _sArrayName))
    return true;
  _bResult = false;
  return true;
}

// For an array of two the result is "{ int i = 0; body for 0; ++i; body for 1 }". The variable is
// kept because a copy may still pass i to a function. A length of 0 leaves just the declaration in
// the block. The new block is returned without being put into the tree, and null means the loop
// could not be unrolled.
Statement* UnrollForStatementInterfaceArray::Unroll(ForStatement* loop) {
  Statement* init = loop->GetInitialization();
  ORVEX_ASSERT_AT(init != nullptr, "pInit", kUnrollForStatementInterfaceArraySource, __LINE__, nullptr);
  if (init == nullptr) return nullptr;
  ORVEX_ASSERT_AT(init->GetClass() == kClass_DeclarationStatement,
                  "kClass_DeclarationStatement == pInit->GetClass()", kUnrollForStatementInterfaceArraySource, __LINE__,
                      nullptr);
  const VariableDeclaration* declaration =
      init->GetClass() == kClass_DeclarationStatement ? static_cast<DeclarationStatement*>(init)->GetDeclaration()
                                                      : nullptr;
  if (declaration == nullptr || declaration->GetIdentifier() == nullptr || loop->GetStatement() == nullptr)
    return nullptr;
  const std::string variable = declaration->GetIdentifier()->GetString();

  Module* module = loop->GetModule();
  CompoundStatement* block = module->CreateCompoundStatement();
  block->AddStatement(init->Clone(module));
  const int length = _pParameter->GetLength();
  for (int k = 0; k < length; ++k) {
    Statement* body = loop->GetStatement()->Clone(module);
    BakeForStatementIteration bake(_pParameter, variable);
    if (!bake.Bake(body, k)) {
      // The failed copy has not been added to the block yet, so it needs its own delete.
      delete body;
      delete block;
      return nullptr;
    }
    block->AddStatement(body);
    // The step goes between copies, not after the last one, whose new value nothing would read.
    if (k + 1 < length)
      block->AddStatement(module->CreateExpressionStatement(
          module->CreateUnaryOperator(kOperator_Increment, module->CreateVariable(module->CreateString(variable.c_str())))));
  }
  return block;
}

// The index must lie within the array and the element must hold a shader, otherwise the body is
// left untouched.
bool BakeForStatementIteration::Bake(Statement* body, int index) {
  ORVEX_ASSERT_AT(_pParameter->GetLength() > index, "_pParameter->GetLength() > iIndex", kUnrollForStatementInterfaceArraySource, __LINE__,
      nullptr);
  const IShader* shader = nullptr;
  if (_pParameter->GetLength() <= index || !_pParameter->Get(shader, index) || shader == nullptr) return false;
  // Set before the visit because the visitor reads the element to call from it.
  _iIndex = index;
  TVisitorSyntaxDelegate<FunctionSelection, TIParentSyntax<Expression>> visitor(
      fastdelegate::MakeDelegate(this, &BakeForStatementIteration::_VisitFunctionSelection));
  return body->AcceptVisitor(&visitor, TParentSyntaxNull<Statement>::Instance());
}

// With index 1, a[i].f(x) becomes a call of the mangled name that element 1 gives its method f,
// with a copy of x as argument. Selections on other objects, or with an index other than the plain
// loop variable, are left alone and reported as success.
bool BakeForStatementIteration::_VisitFunctionSelection(FunctionSelection* selection,
                                                         TIParentSyntax<Expression>* parent) {
  const Expression* index = IndexOfSubscriptOf(selection->GetExpression(), _pParameter->GetInputName());
  if (index == nullptr || index->GetClass() != kClass_Variable) return true;
  const String* identifier = static_cast<const Variable*>(index)->GetIdentifier();
  if (identifier == nullptr || identifier->GetString() != _sLoopVariable) return true;
  const FunctionCall* method = selection->GetFunction();
  const IShader* element = nullptr;
  // A call that belongs to this loop but cannot be resolved fails, instead of staying in the body
  // in its old form.
  if (method == nullptr || method->GetName() == nullptr || !_pParameter->Get(element, _iIndex) || element == nullptr)
    return false;
  const std::string name = method->GetName()->GetString();
  if (!element->HasMethod(name)) return false;
  // Only the mangled name is read from the shader.
  const std::string callee = const_cast<IShader*>(element)->GetMethodMangled(name);
  Module* module = selection->GetModule();
  FunctionCall* call = module->CreateFunctionCall(module->CreateString(callee.c_str()));
  // The arguments are cloned, so the new call shares no nodes with the selection it replaces.
  for (const Expression* argument : method->GetParameters()) call->AddParameter(argument->Clone(module));
  // A node cannot swap itself out, so the replacement goes through its parent link; this is why
  // the visitor carries parents.
  return ReplaceThrough(parent, call);
}

}  // namespace Effects
}  // namespace Orvex
