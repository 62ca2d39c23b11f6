/*
 * Turns a traversal of a syntax tree into a flat list of strings that a test can compare with one
 * expected text. Each override passes its node to Record, which appends the text from Label, and
 * goes on to the base class only if Record answers true, so a parent stands before its children.
 * Const and mutable overloads feed the same list, which lets one class serve both kinds of
 * traversal. The list only grows, so separate results need separate visitors.
 */
#pragma once
// A visitor that writes one label per visited node, then runs the default
// traversal; a visit of a node whose label is the stop label answers false.

#include <string>
#include <vector>

#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/SyntaxTree.h>
#include <Orvex/Effects/Visitor.h>

namespace Orvex {
namespace Effects {
namespace Testing {

// The kind's display name; variables, int constants and named declarations
// show their name or value instead.
inline std::string Label(const Syntax* node) {
  // The casts are unchecked and rely on GetClass naming the node's real type. A kind without a
  // case shows only its kind: the call f(a) gives "Function Call" without the f.
  switch (node->GetClass()) {
    case kClass_Variable:
      return static_cast<const Variable*>(node)->GetIdentifier()->GetString();
    case kClass_IntConstant:
      return std::to_string(static_cast<const IntConstant*>(node)->GetValue());
    case kClass_FunctionPrototype:
      return "proto " + static_cast<const FunctionPrototype*>(node)->GetName()->GetString();
    case kClass_ClassDefinition:
      return "class " + static_cast<const ClassDefinition*>(node)->GetName()->GetString();
    case kClass_InterfaceDefinition:
      return "interface " + static_cast<const InterfaceDefinition*>(node)->GetName()->GetString();
    case kClass_VariableDeclaration:
      return "decl " + static_cast<const VariableDeclaration*>(node)->GetIdentifier()->GetString();
    default:
      return ClassToString(node->GetClass());
  }
}

class RecordingVisitor : public Visitor {
 public:
  explicit RecordingVisitor(std::string stopAt = "") : _stopAt(std::move(stopAt)) {}

  const std::vector<std::string>& Labels() const { return _labels; }
  std::string Joined() const {
    std::string text;
    // The separator depends on the text so far, so the labels x, a, b become "x, a, b" with no
    // comma at either end.
    for (const auto& label : _labels) text += (text.empty() ? "" : ", ") + label;
    return text;
  }

// Record has to run first: && then skips the base traversal at the stop label, so the children of
// that node stay unvisited. The qualified Visitor::Visit call avoids virtual dispatch, which would
// lead back into this override.
#define ORVEX_RECORD(NodeType)                                                        \
  bool Visit(const NodeType* node) override { return Record(node) && Visitor::Visit(node); } \
  bool Visit(NodeType* node) override { return Record(node) && Visitor::Visit(node); }
#define ORVEX_RECORD_LINKED(NodeType, Base)                                                          \
  bool Visit(const NodeType* node, TParentSyntaxConst<Base>* link) override {                        \
    return Record(node) && Visitor::Visit(node, link);                                               \
  }                                                                                                  \
  bool Visit(NodeType* node, TIParentSyntax<Base>* link) override { return Record(node) && Visitor::Visit(node, link); }

  // A node type without an entry in this list leaves no label, since only these overrides call
  // Record.
  ORVEX_RECORD(Module)
  ORVEX_RECORD(InterfaceDefinition)
  ORVEX_RECORD(ClassDefinition)
  ORVEX_RECORD(StructDefinition)
  ORVEX_RECORD(FunctionParameter)
  ORVEX_RECORD(FunctionDefinition)
  ORVEX_RECORD(FunctionPrototype)
  ORVEX_RECORD(VariableDeclaration)
  ORVEX_RECORD(UserType)
  ORVEX_RECORD(Type)
  ORVEX_RECORD_LINKED(JumpStatement, Statement)
  ORVEX_RECORD_LINKED(ForStatement, Statement)
  ORVEX_RECORD_LINKED(DoWhileStatement, Statement)
  ORVEX_RECORD_LINKED(WhileStatement, Statement)
  ORVEX_RECORD_LINKED(SelectionStatement, Statement)
  ORVEX_RECORD_LINKED(CompoundStatement, Statement)
  ORVEX_RECORD_LINKED(ExpressionStatement, Statement)
  ORVEX_RECORD_LINKED(DeclarationStatement, Statement)
  ORVEX_RECORD_LINKED(EmptyStatement, Statement)
  ORVEX_RECORD_LINKED(Condition, Expression)
  ORVEX_RECORD_LINKED(FunctionCall, Expression)
  ORVEX_RECORD_LINKED(Subscript, Expression)
  ORVEX_RECORD_LINKED(FunctionSelection, Expression)
  ORVEX_RECORD_LINKED(FieldSelection, Expression)
  ORVEX_RECORD_LINKED(Variable, Expression)
  ORVEX_RECORD_LINKED(Conditional, Expression)
  ORVEX_RECORD_LINKED(BinaryOperator, Expression)
  ORVEX_RECORD_LINKED(PostOperator, Expression)
  ORVEX_RECORD_LINKED(UnaryOperator, Expression)
  ORVEX_RECORD_LINKED(FloatConstant, Expression)
  ORVEX_RECORD_LINKED(IntConstant, Expression)
  ORVEX_RECORD_LINKED(BoolConstant, Expression)
  ORVEX_RECORD_LINKED(Assignment, Expression)
#undef ORVEX_RECORD
#undef ORVEX_RECORD_LINKED

 private:
  bool Record(const Syntax* node) {
    // The label is stored before the comparison, so the stop label itself ends up as the last
    // entry of Labels().
    _labels.push_back(Label(node));
    return _labels.back() != _stopAt;
  }

  std::string _stopAt;
  std::vector<std::string> _labels;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
