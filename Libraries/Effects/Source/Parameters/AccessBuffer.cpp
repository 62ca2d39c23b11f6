/*
 * Presents an array to generated code as a uniform struct block with a single array member "a".
 * CollectDeclaration declares the block, and VisitTransformations redirects subscripts of the
 * original name to that member. Both rely on the mangled name stored by Init, which therefore has
 * to run first.
 */
#include <Orvex/Effects/AccessBuffer.h>

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"

namespace Orvex {
namespace Effects {

bool AccessBuffer::Init(TypeSpecifier type, const std::string& name, const std::string& mangledName, int length) {
  _eType = type;
  _sName = name;
  _sNameMangled = mangledName;
  _iLength = length;
  return true;
}

bool AccessBuffer::CollectDeclaration(Module* module) {
  if (module == nullptr) return false;
  Type* type = module->CreateType(_eType);
  type->SetArray(true);
  // The array is declared with length 1 whatever _iLength holds.
  type->SetLength(module->CreateIntConstant(1));
  StructDefinition* block = module->CreateStructDefinition();
  block->SetName(module->CreateString(_sNameMangled.c_str()));
  block->SetUniform(true);
  block->AddMemberVariable(module->CreateVariableDeclaration(type, module->CreateString("a"), nullptr));
  module->AddStructDefinition(block);
  return true;
}

bool AccessBuffer::VisitTransformations(ApplyVisitorDelegate& apply) {
  TVisitorSyntaxDelegate<Subscript, TIParentSyntax<Expression>> visitor(
      fastdelegate::MakeDelegate(this, &AccessBuffer::_Replace));
  return apply(kClass_Subscript, &visitor);
}

bool AccessBuffer::_OnChangeLength(int length) {
  _iLength = length;
  return true;
}

// With the name "data" and the mangled name "m", data[i + 1] becomes m.a[i + 1]. Subscripts of
// other names, or without an index, stay as they are and still answer true.
bool AccessBuffer::_Replace(Subscript* subscript, TIParentSyntax<Expression>* parent) {
  if (SubscriptedVariable(subscript, _sName) == nullptr || subscript->GetIndex() == nullptr) return true;
  Module* module = subscript->GetModule();
  FieldSelection* member = module->CreateFieldSelection(
      module->CreateVariable(module->CreateString(_sNameMangled.c_str())), module->CreateString("a"));
  // The index is cloned because the original still belongs to the subscript being replaced.
  ReplaceThrough(parent, module->CreateSubscript(member, subscript->GetIndex()->Clone(module)));
  return true;
}

}  // namespace Effects
}  // namespace Orvex
