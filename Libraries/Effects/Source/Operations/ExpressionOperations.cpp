/*
 * Copies and compares expression nodes. Clone works from the leaves up: operands are cloned into
 * the target Module first, then its factory builds the parent around them, so the copy shares no
 * node with the source. Most clones also take over the source range; function calls and conditions
 * that hold an expression do not. Equals tests the kind and then recurses into the parts,
 * comparing the written structure and not the meaning.
 */
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Types.h>

#include "Operations/OperationHelpers.h"

namespace Orvex {
namespace Effects {

ORVEX_ACCEPT_WITH_LINK(Assignment, Expression)
ORVEX_ACCEPT_WITH_LINK(BoolConstant, Expression)
ORVEX_ACCEPT_WITH_LINK(IntConstant, Expression)
ORVEX_ACCEPT_WITH_LINK(FloatConstant, Expression)
ORVEX_ACCEPT_WITH_LINK(UnaryOperator, Expression)
ORVEX_ACCEPT_WITH_LINK(PostOperator, Expression)
ORVEX_ACCEPT_WITH_LINK(BinaryOperator, Expression)
ORVEX_ACCEPT_WITH_LINK(Conditional, Expression)
ORVEX_ACCEPT_WITH_LINK(Variable, Expression)
ORVEX_ACCEPT_WITH_LINK(FieldSelection, Expression)
ORVEX_ACCEPT_WITH_LINK(FunctionSelection, Expression)
ORVEX_ACCEPT_WITH_LINK(Subscript, Expression)
ORVEX_ACCEPT_WITH_LINK(FunctionCall, Expression)
ORVEX_ACCEPT_WITH_LINK(Condition, Expression)

Assignment* Assignment::Clone(Module* target) const {
  return WithRangeOf(
      target->CreateAssignment(_eOperator, CloneOrNull(_pLeft, target), CloneOrNull(_pRight, target)), this);
}
// The operator counts, so a = b and a += b differ even with equal sides.
bool Assignment::Equals(const Expression* other) const {
  const Assignment* o = SameKind(this, other);
  return o != nullptr && _eOperator == o->_eOperator && BothAbsentOrEqual(_pLeft, o->_pLeft) &&
         BothAbsentOrEqual(_pRight, o->_pRight);
}

BoolConstant* BoolConstant::Clone(Module* target) const {
  return WithRangeOf(target->CreateBoolConstant(_bValue), this);
}
bool BoolConstant::Equals(const Expression* other) const {
  const BoolConstant* o = SameKind(this, other);
  return o != nullptr && _bValue == o->_bValue;
}

IntConstant* IntConstant::Clone(Module* target) const {
  return WithRangeOf(target->CreateIntConstant(_iValue), this);
}
bool IntConstant::Equals(const Expression* other) const {
  const IntConstant* o = SameKind(this, other);
  return o != nullptr && _iValue == o->_iValue;
}

// Passes text and value together, so a constant written as 1.00 keeps that spelling and the value
// is not read from the text again. This overload also copes with a constant that has no text.
FloatConstant* FloatConstant::Clone(Module* target) const {
  return WithRangeOf(target->CreateFloatConstant(CloneOrNull(_pString, target), _dValue), this);
}
bool FloatConstant::Equals(const Expression* other) const {
  // The value decides; "1.0" and "1.00" are equal.
  const FloatConstant* o = SameKind(this, other);
  // This is the plain comparison of doubles: 0.0 equals -0.0, and a NaN constant does not equal
  // even itself.
  return o != nullptr && _dValue == o->_dValue;
}

UnaryOperator* UnaryOperator::Clone(Module* target) const {
  return WithRangeOf(target->CreateUnaryOperator(_eOperator, CloneOrNull(_pExpression, target)), this);
}
bool UnaryOperator::Equals(const Expression* other) const {
  // The kind check keeps prefix and postfix forms apart.
  const UnaryOperator* o = SameKind(this, other);
  return o != nullptr && _eOperator == o->_eOperator && BothAbsentOrEqual(_pExpression, o->_pExpression);
}

// Needs its own Clone: the one of UnaryOperator would call CreateUnaryOperator and turn x++ into a
// prefix form.
PostOperator* PostOperator::Clone(Module* target) const {
  return WithRangeOf(target->CreatePostOperator(GetOperator(), CloneOrNull(GetExpression(), target)), this);
}

BinaryOperator* BinaryOperator::Clone(Module* target) const {
  return WithRangeOf(
      target->CreateBinaryOperator(_eOperator, CloneOrNull(_pLeft, target), CloneOrNull(_pRight, target)), this);
}
// Sides are compared in place, so a + b and b + a differ, and so do (a + b) + c and a + (b + c).
bool BinaryOperator::Equals(const Expression* other) const {
  const BinaryOperator* o = SameKind(this, other);
  return o != nullptr && _eOperator == o->_eOperator && BothAbsentOrEqual(_pLeft, o->_pLeft) &&
         BothAbsentOrEqual(_pRight, o->_pRight);
}

Conditional* Conditional::Clone(Module* target) const {
  return WithRangeOf(target->CreateConditional(CloneOrNull(_pCondition, target), CloneOrNull(_pTrue, target),
                                               CloneOrNull(_pFalse, target)),
                     this);
}
// The condition and both branches must match in their own positions; c ? a : b is not equal to !c
// ? b : a.
bool Conditional::Equals(const Expression* other) const {
  const Conditional* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pCondition, o->_pCondition) && BothAbsentOrEqual(_pTrue, o->_pTrue) &&
         BothAbsentOrEqual(_pFalse, o->_pFalse);
}

Variable* Variable::Clone(Module* target) const {
  return WithRangeOf(target->CreateVariable(CloneOrNull(_pIdentifier, target)), this);
}
// Only the identifier is compared, not the declaration behind it: variables called x in two
// different functions are equal here. A caller that cares about scope has to check it separately.
bool Variable::Equals(const Expression* other) const {
  const Variable* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pIdentifier, o->_pIdentifier);
}

