/*
 * Creates the syntax nodes and passes this Module to each constructor. The factories return
 * through Made, so a new node starts without a source range; most Clone methods call a factory on
 * the target Module and then copy the source's range over. A factory puts its node into none of
 * the Module's lists: the caller links it into a tree or calls the matching Add method. Attributes
 * that are not factory arguments are set on the node afterwards.
 */
#include <Orvex/Effects/Module.h>

#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/SyntaxTree.h>

#include "Text/CLocale.h"

namespace Orvex {
namespace Effects {

// Drops whatever range the constructor left and hands the node back with its exact type, so that a
// factory can return it directly. The template is defined in this source file, so code elsewhere
// cannot instantiate it.
template <typename Node>
Node* Module::Made(Node* node) {
  node->ClearRange();
  return node;
}

Variable* Module::CreateVariable(String* identifier) { return Made(new Variable(this, identifier)); }
IntConstant* Module::CreateIntConstant(int32_t value) { return Made(new IntConstant(this, value)); }
// Text and value are taken as given and not checked against each other. FloatConstant::Clone uses
// this overload to keep both the spelling and the exact value.
FloatConstant* Module::CreateFloatConstant(String* text, double value) {
  return Made(new FloatConstant(this, text, value));
}
// Unlike the overload above, this one reads the text at once, so it must not be null.
FloatConstant* Module::CreateFloatConstant(String* text) {
  return Made(new FloatConstant(this, text, ReadDouble(text->GetString().c_str())));
}
// The # flag keeps the decimal point and trailing zeros: 1.0 becomes "1.000000000000000", where a
// plain %g would give "1", the spelling of an integer. Sixteen digits can round: 0.1 + 0.2 prints
// as 0.3000000000000000, but the node still stores the unrounded value. A literal 0 as the
// argument is ambiguous between String* and double; write 0.0.
FloatConstant* Module::CreateFloatConstant(double value) {
  return Made(new FloatConstant(this, CreateString(FormatString("%#.16g", value).c_str()), value));
}
BoolConstant* Module::CreateBoolConstant(bool value) { return Made(new BoolConstant(this, value)); }
Subscript* Module::CreateSubscript(Expression* array, Expression* index) {
  return Made(new Subscript(this, array, index));
}
FieldSelection* Module::CreateFieldSelection(Expression* object, String* field) {
  return Made(new FieldSelection(this, object, field));
}
FunctionSelection* Module::CreateFunctionSelection(Expression* object, FunctionCall* method) {
  return Made(new FunctionSelection(this, object, method));
}
// A kind of its own, apart from CreateUnaryOperator, so that comparing x++ with ++x finds two
// different nodes.
PostOperator* Module::CreatePostOperator(Operator op, Expression* operand) {
  return Made(new PostOperator(this, op, operand));
}
Conditional* Module::CreateConditional(Expression* condition, Expression* whenTrue, Expression* whenFalse) {
  return Made(new Conditional(this, condition, whenTrue, whenFalse));
}
Assignment* Module::CreateAssignment(Operator op, Expression* left, Expression* right) {
  return Made(new Assignment(this, op, left, right));
}
UnaryOperator* Module::CreateUnaryOperator(Operator op, Expression* operand) {
  return Made(new UnaryOperator(this, op, operand));
}
BinaryOperator* Module::CreateBinaryOperator(Operator op, Expression* left, Expression* right) {
  return Made(new BinaryOperator(this, op, left, right));
}
// A call goes either by name or by type, as in a constructor call. A bare nullptr fits both
// overloads and does not compile.
FunctionCall* Module::CreateFunctionCall(String* name) { return Made(new FunctionCall(this, name)); }
FunctionCall* Module::CreateFunctionCall(Type* type) { return Made(new FunctionCall(this, type)); }
// Parameters are not passed here; they follow through AddParameter, in call order.
FunctionPrototype* Module::CreateFunctionPrototype(FunctionQualifier qualifier, Type* returnType, String* name) {
  return Made(new FunctionPrototype(this, qualifier, returnType, name));
}
FunctionParameter* Module::CreateFunctionParameter(Type* type) { return Made(new FunctionParameter(this, type)); }
FunctionDefinition* Module::CreateFunctionDefinition(FunctionPrototype* prototype, CompoundStatement* body) {
  return Made(new FunctionDefinition(this, prototype, body));
}
// Precision, the array flag and the array length are not arguments; Type::Clone shows what has to
// be carried over besides the specifier.
Type* Module::CreateType(TypeSpecifier specifier) { return Made(new Type(this, specifier)); }
UserType* Module::CreateUserType(String* name) { return Made(new UserType(this, name)); }
DeclarationStatement* Module::CreateDeclarationStatement(VariableDeclaration* declaration) {
  return Made(new DeclarationStatement(this, declaration));
}
CompoundStatement* Module::CreateCompoundStatement() { return Made(new CompoundStatement(this)); }
CompoundStatement* Module::CreateCompoundStatement(Statement* statement) {
  return Made(new CompoundStatement(this, statement));
}
EmptyStatement* Module::CreateEmptyStatement() { return Made(new EmptyStatement(this)); }
ExpressionStatement* Module::CreateExpressionStatement(Expression* expression) {
  return Made(new ExpressionStatement(this, expression));
}
SelectionStatement* Module::CreateSelectionStatement() { return Made(new SelectionStatement(this)); }
// The static and const flags, the storage qualifier and the transformation must be set on the
// result if they matter.
VariableDeclaration* Module::CreateVariableDeclaration(Type* type, String* identifier, Expression* initializer) {
  return Made(new VariableDeclaration(this, type, identifier, initializer));
}
Condition* Module::CreateCondition(Expression* expression) { return Made(new Condition(this, expression)); }
Condition* Module::CreateCondition(Declaration* declaration) { return Made(new Condition(this, declaration)); }
JumpStatement* Module::CreateJumpStatement(JumpType type, Expression* expression) {
  return Made(new JumpStatement(this, type, expression));
}
ForStatement* Module::CreateForStatement(Expression* iteration) { return Made(new ForStatement(this, iteration)); }
// Takes a plain expression, because a do-while condition cannot declare a variable; a while loop
// takes a Condition, which can hold a declaration.
DoWhileStatement* Module::CreateDoWhileStatement(Statement* body, Expression* condition) {
  return Made(new DoWhileStatement(this, body, condition));
}
WhileStatement* Module::CreateWhileStatement(Condition* condition, Statement* body) {
  return Made(new WhileStatement(this, condition, body));
}
StructDefinition* Module::CreateStructDefinition() { return Made(new StructDefinition(this)); }
ClassDefinition* Module::CreateClassDefinition() { return Made(new ClassDefinition(this)); }
// Give the result its name before AddInterfaceDefinition, which files it under the name it has at
// that moment.
InterfaceDefinition* Module::CreateInterfaceDefinition() { return Made(new InterfaceDefinition(this)); }

}  // namespace Effects
}  // namespace Orvex
