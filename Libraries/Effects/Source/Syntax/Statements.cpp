/*
 * Builds, changes and destroys the statement nodes of the syntax tree. The Statement base
 * registers each node with its Module on construction and has it forgotten on destruction.
 * Destructors run from derived to base, so children are deleted while their parent is still
 * registered. Setters replace a child through ReplaceChild, which deletes the old one if the
 * Module permits it.
 */
#include <Orvex/Effects/Statements.h>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>

#include "Syntax/NodeOwnership.h"

namespace Orvex {
namespace Effects {

Statement::Statement(Module* module) : _pModule(module) { NodeRegistry::Adopt(module, this); }
Statement::~Statement() { NodeRegistry::Forget(_pModule, this); }

DeclarationStatement::DeclarationStatement(Module* module, VariableDeclaration* declaration)
    : Statement(module), _pDeclaration(declaration) {}
DeclarationStatement::~DeclarationStatement() { DeleteChild(GetModule(), _pDeclaration); }

ExpressionStatement::ExpressionStatement(Module* module, Expression* expression)
    : Statement(module), _pExpression(expression) {}
ExpressionStatement::~ExpressionStatement() { DeleteChild(GetModule(), _pExpression); }
// The expression held so far is deleted here, so the new one must not contain it as a subtree.
// Null deletes the old expression and leaves the slot empty.
bool ExpressionStatement::SetExpression(Expression* expression) {
  return ReplaceChild(GetModule(), _pExpression, expression);
}

CompoundStatement::CompoundStatement(Module* module, Statement* statement) : Statement(module) {
  _vStatements.push_back(statement);
}
CompoundStatement::~CompoundStatement() { DeleteLastToFirst(GetModule(), _vStatements); }
void CompoundStatement::AddStatement(Statement* statement) {
  // The first statement sets the range and later ones widen it. The test has to come before
  // push_back, after which the list is never empty.
  if (_vStatements.empty())
    SetRange(statement);
  else
    ExpandRange(statement);
  _vStatements.push_back(statement);
}

// Null children are skipped by DeleteChild, so a missing else branch needs no test here.
SelectionStatement::~SelectionStatement() {
  DeleteChild(GetModule(), _pCondition);
  DeleteChild(GetModule(), _pThen);
  DeleteChild(GetModule(), _pElse);
}
bool SelectionStatement::SetCondition(Expression* condition) {
  return ReplaceChild(GetModule(), _pCondition, condition);
}
bool SelectionStatement::SetThen(Statement* then) { return ReplaceChild(GetModule(), _pThen, then); }
bool SelectionStatement::SetElse(Statement* otherwise) { return ReplaceChild(GetModule(), _pElse, otherwise); }

// Only the body is deleted here. Conditions and the other header parts are deleted by the
// destructors of the loop kinds below.
IterationStatement::~IterationStatement() { DeleteChild(GetModule(), _pStatement); }
bool IterationStatement::SetStatement(Statement* body) { return ReplaceChild(GetModule(), _pStatement, body); }

WhileStatement::~WhileStatement() { DeleteChild(GetModule(), _pCondition); }
bool WhileStatement::SetCondition(Condition* condition) { return ReplaceChild(GetModule(), _pCondition, condition); }

DoWhileStatement::~DoWhileStatement() { DeleteChild(GetModule(), _pExpression); }
// Takes a plain Expression, where WhileStatement and ForStatement require a Condition node.
bool DoWhileStatement::SetExpression(Expression* condition) {
  return ReplaceChild(GetModule(), _pExpression, condition);
}

ForStatement::~ForStatement() {
  DeleteChild(GetModule(), _pInitialization);
  DeleteChild(GetModule(), _pCondition);
  DeleteChild(GetModule(), _pIteration);
}
bool ForStatement::SetInitialization(Statement* initialization) {
  return ReplaceChild(GetModule(), _pInitialization, initialization);
}
bool ForStatement::SetCondition(Condition* condition) { return ReplaceChild(GetModule(), _pCondition, condition); }
bool ForStatement::SetIteration(Expression* iteration) { return ReplaceChild(GetModule(), _pIteration, iteration); }

JumpStatement::~JumpStatement() { DeleteChild(GetModule(), _pExpression); }
bool JumpStatement::SetExpression(Expression* expression) {
  return ReplaceChild(GetModule(), _pExpression, expression);
}

}  // namespace Effects
}  // namespace Orvex
