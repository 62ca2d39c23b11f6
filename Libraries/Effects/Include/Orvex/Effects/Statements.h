/*
 * Models the statements of a shader function as a tree, from single expressions and declarations
 * up to blocks, branches, loops and jumps. A statement belongs to one module and owns its
 * children, so deleting the root of a subtree deletes what hangs below it. Code that walks the
 * tree either tests GetClass against a kind's ClassStatic or passes a Visitor to AcceptVisitor,
 * which picks the overload for the concrete kind. Some nodes are complete after construction,
 * while selections and for loops get their remaining parts through setters, so their getters can
 * answer null until then.
 */
#pragma once
// Statement nodes. Every node pointer a node holds is owned by it; replacing
// setters delete the child they replace.

#include <vector>

#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/Syntax.h>

namespace Orvex {
namespace Effects {

class Condition;
class Expression;
class VariableDeclaration;
class Visitor;

class Statement : public Syntax {
 public:
  // The destructors of nodes with children are only declared here, because Expression, Condition
  // and VariableDeclaration are incomplete types in this header and deleting one needs its full
  // definition.
  ~Statement() override;
  // Concrete kinds override this, so the base value is no family test: a WhileStatement answers
  // its own kind, not this one.
  Class GetClass() const override { return kClass_Statement; }

  // A deep copy owned by target, linked nowhere.
  virtual Statement* Clone(Module* target) const = 0;
  // Structural equality; other must not be null.
  virtual bool Equals(const Statement* other) const = 0;
  // Calls the visitor's overload of the node's own kind with the link.
  virtual bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const = 0;
  // The overload for a walk that may change the tree: node and link are both non-const here, both
  // const above.
  virtual bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) = 0;
  virtual Module* GetModule() { return _pModule; }

 protected:
  // Protected, since a plain Statement is never built by itself; concrete kinds pass their module
  // through.
  explicit Statement(Module* module);

 private:
  // There is no setter, so a node stays with its module. To bring a statement into another module,
  // Clone it with that module as target.
  Module* _pModule;
};

class EmptyStatement : public Statement {
 public:
  // Gives the kind without an object, for comparison with GetClass before a cast to the concrete
  // type.
  static Class ClassStatic() { return kClass_EmptyStatement; }
  Class GetClass() const override { return ClassStatic(); }
  // The return type is narrowed to the concrete class, as in the other kinds, so a caller that
  // knows the type needs no cast.
  EmptyStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;

  explicit EmptyStatement(Module* module) : Statement(module) {}
};

class DeclarationStatement : public Statement {
 public:
  static Class ClassStatic() { return kClass_DeclarationStatement; }
  Class GetClass() const override { return ClassStatic(); }
  DeclarationStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;
  // By kind, then by the declarations' order.
  virtual bool operator<(const DeclarationStatement& other) const;

  // The declaration is fixed from here on, as no setter exists; to exchange it, replace the whole
  // statement.
  DeclarationStatement(Module* module, VariableDeclaration* declaration);
  ~DeclarationStatement() override;

  VariableDeclaration* GetDeclaration() { return _pDeclaration; }
  const VariableDeclaration* GetDeclaration() const { return _pDeclaration; }

 private:
  VariableDeclaration* _pDeclaration;
};

class ExpressionStatement : public Statement {
 public:
  static Class ClassStatic() { return kClass_ExpressionStatement; }
  Class GetClass() const override { return ClassStatic(); }
  ExpressionStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;

  ExpressionStatement(Module* module, Expression* expression);
  ~ExpressionStatement() override;

  Expression* GetExpression() { return _pExpression; }
  const Expression* GetExpression() const { return _pExpression; }
  // The former expression is deleted, so pointers from GetExpression become invalid. If the new
  // expression is to contain the old one, clone the old one first.
  bool SetExpression(Expression* expression);

 private:
  Expression* _pExpression;
};

class CompoundStatement : public Statement {
 public:
  static Class ClassStatic() { return kClass_CompoundStatement; }
  Class GetClass() const override { return ClassStatic(); }
  CompoundStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;

  explicit CompoundStatement(Module* module) : Statement(module) {}
  // A list holding that one statement; the range is not touched.
  CompoundStatement(Module* module, Statement* statement);
  ~CompoundStatement() override;

  // Direct access to the owning list. An edit here bypasses AddStatement: the range stays as it
  // was, an erased pointer is not deleted and passes to the caller, and an inserted one becomes
  // the compound's.
  std::vector<Statement*>& GetStatements() { return _vStatements; }
  const std::vector<Statement*>& GetStatements() const { return _vStatements; }
  // Counts direct children only; a nested compound is one. The cast gives int loops a signed
  // bound.
  int GetCountStatements() const { return static_cast<int>(_vStatements.size()); }
  // Appends and takes the statement; the first one gives the compound its
  // range, each later one moves the end of the range to its own end.
  void AddStatement(Statement* statement);

 private:
  // Kept in execution order, which AddStatement's range also relies on: adding statements that
  // span 3 to 5 and then 6 to 9 gives the compound 3 to 9, while the reverse order would leave it
  // starting at 6 and ending at 5.
  std::vector<Statement*> _vStatements;
};

class SelectionStatement : public Statement {
 public:
  static Class ClassStatic() { return kClass_SelectionStatement; }
  Class GetClass() const override { return ClassStatic(); }
  SelectionStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;

