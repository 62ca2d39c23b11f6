#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {

bool Visitor::Visit(const Module*) { return true; }
bool Visitor::Visit(Module*) { return true; }
bool Visitor::Visit(const InterfaceDefinition*) { return true; }
bool Visitor::Visit(InterfaceDefinition*) { return true; }
bool Visitor::Visit(const ClassDefinition*) { return true; }
bool Visitor::Visit(ClassDefinition*) { return true; }
bool Visitor::Visit(const StructDefinition*) { return true; }
bool Visitor::Visit(StructDefinition*) { return true; }
bool Visitor::Visit(const FunctionParameter*) { return true; }
bool Visitor::Visit(FunctionParameter*) { return true; }
bool Visitor::Visit(const FunctionDefinition*) { return true; }
bool Visitor::Visit(FunctionDefinition*) { return true; }
bool Visitor::Visit(const FunctionPrototype*) { return true; }
bool Visitor::Visit(FunctionPrototype*) { return true; }
bool Visitor::Visit(const VariableDeclaration*) { return true; }
bool Visitor::Visit(VariableDeclaration*) { return true; }
bool Visitor::Visit(const UserType*) { return true; }
bool Visitor::Visit(UserType*) { return true; }
bool Visitor::Visit(const Type*) { return true; }
bool Visitor::Visit(Type*) { return true; }
bool Visitor::Visit(const JumpStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(JumpStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const ForStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(ForStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const DoWhileStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(DoWhileStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const WhileStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(WhileStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const SelectionStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(SelectionStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const CompoundStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(CompoundStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const ExpressionStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(ExpressionStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const DeclarationStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(DeclarationStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const EmptyStatement*, TParentSyntaxConst<Statement>*) { return true; }
bool Visitor::Visit(EmptyStatement*, TIParentSyntax<Statement>*) { return true; }
bool Visitor::Visit(const Condition*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(Condition*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const FunctionCall*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(FunctionCall*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const Subscript*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(Subscript*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const FunctionSelection*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(FunctionSelection*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const FieldSelection*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(FieldSelection*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const Variable*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(Variable*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const Conditional*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(Conditional*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const BinaryOperator*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(BinaryOperator*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const PostOperator*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(PostOperator*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const UnaryOperator*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(UnaryOperator*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const FloatConstant*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(FloatConstant*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const IntConstant*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(IntConstant*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const BoolConstant*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(BoolConstant*, TIParentSyntax<Expression>*) { return true; }
bool Visitor::Visit(const Assignment*, TParentSyntaxConst<Expression>*) { return true; }
bool Visitor::Visit(Assignment*, TIParentSyntax<Expression>*) { return true; }

}  // namespace Effects
}  // namespace Orvex
