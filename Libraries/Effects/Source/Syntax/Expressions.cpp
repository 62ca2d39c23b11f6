/*
 * Implements construction, destruction and child replacement for expression nodes. Each
 * constructor stores the child pointers it is given, and from then on the node owns them, so a
 * subtree must have only one parent. Destroying a node therefore destroys the whole expression
 * below it. Code that rewrites a tree uses the setters, which go through ReplaceChild and hand its
 * result back to the caller.
 */
#include <Orvex/Effects/Expressions.h>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/IAssertHandler.h>

#include "Syntax/NodeOwnership.h"

namespace Orvex {
namespace Effects {

// Registration happens in the base constructor, before the derived part exists, so NodeRegistry
// can record the pointer but must not call the node's virtual methods here.
Expression::Expression(Module* module) : _pModule(module) { NodeRegistry::Adopt(module, this); }
Expression::~Expression() { NodeRegistry::Forget(_pModule, this); }

Assignment::Assignment(Module* module, Operator op, Expression* left, Expression* right)
    : Expression(module), _eOperator(op), _pLeft(left), _pRight(right) {}
Assignment::~Assignment() {
  DeleteChild(GetModule(), _pLeft);
  DeleteChild(GetModule(), _pRight);
}
// The returned bool tells the caller whether the exchange was made, which matters for who owns the
// operand passed in.
bool Assignment::SetLeft(Expression* left) { return ReplaceChild(GetModule(), _pLeft, left); }
bool Assignment::SetRight(Expression* right) { return ReplaceChild(GetModule(), _pRight, right); }

// Text and number are stored side by side and neither is derived from the other, so the caller has
// to supply a matching pair.
FloatConstant::FloatConstant(Module* module, String* text, double value)
    : Expression(module), _dValue(value), _pString(text) {}
FloatConstant::~FloatConstant() { ReleaseString(GetModule(), _pString); }

// The operator is fixed at construction as far as this code goes; only the operand is exchanged by
// the setter below.
UnaryOperator::UnaryOperator(Module* module, Operator op, Expression* operand)
    : Expression(module), _eOperator(op), _pExpression(operand) {}
UnaryOperator::~UnaryOperator() { DeleteChild(GetModule(), _pExpression); }
bool UnaryOperator::SetExpression(Expression* operand) { return ReplaceChild(GetModule(), _pExpression, operand); }

BinaryOperator::BinaryOperator(Module* module, Operator op, Expression* left, Expression* right)
    : Expression(module), _eOperator(op), _pLeft(left), _pRight(right) {}
// Both operands are deleted separately, so the same node must not be used on both sides: for x *
// x, two Variable nodes are needed.
BinaryOperator::~BinaryOperator() {
  DeleteChild(GetModule(), _pLeft);
  DeleteChild(GetModule(), _pRight);
}
bool BinaryOperator::SetLeft(Expression* left) { return ReplaceChild(GetModule(), _pLeft, left); }
bool BinaryOperator::SetRight(Expression* right) { return ReplaceChild(GetModule(), _pRight, right); }

// The order is condition, true branch, false branch. All three are owned, whichever branch would
// be taken.
Conditional::Conditional(Module* module, Expression* condition, Expression* whenTrue, Expression* whenFalse)
    : Expression(module), _pCondition(condition), _pTrue(whenTrue), _pFalse(whenFalse) {}
Conditional::~Conditional() {
  DeleteChild(GetModule(), _pCondition);
  DeleteChild(GetModule(), _pTrue);
  DeleteChild(GetModule(), _pFalse);
}
bool Conditional::SetCondition(Expression* condition) { return ReplaceChild(GetModule(), _pCondition, condition); }
bool Conditional::SetTrue(Expression* whenTrue) { return ReplaceChild(GetModule(), _pTrue, whenTrue); }
bool Conditional::SetFalse(Expression* whenFalse) { return ReplaceChild(GetModule(), _pFalse, whenFalse); }

Variable::Variable(Module* module, String* identifier) : Expression(module), _pIdentifier(identifier) {}
// The identifier is a String, not a child node, so it is released and has no part in child
// replacement.
Variable::~Variable() { ReleaseString(GetModule(), _pIdentifier); }

// In a.b the object a is an expression that can be replaced, while b is only a name. Replacing the
// object keeps the field.
FieldSelection::FieldSelection(Module* module, Expression* object, String* field)
    : Expression(module), _pExpression(object), _pField(field) {}
FieldSelection::~FieldSelection() {
  DeleteChild(GetModule(), _pExpression);
  ReleaseString(GetModule(), _pField);
}
bool FieldSelection::SetExpression(Expression* object) { return ReplaceChild(GetModule(), _pExpression, object); }

// The method is a complete FunctionCall node, so its name and arguments belong to that child, and
// replacing the object leaves them alone.
FunctionSelection::FunctionSelection(Module* module, Expression* object, FunctionCall* method)
    : Expression(module), _pExpression(object), _pFunction(method) {}
FunctionSelection::~FunctionSelection() {
  DeleteChild(GetModule(), _pExpression);
  DeleteChild(GetModule(), _pFunction);
}
bool FunctionSelection::SetExpression(Expression* object) { return ReplaceChild(GetModule(), _pExpression, object); }
bool FunctionSelection::SetFunction(FunctionCall* method) { return ReplaceChild(GetModule(), _pFunction, method); }

// Nested indexing is built by nesting nodes: a[i][j] is a Subscript whose array is the Subscript
// for a[i].
Subscript::Subscript(Module* module, Expression* array, Expression* index)
    : Expression(module), _pArray(array), _pIndex(index) {}
Subscript::~Subscript() {
  DeleteChild(GetModule(), _pArray);
  DeleteChild(GetModule(), _pIndex);
}
bool Subscript::SetArray(Expression* array) { return ReplaceChild(GetModule(), _pArray, array); }
bool Subscript::SetIndex(Expression* index) { return ReplaceChild(GetModule(), _pIndex, index); }

// A call is made either by name or by type, and the constructor leaves the other pointer null.
// Code handling calls must test which one is set before using it.
FunctionCall::FunctionCall(Module* module, String* name)
    : Expression(module), _pName(name), _pType(nullptr), _eOptimization(kOptimization_Keep) {}
FunctionCall::FunctionCall(Module* module, Type* type)
    : Expression(module), _pName(nullptr), _pType(type), _eOptimization(kOptimization_Keep) {}
// One of the name and the type is null for a newly built call, so the release helpers have to
// accept null here. The arguments are deleted last to first.
FunctionCall::~FunctionCall() {
  ReleaseString(GetModule(), _pName);
  DeleteChild(GetModule(), _pType);
  DeleteLastToFirst(GetModule(), _vParameters);
}
// Arguments are appended, so the order of the calls is the order of the arguments: adding x and
// then y to f gives f(x, y). An added argument belongs to the call.
void FunctionCall::AddParameter(Expression* pExpression) {
  ORVEX_ASSERT_AT(pExpression != nullptr, "pExpression != NULL", __FILE__, __LINE__, nullptr);
  // A null argument would break every later walk over the arguments.
  if (pExpression != nullptr) _vParameters.push_back(pExpression);
}

// A condition holds either an expression or a declaration, as in a loop that declares its variable
// in the condition. Each constructor nulls the other pointer, which tells readers the form.
Condition::Condition(Module* module, Expression* expression)
    : Expression(module), _pExpression(expression), _pDeclaration(nullptr) {}
Condition::Condition(Module* module, Declaration* declaration)
    : Expression(module), _pExpression(nullptr), _pDeclaration(declaration) {}
// Deletes both slots without asking which form this is; the unused one is null.
Condition::~Condition() {
  DeleteChild(GetModule(), _pExpression);
  DeleteChild(GetModule(), _pDeclaration);
}
bool Condition::SetExpression(Expression* expression) { return ReplaceChild(GetModule(), _pExpression, expression); }

}  // namespace Effects
}  // namespace Orvex
