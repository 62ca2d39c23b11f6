#pragma once
// The prototype of a non-static array input of a built-in type: every shader
// instance gets its own array parameter, named by the declared name and the
// prototype's key text.

#include <Orvex/Effects/IPrototypeParameter.h>
#include <Orvex/Effects/IReferencePrototypeParameter.h>
#include <Orvex/Effects/ParameterValueArraySeparate.h>
#include <Orvex/Effects/PrototypeValue.h>

namespace Orvex {
namespace Effects {

class PrototypeParameterValueArray final
    : public PrototypeValue<IPrototypeParameter, ParameterValueArraySeparate, IReferencePrototypeParameter> {
 public:
  PrototypeParameterValueArray() : PrototypeValue("PrototypeParameterValueArray", "") {}

  // Stores both; the key comes from the manager. Always true.
  bool Init(IMgrEffects* manager, const VariableDeclaration* declaration) {
    _Init(manager, declaration, _DeclaredName(declaration));
    return true;
  }

  IParameter* CreateParameter(IShader*, Result* result) override { return _CreateObject(result); }
  // The record of the class record\'s graph: the one held, or a new one.
  IReferencePrototypeParameter* CreateReference(ReferencePrototypeShader* reference) override;
};

}  // namespace Effects
}  // namespace Orvex
