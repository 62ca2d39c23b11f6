/*
 * Presents a parameter as a global variable of its own under the mangled name: CollectDeclaration
 * declares it and VisitTransformations renames its uses. Init supplies the names, storage kind and
 * initializer that both steps read.
 */
#include <Orvex/Effects/AccessVariableSeparate.h>

#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"

namespace Orvex {
namespace Effects {

// Kind 0 and every unlisted value give no qualifier. The array access uses this mapping too, so a
// change here affects both.
StorageQualifier StorageQualifierOfKind(int storageKind) {
  switch (storageKind) {
    case 1: return kStorage_Uniform;
    case 2: return kStorage_MutableUniform;
    default: return kStorage_None;
  }
}

bool AccessVariableSeparate::Init(TypeSpecifier type, const std::string& name, const std::string& mangledName,
                                  int storageKind, const Expression* initializer) {
  _eType = type;
  _sName = name;
  _sNameMangled = mangledName;
  _iStorageKind = storageKind;
  // Kept as a pointer and cloned later, so the expression must still exist when CollectDeclaration
  // runs.
  _pInitializer = initializer;
  return true;
}

bool AccessVariableSeparate::CollectDeclaration(Module* module) {
  if (module == nullptr) return false;
  AddGlobalVariable(module, module->CreateType(_eType), _sNameMangled, StorageQualifierOfKind(_iStorageKind),
                    _pInitializer != nullptr ? _pInitializer->Clone(module) : nullptr);
  return true;
}

bool AccessVariableSeparate::VisitTransformations(ApplyVisitorDelegate& apply) {
  TVisitorSyntaxDelegate<Variable, TIParentSyntax<Expression>> visitor(
      fastdelegate::MakeDelegate(this, &AccessVariableSeparate::_Rename));
  return apply(kClass_Variable, &visitor);
}

// The match is by identifier text alone, without regard to scope, and the node stays in place, so
// the parent link is unused.
bool AccessVariableSeparate::_Rename(Variable* variable, TIParentSyntax<Expression>*) {
  RenameVariable(variable, _sName, _sNameMangled);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
