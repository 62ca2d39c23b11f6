/*
 * Declares the nodes that make up the expressions of a syntax tree, from constants and variables
 * up to calls and loop conditions. A tree is built from the leaves upwards, since a node's
 * constructor takes children that exist already; only the arguments of a call are added
 * afterwards. Code that holds a plain Expression pointer finds out the kind through the class tag,
 * or hands in a visitor and lets the virtual call pick the overload. Const and non-const forms of
 * visiting and of the child getters run side by side, so a read-only pass and a changing pass can
 * share the same nodes. Each node also keeps the Module it was made for, and cloning is the way to
 * get the same tree for another one.
 */
#pragma once
// Expression nodes. Every node pointer a node holds is owned by it; replacing
// setters delete the child they replace.

#include <vector>

#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/Syntax.h>

namespace Orvex {
namespace Effects {

// Forward declarations are enough because this header only passes and stores pointers to these
// types. Code that deletes one needs its full definition, which is why the destructors of the
// owning nodes are only declared here.
class Declaration;
class FunctionPrototype;
class String;
class Type;
class Visitor;

// Abstract base of the nodes below. A new kind of node has to supply Clone, Equals and both
// AcceptVisitor overloads before it can be instantiated, and should override GetClass as well,
// which the compiler does not enforce.
class Expression : public Syntax {
 public:
  // Virtual through Syntax, so deleting a child through an Expression pointer runs the destructor
  // of its real kind and releases the whole subtree.
  ~Expression() override;
  // The general tag, seen only if a derived node forgets its own override.
  Class GetClass() const override { return kClass_Expression; }
  // Set once in the constructor and without a setter: a node cannot be moved to another Module,
  // only cloned with that Module as target.
  Module* GetModule() const { return _pModule; }

  // A deep copy owned by target, linked nowhere.
  virtual Expression* Clone(Module* target) const = 0;
  // Structural equality; other must not be null.
  virtual bool Equals(const Expression* other) const = 0;
  // Calls the visitor's overload of the node's own kind with the link.
  virtual bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const = 0;
  // The two overloads share a name, so a class overriding just one of them would hide the other
  // from calls made through that class. Override them as a pair.
  virtual bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) = 0;

 protected:
  explicit Expression(Module* module);

 private:
  Module* _pModule;
};

// An assignment is itself an expression and can be nested: "a = b = c" is an Assignment whose
// right side is the Assignment of c to b. "a += 2" keeps the addition operator here, with a on the
// left and only the constant 2 on the right.
class Assignment : public Expression {
 public:
  // Gives the tag without an instance, so that a node's GetClass() can be compared with it before
  // a cast. The comparison is exact and knows nothing of inheritance.
  static Class ClassStatic() { return kClass_Assignment; }
  Class GetClass() const override { return ClassStatic(); }
  // The return type is narrowed to the node's own kind, so cloning through a typed pointer needs
  // no cast.
  Assignment* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  // op 0 is the plain "=", any other the compound assignment with that operator.
  Assignment(Module* module, Operator op, Expression* left, Expression* right);
  ~Assignment() override;

  Operator GetOperator() const { return _eOperator; }
  // The getter lends the child and ownership stays with the node. The const twin returns a pointer
  // to const because a const method alone would protect only the pointer, not the child behind it.
  Expression* GetLeft() { return _pLeft; }
  const Expression* GetLeft() const { return _pLeft; }
  // The node passed in must not still belong to another parent, or both would delete it. Pointers
  // fetched earlier with GetLeft() dangle once the child has been replaced.
  bool SetLeft(Expression* left);
  Expression* GetRight() { return _pRight; }
  const Expression* GetRight() const { return _pRight; }
  bool SetRight(Expression* right);

 private:
  Operator _eOperator;
  Expression* _pLeft;
  Expression* _pRight;
};

// A leaf without owned pointers, hence no destructor of its own. The value is fixed at
// construction.
class BoolConstant : public Expression {
 public:
  static Class ClassStatic() { return kClass_BoolConstant; }
  Class GetClass() const override { return ClassStatic(); }
  BoolConstant* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  BoolConstant(Module* module, bool value) : Expression(module), _bValue(value) {}
  bool GetValue() const { return _bValue; }

 private:
  bool _bValue;
};

class IntConstant : public Expression {
 public:
  static Class ClassStatic() { return kClass_IntConstant; }
  Class GetClass() const override { return ClassStatic(); }
  IntConstant* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  IntConstant(Module* module, int32_t value) : Expression(module), _iValue(value) {}
  int32_t GetValue() const { return _iValue; }
  // Changes the constant in place, so the parent's pointer to this node stays valid and no
  // relinking is needed.
  void SetValue(int32_t value) { _iValue = value; }

 private:
  int32_t _iValue;
};

// Keeps the spelling beside the number because a double cannot hold every decimal exactly: 0.1 is
// stored as a nearby value, while the text still reads as written. Neither has a setter, so the
// pair cannot drift apart.
class FloatConstant : public Expression {
 public:
  static Class ClassStatic() { return kClass_FloatConstant; }
  Class GetClass() const override { return ClassStatic(); }
  FloatConstant* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  // text is the constant as written; it is released with the node.
  FloatConstant(Module* module, String* text, double value);
  ~FloatConstant() override;

