#pragma once
// The prototype of a non-static input of an interface or class type that is
// not an array: every shader instance gets its own interface parameter.

#include <Orvex/Effects/PrototypeParameterInterface.h>

namespace Orvex {
namespace Effects {

class PrototypeParameterInterfaceSingle : public PrototypeParameterInterface {
 public:
  PrototypeParameterInterfaceSingle() : PrototypeParameterInterface(false) {}

  // The interface form: an initializer, when there is one, must be a
  // constructor call of a named class (asserted). Always true.
  bool Init(const std::string& name, const VariableDeclaration* declaration, IPrototypeInterface* interface);
  // The class form. Always true.
  bool Init(const std::string& name, const VariableDeclaration* declaration, IPrototypeShader* definition);

  // A ParameterInterfaceSingle initialised with the shader's key text.
  IParameter* CreateParameter(IShader* shader, Result* result) override;
  // A new record for every request; none is kept.
  IReferencePrototypeParameter* CreateReference(ReferencePrototypeShader* reference) override;
};

}  // namespace Effects
}  // namespace Orvex
