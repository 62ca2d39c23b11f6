#pragma once
// The layer of a single-value parameter that renames the class code's
// references to the input and uploads the value to a primitive.

#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/VisitorDelegates.h>

namespace Orvex {
namespace Effects {

template <class Base>
class FacadeParameterValueSingle : public Base {
 public:
  ~FacadeParameterValueSingle() override { this->Shutdown(); }

  // Hands the apply delegate one visitor of variables that replaces every
  // reference to the declared name by one to the mangled name.
  bool VisitTransformations(ApplyVisitorDelegate& apply) override {
    TVisitorSyntaxDelegate<Variable, TIParentSyntax<Expression>> visitor(
        fastdelegate::MakeDelegate(this, &FacadeParameterValueSingle::_ReplaceReference));
    return apply(kClass_Variable, &visitor);
  }

  // Writes the value into the uniform at location of the primitive.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program, int location) override {
    if (this->_pStorage == nullptr) return false;
    return this->_pStorage->Apply(primitive, program, this->_sNameMangled, location);
  }
};

}  // namespace Effects
}  // namespace Orvex