  double GetValue() const { return _dValue; }
  String* GetString() { return _pString; }
  const String* GetString() const { return _pString; }

 private:
  double _dValue;
  String* _pString;
};

class UnaryOperator : public Expression {
 public:
  static Class ClassStatic() { return kClass_UnaryOperator; }
  Class GetClass() const override { return ClassStatic(); }
  UnaryOperator* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  UnaryOperator(Module* module, Operator op, Expression* operand);
  ~UnaryOperator() override;

  // There is no setter for the operator; changing it means building a new node.
  Operator GetOperator() const { return _eOperator; }
  Expression* GetExpression() { return _pExpression; }
  const Expression* GetExpression() const { return _pExpression; }
  bool SetExpression(Expression* operand);

 private:
  Operator _eOperator;
  Expression* _pExpression;
};

// "++" or "--" written after the operand.
class PostOperator : public UnaryOperator {
 public:
  static Class ClassStatic() { return kClass_PostOperator; }
  Class GetClass() const override { return ClassStatic(); }
  // Needed although the base has a Clone: the inherited one is declared to make a UnaryOperator,
  // which would turn "x++" into "++x" in the copy.
  PostOperator* Clone(Module* target) const override;
  // Without these overrides a visitor would receive the node through its UnaryOperator overload
  // and lose the position of the operator.
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  // Adds no state. The operand is held and released by UnaryOperator, whose Equals is also used
  // unchanged.
  PostOperator(Module* module, Operator op, Expression* operand) : UnaryOperator(module, op, operand) {}
};

// Grouping is expressed by nesting alone, as no node here stands for parentheses. "a + b * 2" is
// an addition whose right child is a multiplication; "(a + b) * 2" is a multiplication whose left
// child is an addition.
class BinaryOperator : public Expression {
 public:
  static Class ClassStatic() { return kClass_BinaryOperator; }
  Class GetClass() const override { return ClassStatic(); }
  BinaryOperator* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  BinaryOperator(Module* module, Operator op, Expression* left, Expression* right);
  ~BinaryOperator() override;

  Operator GetOperator() const { return _eOperator; }
  Expression* GetLeft() { return _pLeft; }
  const Expression* GetLeft() const { return _pLeft; }
  bool SetLeft(Expression* left);
  Expression* GetRight() { return _pRight; }
  const Expression* GetRight() const { return _pRight; }
  bool SetRight(Expression* right);

 private:
  Operator _eOperator;
  Expression* _pLeft;
  Expression* _pRight;
};

class Conditional : public Expression {
 public:
  static Class ClassStatic() { return kClass_Conditional; }
  Class GetClass() const override { return ClassStatic(); }
  Conditional* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  // All three operands have the same type, so a swapped order compiles without complaint. For "c ?
  // a : b" pass c, a, b.
  Conditional(Module* module, Expression* condition, Expression* whenTrue, Expression* whenFalse);
  ~Conditional() override;

  Expression* GetCondition() { return _pCondition; }
  const Expression* GetCondition() const { return _pCondition; }
  bool SetCondition(Expression* condition);
  Expression* GetTrue() { return _pTrue; }
  const Expression* GetTrue() const { return _pTrue; }
  bool SetTrue(Expression* whenTrue);
  Expression* GetFalse() { return _pFalse; }
  const Expression* GetFalse() const { return _pFalse; }
  bool SetFalse(Expression* whenFalse);

 private:
  Expression* _pCondition;
  Expression* _pTrue;
  Expression* _pFalse;
};

// Refers to a variable by name only. It holds no pointer to the declaration, so finding that takes
// a lookup by identifier.
class Variable : public Expression {
 public:
  static Class ClassStatic() { return kClass_Variable; }
  Class GetClass() const override { return ClassStatic(); }
  Variable* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  Variable(Module* module, String* identifier);
  ~Variable() override;

  String* GetIdentifier() { return _pIdentifier; }
  const String* GetIdentifier() const { return _pIdentifier; }

 private:
  String* _pIdentifier;
};

// Chains nest to the left: in "a.b.c" the outer node has the field c and its object is the
// selection of b from a. The field is a String and not a node, so it is no child expression.
class FieldSelection : public Expression {
 public:
  static Class ClassStatic() { return kClass_FieldSelection; }
  Class GetClass() const override { return ClassStatic(); }
  FieldSelection* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  FieldSelection(Module* module, Expression* object, String* field);
  ~FieldSelection() override;

  Expression* GetExpression() { return _pExpression; }
  const Expression* GetExpression() const { return _pExpression; }
  bool SetExpression(Expression* object);
  String* GetField() { return _pField; }
  const String* GetField() const { return _pField; }

