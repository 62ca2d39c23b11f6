/*
 * Gives the statement kinds their deep copy, structural comparison and visitor dispatch, and gives
 * declaration statements an order. Each Clone creates its node through the target module, recurses
 * into the children with the same target, and finishes by taking over the source range. Each
 * Equals first checks that both nodes are of the same kind and then compares their parts; ranges
 * are not compared, so equal code from different places counts as equal.
 */
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/KeyNames.h>
#include <Orvex/Effects/Statements.h>

#include "Operations/DeclarationOrder.h"
#include "Operations/OperationHelpers.h"

namespace Orvex {
namespace Effects {

ORVEX_ACCEPT_WITH_LINK(EmptyStatement, Statement)
ORVEX_ACCEPT_WITH_LINK(DeclarationStatement, Statement)
ORVEX_ACCEPT_WITH_LINK(ExpressionStatement, Statement)
ORVEX_ACCEPT_WITH_LINK(CompoundStatement, Statement)
ORVEX_ACCEPT_WITH_LINK(SelectionStatement, Statement)
ORVEX_ACCEPT_WITH_LINK(WhileStatement, Statement)
ORVEX_ACCEPT_WITH_LINK(DoWhileStatement, Statement)
ORVEX_ACCEPT_WITH_LINK(ForStatement, Statement)
ORVEX_ACCEPT_WITH_LINK(JumpStatement, Statement)

EmptyStatement* EmptyStatement::Clone(Module* target) const {
  return WithRangeOf(target->CreateEmptyStatement(), this);
}
// There are no children to compare, so being of the same kind is enough.
bool EmptyStatement::Equals(const Statement* other) const { return SameKind(this, other) != nullptr; }

DeclarationStatement* DeclarationStatement::Clone(Module* target) const {
  return WithRangeOf(target->CreateDeclarationStatement(CloneOrNull(_pDeclaration, target)), this);
}
bool DeclarationStatement::Equals(const Statement* other) const {
  const DeclarationStatement* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pDeclaration, o->_pDeclaration);
}
// The flag in the middle records a missing declaration, which is needed because the key then holds
// a default VariableKey that says nothing by itself. OrderKeyOf for the declaration runs only when
// there is one.
StatementKey OrderKeyOf(const DeclarationStatement& node, const NameOrder& names) {
  const VariableDeclaration* declaration = node.GetDeclaration();
  return {node.GetClass(), declaration == nullptr, declaration != nullptr ? OrderKeyOf(*declaration, names) : VariableKey()};
}
// Both keys are rebuilt on every comparison, each with its own default NameOrder, so sorting many
// statements this way repeats that work.
bool DeclarationStatement::operator<(const DeclarationStatement& other) const {
  return OrderKeyOf(*this, NameOrder()) < OrderKeyOf(other, NameOrder());
}

ExpressionStatement* ExpressionStatement::Clone(Module* target) const {
  return WithRangeOf(target->CreateExpressionStatement(CloneOrNull(_pExpression, target)), this);
}
bool ExpressionStatement::Equals(const Statement* other) const {
  const ExpressionStatement* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pExpression, o->_pExpression);
}

// The copies are added in source order. Unlike the optional children of other statements, the
// entries are cloned without a null check, so the list must hold no null.
CompoundStatement* CompoundStatement::Clone(Module* target) const {
  CompoundStatement* clone = target->CreateCompoundStatement();
  for (const Statement* statement : _vStatements) clone->AddStatement(statement->Clone(target));
  return WithRangeOf(clone, this);
}
// Order and count both matter: { a; b; } differs from { b; a; } and from { a; }.
bool CompoundStatement::Equals(const Statement* other) const {
  const CompoundStatement* o = SameKind(this, other);
  return o != nullptr && PairwiseEqual(_vStatements, o->_vStatements);
}

// The node is created empty and filled through its setters; a missing else is passed on as null,
// so the copy lacks it too.
SelectionStatement* SelectionStatement::Clone(Module* target) const {
  SelectionStatement* clone = target->CreateSelectionStatement();
  clone->SetCondition(CloneOrNull(_pCondition, target));
  clone->SetThen(CloneOrNull(_pThen, target));
  clone->SetElse(CloneOrNull(_pElse, target));
  return WithRangeOf(clone, this);
}
bool SelectionStatement::Equals(const Statement* other) const {
  const SelectionStatement* o = SameKind(this, other);
  // The else branches go first, so an if with an else and one without are told apart before the
  // condition or the then branch is walked.
  return o != nullptr && BothAbsentOrEqual(_pElse, o->_pElse) && BothAbsentOrEqual(_pCondition, o->_pCondition) &&
         BothAbsentOrEqual(_pThen, o->_pThen);
}

// The create call takes the condition before the body, the reverse of the do-while one below. C++
// leaves open which argument is cloned first, so neither clone may depend on the other.
WhileStatement* WhileStatement::Clone(Module* target) const {
  return WithRangeOf(
      target->CreateWhileStatement(CloneOrNull(_pCondition, target), CloneOrNull(GetStatement(), target)), this);
}
bool WhileStatement::Equals(const Statement* other) const {
  const WhileStatement* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pCondition, o->_pCondition) &&
         BothAbsentOrEqual(GetStatement(), o->GetStatement());
}

DoWhileStatement* DoWhileStatement::Clone(Module* target) const {
  return WithRangeOf(
      target->CreateDoWhileStatement(CloneOrNull(GetStatement(), target), CloneOrNull(_pExpression, target)), this);
}
bool DoWhileStatement::Equals(const Statement* other) const {
  const DoWhileStatement* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(GetStatement(), o->GetStatement()) &&
         BothAbsentOrEqual(_pExpression, o->_pExpression);
}

// Only the iteration goes into the create call; the other three parts follow through setters. Each
// may be null, so for (;;) keeps its gaps in the copy.
ForStatement* ForStatement::Clone(Module* target) const {
  ForStatement* clone = target->CreateForStatement(CloneOrNull(_pIteration, target));
  clone->SetInitialization(CloneOrNull(_pInitialization, target));
  clone->SetCondition(CloneOrNull(_pCondition, target));
  clone->SetStatement(CloneOrNull(GetStatement(), target));
  return WithRangeOf(clone, this);
}
// A part missing on one side only makes the loops unequal, so for (;;) does not equal for (;
// true;).
bool ForStatement::Equals(const Statement* other) const {
  const ForStatement* o = SameKind(this, other);
  return o != nullptr && BothAbsentOrEqual(_pInitialization, o->_pInitialization) &&
         BothAbsentOrEqual(_pCondition, o->_pCondition) && BothAbsentOrEqual(_pIteration, o->_pIteration) &&
         BothAbsentOrEqual(GetStatement(), o->GetStatement());
}

JumpStatement* JumpStatement::Clone(Module* target) const {
  return WithRangeOf(target->CreateJumpStatement(_eType, CloneOrNull(_pExpression, target)), this);
}
// Two jumps without an expression are told apart by _eType alone, so it has to be compared along
// with the expression.
bool JumpStatement::Equals(const Statement* other) const {
  const JumpStatement* o = SameKind(this, other);
  return o != nullptr && _eType == o->_eType && BothAbsentOrEqual(_pExpression, o->_pExpression);
}

}  // namespace Effects
}  // namespace Orvex
