/*
 * Presents an array as a global array of its own under the mangled name. After Init,
 * CollectDeclaration declares it with the current length, and VisitTransformations renames the
 * subscripted variables to match.
 */
#include <Orvex/Effects/AccessSubscriptSeparate.h>

#include <algorithm>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/AccessVariableSeparate.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"

namespace Orvex {
namespace Effects {

bool AccessSubscriptSeparate::Init(TypeSpecifier type, const std::string& name, const std::string& mangledName,
                                   int length, int storageKind, const Expression* initializer) {
  _eType = type;
  _sName = name;
  _sNameMangled = mangledName;
  _iLength = length;
  _iStorageKind = storageKind;
  _pInitializer = initializer;
  // An initializer is accepted only with storage kind 0, which gives no storage qualifier. The
  // fields are already set when this answers false.
  if (initializer != nullptr && storageKind != 0) {
    ORVEX_ASSERT_AT(false, "false", "AccessSubscriptSeparate", __LINE__,
                    "Internal error: Initializer for the access should be defined only for member values.");
    return false;
  }
  return true;
}

bool AccessSubscriptSeparate::CollectDeclaration(Module* module) {
  if (module == nullptr) return false;
  Type* type = module->CreateType(_eType);
  type->SetArray(true);
  // A length of 0 or less is declared as 1, since a shader array needs a positive size; 5 stays 5.
  type->SetLength(module->CreateIntConstant(std::max(_iLength, 1)));
  // The module gets its own clone, so the stored initializer can serve further modules.
  AddGlobalVariable(module, type, _sNameMangled, StorageQualifierOfKind(_iStorageKind),
                    _pInitializer != nullptr ? _pInitializer->Clone(module) : nullptr);
  return true;
}

bool AccessSubscriptSeparate::VisitTransformations(ApplyVisitorDelegate& apply) {
  TVisitorSyntaxDelegate<Subscript, TIParentSyntax<Expression>> visitor(
      fastdelegate::MakeDelegate(this, &AccessSubscriptSeparate::_Rename));
  return apply(kClass_Subscript, &visitor);
}

// Only later calls of CollectDeclaration see the new length; arrays already declared keep theirs.
bool AccessSubscriptSeparate::_OnChangeLength(int length) {
  _iLength = length;
  return true;
}

// The identifier changes in place, so the parent link is not needed. A use of the name without a
// subscript is not touched here.
bool AccessSubscriptSeparate::_Rename(Subscript* subscript, TIParentSyntax<Expression>*) {
  if (Variable* variable = SubscriptedVariable(subscript, _sName)) variable->GetIdentifier()->SetString(_sNameMangled);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
