/*
 * Describes a shader parameter declared in an interface or a shader definition and creates the
 * matching parameter objects, single or array. Init records the name, the declaration and one
 * owner, and takes the effects manager and a new key from that owner. CreateParameter later passes
 * these records to a new object, so Init has to run first. Shutdown, which the destructor also
 * runs, gives the key back and clears the pointers.
 */
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/ParameterInterfaceArray.h>
#include <Orvex/Effects/ParameterInterfaceSingle.h>
#include <Orvex/Effects/PrototypeParameterInterface.h>
#include <Orvex/Effects/PrototypeParameterInterfaceArray.h>
#include <Orvex/Effects/PrototypeParameterInterfaceSingle.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/IAssertHandler.h>

#include "KeptIfInitialised.h"

namespace Orvex {
namespace Effects {

namespace {

const char* const kPrototypeParameterInterfaceSource = "PrototypeParameterInterfaceSingle";

}  // namespace

PrototypeParameterInterface::~PrototypeParameterInterface() { Shutdown(); }

void PrototypeParameterInterface::_Init(const std::string& name, const VariableDeclaration* decl,
                                        IPrototypeInterface* interface, IPrototypeShader* definition) {
  _sName = name;
  _pDecl = decl;
  _pInterface = interface;
  _pClass = definition;
  // This remembers the kind of owner apart from the pointer, which Shutdown clears; the array form
  // chooses its Init call by it.
  _bInterface = interface != nullptr;
  // The interface is asked first, then the shader definition. With neither, the manager stays null
  // and the key is the null key.
  _pMgrEffects = interface != nullptr    ? interface->GetMgrEffects()
                 : definition != nullptr ? definition->GetMgrEffects()
                                         : nullptr;
  _key = _pMgrEffects != nullptr ? _pMgrEffects->CreateKey() : Key::Null();
  // The key's text follows the plain name, so parameters of the same name differ here as soon as
  // their keys do.
  _sNameMangled = name + _key.ToString();
}

void PrototypeParameterInterface::Shutdown() {
  // The key has to be given back while the manager pointer is still set. That pointer is null
  // afterwards, so a second call, such as the destructor's after an explicit Shutdown, destroys no
  // key twice.
  if (_pMgrEffects != nullptr) _pMgrEffects->DestroyKey(_key);
  _key = Key::Null();
  _pMgrEffects = nullptr;
  _pDecl = nullptr;
  _pInterface = nullptr;
  _pClass = nullptr;
}

// Takes ownership of the reference; a null pointer is harmless because delete ignores it.
bool PrototypeParameterInterface::DestroyReference(IReferencePrototypeParameter* reference) {
  delete reference;
  return true;
}

bool PrototypeParameterInterfaceSingle::Init(const std::string& name, const VariableDeclaration* declaration,
                                             IPrototypeInterface* interface) {
  const Expression* initializer = declaration != nullptr ? declaration->GetInitializer() : nullptr;
  // An initializer is expected to be a call whose type is a named user type. Each test depends on
  // the one before it, so the casts are made only once the class is known. A declaration without
  // an initializer skips all of this.
  if (initializer != nullptr) {
    const bool call = initializer->GetClass() == kClass_FunctionCall;
    ORVEX_ASSERT_AT(call, "_pDecl->GetInitializer()->GetClass() == kClass_FunctionCall", kPrototypeParameterInterfaceSource, __LINE__,
        nullptr);
    const Type* type = call ? static_cast<const FunctionCall*>(initializer)->GetType() : nullptr;
    const bool userType = type != nullptr && type->GetClass() == kClass_UserType;
    if (call) ORVEX_ASSERT_AT(userType, "pInit->GetType()->GetClass() == kClass_UserType", kPrototypeParameterInterfaceSource, __LINE__,
        nullptr);
    if (userType)
      ORVEX_ASSERT_AT(static_cast<const UserType*>(type)->GetName() != nullptr, "pType->GetName() != NULL", kPrototypeParameterInterfaceSource,
                      __LINE__, nullptr);
  }
  _Init(name, declaration, interface, nullptr);
  return true;
}

// Unlike the interface form, this one does not look at the initializer.
bool PrototypeParameterInterfaceSingle::Init(const std::string& name, const VariableDeclaration* declaration,
                                             IPrototypeShader* definition) {
  _Init(name, declaration, nullptr, definition);
  return true;
}

// The new object is initialised from the recorded declaration and the shader's key text, which is
// empty when there is no shader. If its Init fails, the object is deleted and the caller gets
// null.
IParameter* PrototypeParameterInterfaceSingle::CreateParameter(IShader* shader, Result* result) {
  auto* parameter = new ParameterInterfaceSingle();
  const std::string keyText = shader != nullptr ? shader->GetKeyString() : std::string();
  return KeptIfInitialised(parameter, parameter->Init(_pMgrEffects, _pDecl, keyText, result));
}

bool PrototypeParameterInterfaceArray::Init(const std::string& name, const VariableDeclaration* declaration,
                                            IPrototypeInterface* interface, int length) {
  _Init(name, declaration, interface, nullptr);
  // The length is stored as given and first used when CreateParameter hands it to the new array.
  _iLength = length;
  return true;
}

bool PrototypeParameterInterfaceArray::Init(const std::string& name, const VariableDeclaration* declaration,
                                            IPrototypeShader* definition, int length) {
  _Init(name, declaration, nullptr, definition);
  _iLength = length;
  return true;
}

IParameter* PrototypeParameterInterfaceArray::CreateParameter(IShader* shader, Result* result) {
  auto* parameter = new ParameterInterfaceArray();
  const std::string keyText = shader != nullptr ? shader->GetKeyString() : std::string();
  bool initialised = false;
  // The choice follows _bInterface and not the pointers, so an owner that is null still takes its
  // own branch and passes a null definition.
  if (_bInterface)
    initialised = parameter->Init(_pMgrEffects, _pDecl, _pInterface != nullptr ? _pInterface->GetDefinition() : nullptr,
                                  _sName, keyText, _iLength, result);
  else
    initialised = parameter->Init(_pMgrEffects, _pDecl, _pClass != nullptr ? _pClass->GetDefinition() : nullptr, _sName,
                                  keyText, _iLength, result);
  return KeptIfInitialised(parameter, initialised);
}

}  // namespace Effects
}  // namespace Orvex