  // Starts with no parts; condition and branches follow through the setters.
  explicit SelectionStatement(Module* module)
      : Statement(module), _pCondition(nullptr), _pThen(nullptr), _pElse(nullptr) {}
  ~SelectionStatement() override;

  Expression* GetCondition() { return _pCondition; }
  const Expression* GetCondition() const { return _pCondition; }
  bool SetCondition(Expression* condition);
  Statement* GetThen() { return _pThen; }
  const Statement* GetThen() const { return _pThen; }
  bool SetThen(Statement* then);
  // Optional.
  Statement* GetElse() { return _pElse; }
  const Statement* GetElse() const { return _pElse; }
  bool SetElse(Statement* otherwise);

 private:
  Expression* _pCondition;
  Statement* _pThen;
  // Null when there is no else. An else belongs to the nearest if: for "if (a) if (b) x; else y;"
  // the inner selection holds y, and the outer one holds the inner as its then branch and null
  // here.
  Statement* _pElse;
};

// Common base of the three loops that holds only the body. The controlling part stays in the
// derived classes because its type differs between them.
class IterationStatement : public Statement {
 public:
  ~IterationStatement() override;
  Class GetClass() const override { return kClass_IterationStatement; }

  Statement* GetStatement() { return _pStatement; }
  const Statement* GetStatement() const { return _pStatement; }
  bool SetStatement(Statement* body);

 protected:
  // Without a body, for loops that receive it later through SetStatement.
  explicit IterationStatement(Module* module) : Statement(module), _pStatement(nullptr) {}
  IterationStatement(Module* module, Statement* body) : Statement(module), _pStatement(body) {}

 private:
  Statement* _pStatement;
};

class WhileStatement : public IterationStatement {
 public:
  static Class ClassStatic() { return kClass_WhileStatement; }
  Class GetClass() const override { return ClassStatic(); }
  WhileStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;

  WhileStatement(Module* module, Condition* condition, Statement* body)
      : IterationStatement(module, body), _pCondition(condition) {}
  ~WhileStatement() override;

  Condition* GetCondition() { return _pCondition; }
  const Condition* GetCondition() const { return _pCondition; }
  bool SetCondition(Condition* condition);

 private:
  // A Condition node and not a plain Expression: GLSL lets the condition of while and for declare
  // a variable, which it does not allow in do-while.
  Condition* _pCondition;
};

class DoWhileStatement : public IterationStatement {
 public:
  static Class ClassStatic() { return kClass_DoWhileStatement; }
  Class GetClass() const override { return ClassStatic(); }
  DoWhileStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;

  // Arguments follow the source order, body first, the reverse of WhileStatement.
  DoWhileStatement(Module* module, Statement* body, Expression* condition)
      : IterationStatement(module, body), _pExpression(condition) {}
  ~DoWhileStatement() override;

  // The loop's condition under another name, so code that treats all loops alike needs a case of
  // its own here.
  Expression* GetExpression() { return _pExpression; }
  const Expression* GetExpression() const { return _pExpression; }
  bool SetExpression(Expression* condition);

 private:
  Expression* _pExpression;
};

// Initialization, condition, iteration and body are each optional.
class ForStatement : public IterationStatement {
 public:
  static Class ClassStatic() { return kClass_ForStatement; }
  Class GetClass() const override { return ClassStatic(); }
  ForStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;

  // Takes only the iteration expression, which may be null; initialization, condition and body are
  // set afterwards. In "for (int i = 0; i < 3; ++i)" that argument is "++i".
  ForStatement(Module* module, Expression* iteration)
      : IterationStatement(module), _pInitialization(nullptr), _pCondition(nullptr), _pIteration(iteration) {}
  ~ForStatement() override;

  Statement* GetInitialization() { return _pInitialization; }
  const Statement* GetInitialization() const { return _pInitialization; }
  // A Statement, so that it can hold a declaration such as "int i = 0;" as well as an expression.
  bool SetInitialization(Statement* initialization);
  Condition* GetCondition() { return _pCondition; }
  const Condition* GetCondition() const { return _pCondition; }
  bool SetCondition(Condition* condition);
  Expression* GetIteration() { return _pIteration; }
  const Expression* GetIteration() const { return _pIteration; }
  bool SetIteration(Expression* iteration);

 private:
  Statement* _pInitialization;
  // Null stands for an omitted condition, which in GLSL means the loop runs until a jump leaves
  // it.
  Condition* _pCondition;
  // Runs after each pass, also after one ended by continue, so moving it to the end of the body
  // would change loops that use continue.
  Expression* _pIteration;
};

class JumpStatement : public Statement {
 public:
  static Class ClassStatic() { return kClass_JumpStatement; }
  Class GetClass() const override { return ClassStatic(); }
  JumpStatement* Clone(Module* target) const override;
  bool Equals(const Statement* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Statement>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Statement>* parent) override;

  // expression: the returned value, optional.
  JumpStatement(Module* module, JumpType type, Expression* expression)
      : Statement(module), _eType(type), _pExpression(expression) {}
  ~JumpStatement() override;

  JumpType GetType() const { return _eType; }
  Expression* GetExpression() { return _pExpression; }
  const Expression* GetExpression() const { return _pExpression; }
  bool SetExpression(Expression* expression);

 private:
  // Set once at construction; turning one kind of jump into another takes a new node.
  JumpType _eType;
  // Null for a jump without a value, such as break or a bare return, so check it before use.
  Expression* _pExpression;
};

}  // namespace Effects
}  // namespace Orvex
