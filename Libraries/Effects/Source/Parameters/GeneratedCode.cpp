#include "Parameters/GeneratedCode.h"

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>

namespace Orvex {
namespace Effects {

VariableDeclaration* AddGlobalVariable(Module* module, Type* type, const std::string& name, StorageQualifier storage,
                                       Expression* initializer) {
  VariableDeclaration* declaration = module->CreateVariableDeclaration(type, module->CreateString(name.c_str()), initializer);
  declaration->SetStorageQualifier(storage);
  module->AddVariableDeclaration(module->CreateDeclarationStatement(declaration));
  return declaration;
}

Variable* SubscriptedVariable(Subscript* subscript, const std::string& name) {
  Expression* array = subscript->GetArray();
  if (array == nullptr || array->GetClass() != kClass_Variable) return nullptr;
  auto* variable = static_cast<Variable*>(array);
  return variable->GetIdentifier() != nullptr && variable->GetIdentifier()->GetString() == name ? variable : nullptr;
}

bool ReplaceThrough(TIParentSyntax<Expression>* parent, Expression* replacement) {
  if (parent->SetReplacement(replacement) && parent->GetReplacement() == replacement) return true;
  delete replacement;
  return false;
}

}  // namespace Effects
}  // namespace Orvex
