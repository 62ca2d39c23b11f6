#pragma once
// Writes a Module as shading-language source for the ray-tracing API's
// compiler, and keeps, for each line of the text, the node that produced it.
//
// Classes are flattened into their members, interfaces are not printed, and
// method selections must have been rewritten before printing. Functions and
// calls marked by the dead-function analysis become comment lines (the
// marks on the nodes, or those of the table given, OptimizationMarks).
//
// With accumulate lowering on, accumulate(output, value) is printed with the
// output's attachment-index uniform in place of the output, and the uniform
// is declared at the top of the text.

#include <set>
#include <string>
#include <vector>

#include <Orvex/Effects/Visitor.h>

namespace Orvex {

class Result;

namespace Effects {

class IMgrEffects;
class KeyNames;
class OptimizationMarks;
class Syntax;

class VisitorPrintQvsl : public Visitor {
 public:
  VisitorPrintQvsl(Result* result, IMgrEffects* mgrEffects, bool lowerAccumulate,
                   const OptimizationMarks* marks = nullptr, const KeyNames* names = nullptr);

  // Prints the whole module, after sorting its structs, top-level variables,
  // prototypes and definitions in place (names as `names` orders them when
  // given: by the printed names of the keys it numbered, so the order never
  // follows the values of a session's keys). False when a part failed to print:
  // the text is then incomplete.
  bool Visit(Module* module) override;

  const std::string& result() const { return _sText; }
  // The outputs that lowered accumulate calls refer to.
  const std::set<std::string>& GetOutputsUsed() const { return _sOutputsUsed; }
  // The node that produced output line `line` (1-based); the module for a
  // line outside the table, null before the first print.
  Syntax* GetSyntaxForLine(int line) const;

  using Visitor::Visit;
  bool Visit(ClassDefinition* node) override;
  bool Visit(StructDefinition* node) override;
  bool Visit(FunctionParameter* node) override;
  bool Visit(FunctionDefinition* node) override;
  bool Visit(FunctionPrototype* node) override;
  bool Visit(VariableDeclaration* node) override;
  bool Visit(UserType* node) override;
  bool Visit(Type* node) override;
  bool Visit(JumpStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(ForStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(DoWhileStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(WhileStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(SelectionStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(CompoundStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(ExpressionStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(DeclarationStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(EmptyStatement* node, TIParentSyntax<Statement>* parent) override;
  bool Visit(Condition* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(FunctionCall* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(Subscript* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(FunctionSelection* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(FieldSelection* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(Variable* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(Conditional* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(BinaryOperator* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(PostOperator* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(UnaryOperator* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(FloatConstant* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(IntConstant* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(BoolConstant* node, TIParentSyntax<Expression>* parent) override;
  bool Visit(Assignment* node, TIParentSyntax<Expression>* parent) override;

 private:
  // Indents a line; the line belongs to `node`.
  void StartNewLine(Syntax* node);
  // Ends a line; the line that starts now belongs to `node` until a
  // StartNewLine says otherwise.
  void EndLine(Syntax* node);

  bool Print(Expression* node);
  bool Print(Statement* node);
  // Prints an operand of an operator, a selection or a subscript: a
  // conditional or an assignment there in parentheses of its own, anything
  // else kept apart from the operator before it where the two would read as
  // one longer operator ("- -x", not "--x").
  bool PrintOperand(Expression* node);
  bool PrintCall(FunctionCall* call);
  bool PrintRemovedCall(FunctionCall* call, const std::string& name);
  // How accumulate's first argument is printed; false (with a message) when
  // the call cannot be printed, true with `omit` when it is left out.
  bool LowerAccumulateTarget(FunctionCall* call, std::string& target, bool& omit);
  void LogError(const std::string& message);
  void LogWarning(const std::string& message, bool addLineFeed);

  // The dead-function pass's mark of the node (the table's, else its own).
  Optimization _MarkOf(const FunctionPrototype* node) const;
  Optimization _MarkOf(const FunctionDefinition* node) const;
  Optimization _MarkOf(const FunctionCall* node) const;

  IMgrEffects* _pMgrEffects;
  Result* _pResult;
  const OptimizationMarks* _pMarks;
  const KeyNames* _pNames;
  bool _bLowerAccumulate;
  Module* _pModule = nullptr;
  std::string _sText;
  int _iIndent = 0;
  std::vector<Syntax*> _vLines;
  std::set<std::string> _sOutputsUsed;
};

}  // namespace Effects
}  // namespace Orvex
