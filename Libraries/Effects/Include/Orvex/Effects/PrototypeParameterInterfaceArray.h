#pragma once
// The prototype of a non-static array input of an interface or class type:
// every shader instance gets its own interface array of the declared length
// (0 for an unsized array).

#include <Orvex/Effects/PrototypeParameterInterface.h>

namespace Orvex {
namespace Effects {

class PrototypeParameterInterfaceArray : public PrototypeParameterInterface {
 public:
  PrototypeParameterInterfaceArray() : PrototypeParameterInterface(true) {}

  // Always true.
  bool Init(const std::string& name, const VariableDeclaration* declaration, IPrototypeInterface* interface,
            int length);
  bool Init(const std::string& name, const VariableDeclaration* declaration, IPrototypeShader* definition, int length);

  // A ParameterInterfaceArray over the interface's (or class's) definition.
  IParameter* CreateParameter(IShader* shader, Result* result) override;
  // A new record for every request; none is kept.
  IReferencePrototypeParameter* CreateReference(ReferencePrototypeShader* reference) override;
  int GetLength() const { return _iLength; }

 private:
  int _iLength = 0;
};

}  // namespace Effects
}  // namespace Orvex
