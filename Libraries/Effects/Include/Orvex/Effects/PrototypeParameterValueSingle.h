#pragma once
// The prototype of a non-static input of a built-in type that is not an array:
// every shader instance gets its own single-value parameter, named by the
// declared name and the prototype's key text.

#include <Orvex/Effects/IPrototypeParameter.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/IReferencePrototypeParameter.h>
#include <Orvex/Effects/PolicyAccessorStorage.h>
#include <Orvex/Effects/PrototypeValue.h>

namespace Orvex {
namespace Effects {

class PrototypeParameterValueSingle final
    : public PrototypeValue<IPrototypeParameter, ParameterValueSingleSeparate, IReferencePrototypeParameter> {
 public:
  PrototypeParameterValueSingle() : PrototypeValue("PrototypeParameterValueSingle", "uninitialized") {}

  // Stores both; the key comes from the manager. Always true.
  bool Init(IPrototypeShader* owner, const VariableDeclaration* declaration) {
    _Init(owner != nullptr ? owner->GetMgrEffects() : nullptr, declaration, _DeclaredName(declaration));
    return true;
  }

  IParameter* CreateParameter(IShader*, Result* result) override { return _CreateObject(result); }
  // The record of the class record\'s graph: the one held, or a new one.
  IReferencePrototypeParameter* CreateReference(ReferencePrototypeShader* reference) override;
};

}  // namespace Effects
}  // namespace Orvex
