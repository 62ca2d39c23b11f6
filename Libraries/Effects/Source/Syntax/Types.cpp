/*
 * Ties types and function parameters to their Module: constructors register the node, and
 * destructors release the children and Strings it owns before the node is forgotten.
 */
#include <Orvex/Effects/Types.h>

#include <Orvex/Effects/Expressions.h>

#include "Syntax/NodeOwnership.h"

namespace Orvex {
namespace Effects {

Type::Type(Module* module, TypeSpecifier specifier)
    : _pModule(module), _eTypeSpecifier(specifier), _ePrecision(kPrecision_None), _bArray(false), _pLength(nullptr) {
  NodeRegistry::Adopt(module, this);
}
Type::~Type() {
  DeleteChild(_pModule, _pLength);
  NodeRegistry::Forget(_pModule, this);
}
bool Type::SetLength(Expression* length) { return ReplaceChild(_pModule, _pLength, length); }

UserType::UserType(Module* module, String* name) : Type(module, kType_UserDefined), _pName(name) {}
// Runs before ~Type, so the Module pointer kept in the base can still be read.
UserType::~UserType() { ReleaseString(GetModule(), _pName); }
void UserType::SetName(String* name) {
  // Without this early return, setting the String already held would destroy it and then store the
  // dead pointer.
  if (name == _pName) return;
  ReleaseString(GetModule(), _pName);
  _pName = name;
}

FunctionParameter::FunctionParameter(Module* module, Type* type)
    : _pModule(module), _pType(type), _pName(nullptr), _eQualifier(kParameter_None) {
  NodeRegistry::Adopt(module, this);
}
FunctionParameter::~FunctionParameter() {
  DeleteChild(_pModule, _pType);
  ReleaseString(_pModule, _pName);
  NodeRegistry::Forget(_pModule, this);
}
void FunctionParameter::SetName(String* name) {
  if (name == _pName) return;
  ReleaseString(_pModule, _pName);
  _pName = name;
}

}  // namespace Effects
}  // namespace Orvex
