/*
 * Declares the double dispatch behind the passes over the syntax tree: a node's AcceptVisitor
 * picks the overload by the node's type, and the virtual call picks the visitor's own version.
 * Default versions go on to the children, so a pass that overrides a few kinds still reaches nodes
 * nested in all the others. An override that wants its children visited calls Visitor::Visit
 * itself, before its own work for post-order, as the delegate visitors do, or after it for
 * pre-order. The bool answer is the one thing handed back up, so a pass keeps its findings in the
 * derived visitor's fields.
 */
#pragma once
// A pass over a syntax tree. Each node's AcceptVisitor calls the overload of
// its own kind; every Visit answers true to go on and false to stop the whole
// pass. Const visits only read; mutable visits of expressions and statements
// receive the link to their parent's slot, through which they may hand over
// a replacement.
//
// The overloads here are the default traversals: each visits the node's
// children in a fixed order (see Visitor.cpp), stops at the first child whose
// visit answers false and answers false then; leaves answer true. A derived
// visitor overrides the kinds it cares about.

#include <Orvex/Effects/ParentSyntax.h>

namespace Orvex {
namespace Effects {

// The signatures use these types by pointer alone, so names are enough here and the node headers
// stay out of every pass that includes this one. A source that looks inside a node has to include
// that node's header itself. A new kind of node needs its name here, a const and a mutable
// overload below, and a definition of both, since the overloads are not pure and the vtable refers
// to them.
class Assignment;
class BinaryOperator;
class BoolConstant;
class ClassDefinition;
class CompoundStatement;
class Condition;
class Conditional;
class DeclarationStatement;
class DoWhileStatement;
class EmptyStatement;
class ExpressionStatement;
class FieldSelection;
class FloatConstant;
class ForStatement;
class FunctionCall;
class FunctionDefinition;
class FunctionParameter;
class FunctionPrototype;
class FunctionSelection;
class IntConstant;
class InterfaceDefinition;
class JumpStatement;
class Module;
class PostOperator;
class SelectionStatement;
class StructDefinition;
class Subscript;
class Type;
class UnaryOperator;
class UserType;
class Variable;
class VariableDeclaration;
class WhileStatement;

// A derived class that declares any Visit hides all the inherited ones, so it repeats them with
// "using Visitor::Visit". Without that, a direct call with a Module* could bind to a const Module*
// override by pointer conversion, or fail to compile. The const and mutable forms are separate
// virtuals: overriding one leaves the other at its default traversal.
class Visitor {
 public:
  Visitor() = default;
  Visitor(const Visitor&) = default;
  Visitor& operator=(const Visitor&) = default;
  virtual ~Visitor() = default;

  // The kinds from here to Type take no parent link, so a visit can change such a node in place
  // but is given no slot through which to replace it.
  virtual bool Visit(const Module* node);
  virtual bool Visit(Module* node);
  virtual bool Visit(const InterfaceDefinition* node);
  virtual bool Visit(InterfaceDefinition* node);
  virtual bool Visit(const ClassDefinition* node);
  virtual bool Visit(ClassDefinition* node);
  virtual bool Visit(const StructDefinition* node);
  virtual bool Visit(StructDefinition* node);
  virtual bool Visit(const FunctionParameter* node);
  virtual bool Visit(FunctionParameter* node);
  virtual bool Visit(const FunctionDefinition* node);
  virtual bool Visit(FunctionDefinition* node);
  virtual bool Visit(const FunctionPrototype* node);
  virtual bool Visit(FunctionPrototype* node);
  virtual bool Visit(const VariableDeclaration* node);
  virtual bool Visit(VariableDeclaration* node);
  virtual bool Visit(const UserType* node);
  virtual bool Visit(UserType* node);
  virtual bool Visit(const Type* node);
  virtual bool Visit(Type* node);
  // From here on the link type tells the family: statements come with a link to a Statement slot,
  // the kinds from Condition on with one to an Expression slot. An override must repeat both the
  // constness and the link type; the keyword override turns a mismatch into a compile error
  // instead of a new overload that dispatch never reaches.
  virtual bool Visit(const JumpStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(JumpStatement* node, TIParentSyntax<Statement>* parent);
  virtual bool Visit(const ForStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(ForStatement* node, TIParentSyntax<Statement>* parent);
  virtual bool Visit(const DoWhileStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(DoWhileStatement* node, TIParentSyntax<Statement>* parent);
  virtual bool Visit(const WhileStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(WhileStatement* node, TIParentSyntax<Statement>* parent);
  virtual bool Visit(const SelectionStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(SelectionStatement* node, TIParentSyntax<Statement>* parent);
  virtual bool Visit(const CompoundStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(CompoundStatement* node, TIParentSyntax<Statement>* parent);
  virtual bool Visit(const ExpressionStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(ExpressionStatement* node, TIParentSyntax<Statement>* parent);
  virtual bool Visit(const DeclarationStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(DeclarationStatement* node, TIParentSyntax<Statement>* parent);
  virtual bool Visit(const EmptyStatement* node, TParentSyntaxConst<Statement>* parent);
  virtual bool Visit(EmptyStatement* node, TIParentSyntax<Statement>* parent);
  // Condition counts as an expression here, although it shares its link type with the operators
  // and constants rather than with the statements that hold it.
  virtual bool Visit(const Condition* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(Condition* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const FunctionCall* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(FunctionCall* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const Subscript* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(Subscript* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const FunctionSelection* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(FunctionSelection* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const FieldSelection* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(FieldSelection* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const Variable* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(Variable* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const Conditional* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(Conditional* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const BinaryOperator* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(BinaryOperator* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const PostOperator* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(PostOperator* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const UnaryOperator* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(UnaryOperator* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const FloatConstant* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(FloatConstant* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const IntConstant* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(IntConstant* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const BoolConstant* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(BoolConstant* node, TIParentSyntax<Expression>* parent);
  virtual bool Visit(const Assignment* node, TParentSyntaxConst<Expression>* parent);
  virtual bool Visit(Assignment* node, TIParentSyntax<Expression>* parent);
};

}  // namespace Effects
}  // namespace Orvex
