#pragma once
// The class-level description of an input; it creates the parameter of each
// shader instance and the per-graph record of the input.

#include <string>

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class IParameter;

class IPrototypeParameter {
 public:
  virtual ~IPrototypeParameter() {}
  virtual TypeSpecifier GetType() = 0;
  virtual std::string GetName() const = 0;
  virtual const std::string& GetNameMangled() const = 0;
  // Null on failure; the half-built parameter is destroyed.
  virtual IParameter* CreateParameter(IShader* owner, Result* result) = 0;
  virtual IReferencePrototypeParameter* CreateReference(ReferencePrototypeShader* reference) = 0;
  virtual bool DestroyReference(IReferencePrototypeParameter* reference) = 0;
};

}  // namespace Effects
}  // namespace Orvex