FieldSelection* FieldSelection::Clone(Module* target) const {
  return WithRangeOf(
      target->CreateFieldSelection(CloneOrNull(_pExpression, target), CloneOrNull(_pField, target)), this);
}
bool FieldSelection::Equals(const Expression* other) const {
  const FieldSelection* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pExpression, o->_pExpression) && BothAbsentOrEqual(_pField, o->_pField);
}

// The selection keeps its range, but the call inside it is copied by FunctionCall::Clone and so
// comes out without one.
FunctionSelection* FunctionSelection::Clone(Module* target) const {
  return WithRangeOf(
      target->CreateFunctionSelection(CloneOrNull(_pExpression, target), CloneOrNull(_pFunction, target)), this);
}
bool FunctionSelection::Equals(const Expression* other) const {
  const FunctionSelection* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pExpression, o->_pExpression) &&
         BothAbsentOrEqual(_pFunction, o->_pFunction);
}

Subscript* Subscript::Clone(Module* target) const {
  return WithRangeOf(target->CreateSubscript(CloneOrNull(_pArray, target), CloneOrNull(_pIndex, target)), this);
}
// Indices are compared as written: a[1] equals another a[1], but not a[i], whatever value i has.
bool Subscript::Equals(const Expression* other) const {
  const Subscript* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pArray, o->_pArray) && BothAbsentOrEqual(_pIndex, o->_pIndex);
}

FunctionCall* FunctionCall::Clone(Module* target) const {
  // A fresh call: no range, the mark back to keep.
  FunctionCall* clone = _pName != nullptr ? target->CreateFunctionCall(_pName->Clone(target))
                                          : target->CreateFunctionCall(CloneOrNull(_pType, target));
  // Arguments are appended in order, because Equals pairs them by position. They are cloned
  // without a null test, so the list must not hold a null entry.
  for (const Expression* argument : _vParameters) clone->AddParameter(argument->Clone(target));
  return clone;
}
bool FunctionCall::Equals(const Expression* other) const {
  const FunctionCall* o = SameKind(this, other);
  // A call by name and a call by type part here, since one has a name and the other has none; f(x)
  // never equals float4(x).
  if (o == nullptr || !BothAbsentOrEqual(_pName, o->_pName)) return false;
  if (_pType != nullptr && !BothAbsentOrEqual(_pType, o->_pType)) return false;
  // Pairs the arguments by position, so f(a, b) and f(b, a) are different calls.
  return PairwiseEqual(_vParameters, o->_vParameters);
}
// Matches by name alone: neither the number nor the types of the arguments are looked at, so f(1)
// matches a prototype f(float, float). A caller choosing among overloads must check the arguments
// itself. A call by type has no name and matches no prototype.
bool FunctionCall::Equals(const FunctionPrototype* prototype) const {
  if (prototype == nullptr || prototype->GetName() == nullptr || _pName == nullptr) return false;
  return _pName->Equals(prototype->GetName());
}

Condition* Condition::Clone(Module* target) const {
  // A condition of an expression starts without a range; one of a
  // declaration keeps the source's range.
  if (_pExpression != nullptr) return target->CreateCondition(_pExpression->Clone(target));
  // The static type of the cloned declaration selects the CreateCondition overload, even when the
  // pointer is null.
  return WithRangeOf(target->CreateCondition(CloneOrNull(_pDeclaration, target)), this);
}
bool Condition::Equals(const Expression* other) const {
  const Condition* o = SameKind(this, other);
  if (o == nullptr) return false;
  // Two expressions settle the result here. A mixed pair, one holding an expression and the other
  // a declaration, falls through to the next line and fails there, because one side lacks a
  // declaration.
  if (_pExpression != nullptr && o->_pExpression != nullptr) return _pExpression->Equals(o->_pExpression);
  // Two conditions that hold neither part are unequal, in contrast to BothAbsentOrEqual, which
  // accepts two missing parts.
  return _pDeclaration != nullptr && o->_pDeclaration != nullptr && _pDeclaration->Equals(o->_pDeclaration);
}

}  // namespace Effects
}  // namespace Orvex