 private:
  Expression* _pExpression;
  String* _pField;
};

// Declared ahead because FunctionSelection points to a class defined further down.
class FunctionCall;

// A method call on an object, as in "t.f(x)". The object is kept here and is not among the
// arguments of the FunctionCall, which hold only x.
class FunctionSelection : public Expression {
 public:
  static Class ClassStatic() { return kClass_FunctionSelection; }
  Class GetClass() const override { return ClassStatic(); }
  FunctionSelection* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  FunctionSelection(Module* module, Expression* object, FunctionCall* method);
  ~FunctionSelection() override;

  Expression* GetExpression() { return _pExpression; }
  const Expression* GetExpression() const { return _pExpression; }
  bool SetExpression(Expression* object);
  FunctionCall* GetFunction() { return _pFunction; }
  const FunctionCall* GetFunction() const { return _pFunction; }
  // Accepts only a FunctionCall, so the part after the dot cannot be replaced by another kind of
  // expression.
  bool SetFunction(FunctionCall* method);

 private:
  Expression* _pExpression;
  FunctionCall* _pFunction;
};

// Several indices nest to the left: "m[1][2]" is a Subscript with index 2 whose array is the
// Subscript of m with index 1.
class Subscript : public Expression {
 public:
  static Class ClassStatic() { return kClass_Subscript; }
  Class GetClass() const override { return ClassStatic(); }
  Subscript* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  Subscript(Module* module, Expression* array, Expression* index);
  ~Subscript() override;

  Expression* GetArray() { return _pArray; }
  const Expression* GetArray() const { return _pArray; }
  bool SetArray(Expression* array);
  Expression* GetIndex() { return _pIndex; }
  const Expression* GetIndex() const { return _pIndex; }
  bool SetIndex(Expression* index);

 private:
  Expression* _pArray;
  Expression* _pIndex;
};

// A call of a named function or method (name set), or a constructor of a
// type (type set).
class FunctionCall : public Expression {
 public:
  static Class ClassStatic() { return kClass_FunctionCall; }
  Class GetClass() const override { return ClassStatic(); }
  FunctionCall* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;
  // Whether the call names that function: both have names and they are equal.
  virtual bool Equals(const FunctionPrototype* prototype) const;
  using Expression::Equals;

  FunctionCall(Module* module, String* name);
  // The pointer type of the second argument picks the form of the call, so a bare nullptr would be
  // ambiguous. The argument list starts empty in both forms and is filled through AddParameter.
  FunctionCall(Module* module, Type* type);
  ~FunctionCall() override;

  // Test for null before use, since a constructor call is identified by its type instead.
  String* GetName() { return _pName; }
  const String* GetName() const { return _pName; }
  // Stores the new name; the one replaced stays in the Module's table.
  void SetName(String* name) { _pName = name; }
  Type* GetType() { return _pType; }
  const Type* GetType() const { return _pType; }
  // Hands out the live list. Erasing or overwriting an entry here does not delete the node it
  // pointed to, and entries pushed directly bypass the null check of AddParameter.
  std::vector<Expression*>& GetParameters() { return _vParameters; }
  // Const covers the list but not its elements: the nodes can still be modified through these
  // pointers, unlike with the const getters of single children.
  const std::vector<Expression*>& GetParameters() const { return _vParameters; }
  // Signed, so that subtracting 1 for an empty list gives -1 instead of wrapping round to a huge
  // unsigned number.
  int GetCountParameters() const { return static_cast<int>(_vParameters.size()); }
  // Appends an argument and takes it; a null argument is refused.
  void AddParameter(Expression* argument);
  const Optimization& GetOptimization() const { return _eOptimization; }
  void SetOptimization(Optimization mark) { _eOptimization = mark; }

 private:
  // These fields have no default initializers. Each constructor has to set both the name and the
  // type, the unused one to null, or the getters would read indeterminate values.
  String* _pName;
  Type* _pType;
  std::vector<Expression*> _vParameters;
  Optimization _eOptimization;
};

// The condition of a while or for loop: an expression or a declaration.
class Condition : public Expression {
 public:
  static Class ClassStatic() { return kClass_Condition; }
  Class GetClass() const override { return ClassStatic(); }
  Condition* Clone(Module* target) const override;
  bool Equals(const Expression* other) const override;
  bool AcceptVisitor(Visitor* visitor, TParentSyntaxConst<Expression>* parent) const override;
  bool AcceptVisitor(Visitor* visitor, TIParentSyntax<Expression>* parent) override;

  // The usual form, as in "while (i < 4)". The wrapper is an Expression too, so it is visited and
  // cloned like the other nodes.
  Condition(Module* module, Expression* expression);
  // The form that declares a variable in the condition, as in "while (bool b = f())". The
  // declaration has no setter and can only be given here.
  Condition(Module* module, Declaration* declaration);
  ~Condition() override;

  Expression* GetExpression() { return _pExpression; }
  const Expression* GetExpression() const { return _pExpression; }
  bool SetExpression(Expression* expression);
  Declaration* GetDeclaration() { return _pDeclaration; }
  const Declaration* GetDeclaration() const { return _pDeclaration; }

 private:
  Expression* _pExpression;
  Declaration* _pDeclaration;
};

}  // namespace Effects
}  // namespace Orvex
