/*
 * Builds and rewrites pieces of shader syntax trees for the access objects and parameters. New
 * nodes come from the module they will live in, and lookups match variables by their exact
 * identifier. Rewrites either change an identifier in place or offer a new node to the parent link
 * through ReplaceThrough, which settles who owns it.
 */
#include "Parameters/GeneratedCode.h"

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/VisitorDelegates.h>

namespace Orvex {
namespace Effects {

VariableDeclaration* AddGlobalVariable(Module* module, Type* type, const std::string& name, StorageQualifier storage,
                                       Expression* initializer) {
  VariableDeclaration* declaration = module->CreateVariableDeclaration(type, module->CreateString(name.c_str()), initializer);
  declaration->SetStorageQualifier(storage);
  // The module's variable list takes statements, so the declaration is wrapped in one before it is
  // added.
  module->AddVariableDeclaration(module->CreateDeclarationStatement(declaration));
  return declaration;
}

// Only a variable directly under the subscript counts. In a[i][j] the inner subscript matches "a",
// while the outer one has a subscript as its array and gives null; s.a[i] gives null as well.
const Variable* SubscriptedVariable(const Subscript* subscript, const std::string& name) {
  const Expression* array = subscript->GetArray();
  if (array == nullptr || array->GetClass() != kClass_Variable) return nullptr;
  const auto* variable = static_cast<const Variable*>(array);
  return variable->GetIdentifier() != nullptr && variable->GetIdentifier()->GetString() == name ? variable : nullptr;
}

// The const overload does the search; casting const away is valid because the caller passed in a
// mutable subscript.
Variable* SubscriptedVariable(Subscript* subscript, const std::string& name) {
  return const_cast<Variable*>(SubscriptedVariable(static_cast<const Subscript*>(subscript), name));
}

void RenameVariable(Variable* variable, const std::string& name, const std::string& newName) {
  String* identifier = variable->GetIdentifier();
  if (identifier != nullptr && identifier->GetString() == name) identifier->SetString(newName);
}

namespace {

// The per-node step of VisitLengthSelections.
class LengthRewrite {
 public:
  LengthRewrite(const std::string& name, const std::string& lengthName, const char* failureMessage)
      : _name(name), _lengthName(lengthName), _failureMessage(failureMessage) {}

  // Answering true without a replacement leaves the node alone. With the names "pos" and
  // "posCount", pos.length becomes posCount, pos.x fails the visit and other.x stays.
  bool Replace(FieldSelection* selection, TIParentSyntax<Expression>* parent) const {
    const Expression* object = selection->GetExpression();
    if (object == nullptr || object->GetClass() != kClass_Variable) return true;
    const String* identifier = static_cast<const Variable*>(object)->GetIdentifier();
    if (identifier == nullptr || identifier->GetString() != _name) return true;
    if (selection->GetField() == nullptr || selection->GetField()->GetString() != "length") {
      if (_failureMessage != nullptr) GetMgrConsole()->Debug("%s", _failureMessage);
      return false;
    }
    Module* module = selection->GetModule();
    // The answer of ReplaceThrough is passed on, so a refused replacement fails the visit.
    return ReplaceThrough(parent, module->CreateVariable(module->CreateString(_lengthName.c_str())));
  }

 private:
  // Both names are held by reference, so the strings must outlive this object.
  const std::string& _name;
  const std::string& _lengthName;
  const char* _failureMessage;
};

}  // namespace

bool VisitLengthSelections(ApplyVisitorDelegate& apply, const std::string& name, const std::string& lengthName,
                           const char* failureMessage) {
  // The delegate points at this local object, so apply has to be done with the visitor before it
  // returns.
  LengthRewrite rewrite(name, lengthName, failureMessage);
  TVisitorSyntaxDelegate<FieldSelection, TIParentSyntax<Expression>> visitor(
      fastdelegate::MakeDelegate(&rewrite, &LengthRewrite::Replace));
  return apply(kClass_FieldSelection, &visitor);
}

bool ReplaceThrough(TIParentSyntax<Expression>* parent, Expression* replacement) {
  // The second test catches a link that answers true but holds a different node. After a false
  // answer the caller must not use replacement again, since it has been deleted.
  if (parent->SetReplacement(replacement) && parent->GetReplacement() == replacement) return true;
  delete replacement;
  return false;
}

}  // namespace Effects
}  // namespace Orvex
