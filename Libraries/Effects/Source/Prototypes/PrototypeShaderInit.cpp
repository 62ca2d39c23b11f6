// PrototypeShader::Init: the implemented interface, the static method table,
// the static parameters and members and the parameter and member prototypes.

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/Library.h>
#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/MemberValueSingleSeparate.h>
#include <Orvex/Effects/ParameterInterfaceArray.h>
#include <Orvex/Effects/ParameterInterfaceSingle.h>
#include <Orvex/Effects/ParameterValueArraySeparate.h>
#include <Orvex/Effects/PolicyAccessorStorage.h>
#include <Orvex/Effects/PrototypeMemberValueArray.h>
#include <Orvex/Effects/PrototypeMemberValueSingle.h>
#include <Orvex/Effects/PrototypeParameterInterfaceArray.h>
#include <Orvex/Effects/PrototypeParameterInterfaceSingle.h>
#include <Orvex/Effects/PrototypeParameterValueArray.h>
#include <Orvex/Effects/PrototypeParameterValueSingle.h>
#include <Orvex/Effects/MgrEffectsImpl.h>
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

#include "KeptIfInitialised.h"

namespace Orvex {
namespace Effects {

namespace {

const char* const kPrototypeShaderInitSource = "PrototypeShader";

// The line is passed as an argument to "%s", so a percent sign in it is printed as it stands.
void Debug(const char* line) {
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("%s", line);
}

std::string NameOf(const String* name) { return name != nullptr ? name->GetString() : std::string(); }

// Splits declarations into built-in and user types, and asserts that the type is one or the other.
// A missing type also trips the assert and then counts as not being a user type.
bool IsUserType(const VariableDeclaration* decl) {
  const Type* type = decl->GetType();
  const bool builtIn = type != nullptr && type->GetClass() == kClass_Type;
  const bool user = type != nullptr && type->GetClass() == kClass_UserType;
  ORVEX_ASSERT_AT(builtIn || user, "pMember->GetType()->GetClass() == kClass_UserType", kPrototypeShaderInitSource, __LINE__,
      nullptr);
  return user;
}

bool IsArray(const VariableDeclaration* decl) { return decl->GetType() != nullptr && decl->GetType()->IsArray(); }

// The cast holds only for a user type, so callers must have had true from IsUserType first.
std::string UserTypeName(const VariableDeclaration* decl) {
  return NameOf(static_cast<const UserType*>(decl->GetType())->GetName());
}

// The integer constant between the brackets, or 0 when there is none.
int DeclaredLength(const VariableDeclaration* decl) {
  // Only an integer constant node counts: [4] gives 4, while [] or a length written as an
  // expression gives 0.
  const Expression* length = decl->GetType() != nullptr ? decl->GetType()->GetLength() : nullptr;
  return length != nullptr && length->GetClass() == kClass_IntConstant
             ? static_cast<int>(static_cast<const IntConstant*>(length)->GetValue())
             : 0;
}

// Whether the class's function has the interface method's name, return type
// and parameter types; a static function implements a method too.
bool ImplementsMethod(FunctionPrototype* function, const FunctionPrototype* method) {
  if (function == nullptr) return false;
  const FunctionQualifier own = function->GetQualifier();
  // Equivalent is handed a function with the method's own qualifier, so that a static function is
  // not turned down for being static. The function belongs to the class definition, so its
  // qualifier must be put back before returning; _InitMethodNameTable and the code generation
  // depend on it.
  function->SetQualifier(method->GetQualifier());
  const bool equivalent = method->Equivalent(function);
  function->SetQualifier(own);
  return equivalent;
}

}  // namespace

// Runs in a fixed order: the interface must be resolved before its methods can be checked, and the
// inputs must exist before IsComplete can ask them. Returning true does not mean that shaders can
// be made yet, since a class with unbound static inputs is also accepted.
bool PrototypeShader::Init(Library* library, ClassDefinition* definition, Result* result) {
  _pLibrary = library;
  _pDefinition = definition;
  // Library and definition are set before this because name lookups and messages read them.
  // Shutdown clears both again when a step fails.
  if (!_InitInterface(result) || !_InitInterfaceMethods(result)) {
    Shutdown();
    return false;
  }
  // The table must be filled before _BuildCode, which takes the mangled names of methods and calls
  // from it.
  _InitMethodNameTable();
  if (!_InitParameters(result) || !_InitMembers(result) || !_InitPrototypeParameters(result) ||
      !_InitPrototypeMembers()) {
    Shutdown();
    return false;
  }
  // An incomplete class gets its static code and template when it becomes
  // complete (a structure change of a static input).
  if (!IsComplete()) return true;
  return _BuildCode(result);
}

// The class's own library is asked first and the manager only when that finds nothing, so an
// interface in the library hides one of the same name elsewhere. Null means that neither knows the
// name.
IPrototypeInterface* PrototypeShader::_ResolveInterface(const std::string& name) {
  IPrototypeInterface* interface = _pLibrary != nullptr ? _pLibrary->GetPrototypeInterface(name) : nullptr;
  IMgrEffects* manager = GetMgrEffects();
  if (interface == nullptr && manager != nullptr) interface = manager->GetPrototypeInterface(name);
  return interface;
}

// Follows the same order as _ResolveInterface, library before manager, but the second search goes
// through the manager's implementation object. Without a manager only the library is searched.
IPrototypeShader* PrototypeShader::_ResolveClass(const std::string& name, Result* result) {
  IPrototypeShader* found = _pLibrary != nullptr ? _pLibrary->GetPrototypeShader(name, result) : nullptr;
  IMgrEffects* manager = GetMgrEffects();
  MgrEffectsImpl* implementation = manager != nullptr ? manager->GetImplementation() : nullptr;
  if (found == nullptr && implementation != nullptr) found = implementation->FindPrototypeShader(name, result);
  return found;
}

// A type name may name an interface: no class of that name is no fault.
PrototypeShader::TypePrototypes PrototypeShader::_ResolveType(const std::string& name, Result* result) {
  TypePrototypes found;
  found.interface = _ResolveInterface(name);
  found.definition = _ResolveClass(name, result);
  return found;
}

bool PrototypeShader::_InitInterface(Result*) {
  const std::string name = NameOf(_pDefinition->GetInterface());
  // A class need not implement an interface; _pInterface then stays null and the later steps that
  // use it are skipped.
  if (_pDefinition->GetInterface() == nullptr) return true;
  ORVEX_ASSERT_AT(_pInterface == nullptr, "_pInterface == NULL", kPrototypeShaderInitSource, __LINE__, nullptr);
  _pInterface = _ResolveInterface(name);
  if (_pInterface != nullptr) return true;
  IMgrEffects* manager = GetMgrEffects();
  // The manager's console is preferred, with the global one as fallback, and either may be
  // missing. The failure goes to the console only, not into the Result.
  IMgrConsole* console =
      manager != nullptr && manager->GetConsole() != nullptr ? manager->GetConsole() : GetMgrConsole();
  if (console != nullptr)
    console->Debug("Failed to find interface %s while initializing PrototypeShader %s.\n", name.c_str(),
                   GetClassName().c_str());
  return false;
}

// Goes through all the interface's methods instead of stopping at the first gap, so that one run
// reports each missing method. Without a Result the class is still refused, just without messages.
bool PrototypeShader::_InitInterfaceMethods(Result* result) {
  if (_pInterface == nullptr) return true;
  const InterfaceDefinition* interface = _pInterface->GetDefinition();
  if (interface == nullptr) return true;
  bool complete = true;
  for (const FunctionPrototype* method : interface->GetMemberFunctions()) {
    bool implemented = false;
    for (FunctionDefinition* function : _pDefinition->GetMemberFunctions())
      implemented = implemented || ImplementsMethod(function->GetFunctionPrototype(), method);
    // One matching function is enough; extra functions in the class that match no interface method
    // are no error.
    if (implemented) continue;
    complete = false;
    if (result != nullptr)
      result->Add("Class \"%s\" is missing implementation of method \"%s\" from interface \"%s\"\n",
                  GetClassName().c_str(), NameOf(method->GetName()).c_str(), NameOf(interface->GetName()).c_str());
  }
  return complete;
}

// Maps each static method to the name it gets in generated code: Blend in class Lamp becomes
// Lamp_Blend. Overloads of Blend share that one entry, since the key is the name alone.
void PrototypeShader::_InitMethodNameTable() {
  const std::string prefix = GetClassName() + "_";
  for (const FunctionDefinition* function : _pDefinition->GetMemberFunctions()) {
    const FunctionPrototype* prototype = function->GetFunctionPrototype();
    if (prototype == nullptr || prototype->GetQualifier() != kFunction_Static) continue;
    const std::string name = NameOf(prototype->GetName());
    _mapStaticMethods.emplace(name, prefix + name);
  }
}

// Picks the static variables with input storage. The non-static inputs go to
// _InitPrototypeParameters, and static variables without a storage qualifier to _InitMembers.
bool PrototypeShader::_InitParameters(Result* result) {
  for (VariableDeclaration* decl : _pDefinition->GetMemberVariables()) {
    if (!decl->IsStatic() || decl->GetStorageQualifier() != kStorage_Input) continue;
    if (!_InitParameter(decl, GetClassName() + "_" + NameOf(decl->GetIdentifier()), result)) return false;
  }
  return true;
}

// Makes the parameter object that fits the declaration: value or interface, single or array. On
// failure nothing is added to the map.
bool PrototypeShader::_InitParameter(VariableDeclaration* decl, const std::string& mangled, Result* result) {
  IMgrEffects* manager = GetMgrEffects();
  IParameter* parameter = nullptr;
  if (!IsUserType(decl)) {
    if (IsArray(decl)) {
      auto* array = new ParameterValueArraySeparate();
      parameter = KeptIfInitialised(array, array->Init(manager, decl, mangled, result));
    } else {
      auto* single = new ParameterValueSingleSeparate();
      parameter = KeptIfInitialised(single, single->Init(manager, decl, mangled, result));
    }
  } else {
    const TypePrototypes type = _ResolveType(UserTypeName(decl), result);
    // An interface that is known but has no definition cannot be used, even if a class of the same
    // name was found.
    if (type.interface != nullptr && type.interface->GetDefinition() == nullptr) {
      Debug("PrototypeShader::_InitParameters Interface Definition\n");
      return false;
    }
    if (type.interface == nullptr && type.definition == nullptr) {
      Debug("PrototypeShader::_InitParameters Prototype Not Found\n");
      return false;
    }
    // A single input may be typed by an interface or by a class. It is given the class name and
    // not the mangled name that the value kinds get.
    if (!IsArray(decl)) {
      auto* single = new ParameterInterfaceSingle();
      parameter = KeptIfInitialised(single, single->Init(manager, decl, GetClassName(), result));
    } else if (type.interface != nullptr) {
      auto* array = new ParameterInterfaceArray();
      parameter = KeptIfInitialised(array, array->Init(manager, decl, type.interface->GetDefinition(),
                                                       NameOf(decl->GetIdentifier()), GetClassName(), 0, result));
    }
  }
  if (parameter == nullptr) return false;
  // From here the map owns the parameter and Shutdown deletes it. The key is the declared name
  // without the class prefix.
  _mapParameters[NameOf(decl->GetIdentifier())] = parameter;
  // A class that is incomplete now depends on this listener: binding the input changes its
  // structure, and that is when the code gets built.
  parameter->AddListenerChangeStructure(_dOnChangeStructureParameter);
  return true;
}

// Makes the static variables that are not inputs. Only built-in types are accepted; a user type
// makes Init fail as a whole.
bool PrototypeShader::_InitMembers(Result* result) {
  IMgrEffects* manager = GetMgrEffects();
  for (VariableDeclaration* decl : _pDefinition->GetMemberVariables()) {
    if (!decl->IsStatic() || decl->GetStorageQualifier() != kStorage_None) continue;
    if (IsUserType(decl)) {
      Debug("PrototypeShader::_InitMembers Interface types not supported\n");
      return false;
    }
    const std::string name = NameOf(decl->GetIdentifier());
    const std::string mangled = GetClassName() + "_" + name;
    IMember* member = nullptr;
    if (IsArray(decl)) {
      auto* array = new MemberValueArraySeparate();
      member = KeptIfInitialised(array, array->Init(manager, decl, mangled, result));
      // Arrays alone need a listener, because a new length changes the declaration in the
      // generated code, while a single value has no length to change.
      if (member != nullptr) member->AddListenerChangeLength(_dOnChangeStructureMember);
    } else {
      auto* single = new MemberValueSingleSeparate();
      member = KeptIfInitialised(single, single->Init(manager, decl, mangled, result));
    }
    if (member == nullptr) return false;
    _mapMembers[name] = member;
  }
  return true;
}

// Prepares the non-static inputs. These objects are prototypes: they describe an input that each
// shader instance has for itself, so there is no mangled name and no structure listener.
bool PrototypeShader::_InitPrototypeParameters(Result* result) {
  for (VariableDeclaration* decl : _pDefinition->GetMemberVariables()) {
    if (decl->IsStatic() || decl->GetStorageQualifier() != kStorage_Input) continue;
    if (!_InitPrototypeParameter(decl, result)) return false;
  }
  return true;
}

// Chooses between four prototype kinds in the same way as _InitParameter, but here an array of a
// class type is supported as well.
bool PrototypeShader::_InitPrototypeParameter(VariableDeclaration* decl, Result* result) {
  const std::string name = NameOf(decl->GetIdentifier());
  IPrototypeParameter* prototype = nullptr;
  if (!IsUserType(decl)) {
    if (IsArray(decl)) {
      auto* array = new PrototypeParameterValueArray();
      array->Init(GetMgrEffects(), decl);
      prototype = array;
    } else {
      auto* single = new PrototypeParameterValueSingle();
      single->Init(this, decl);
      prototype = single;
    }
  } else {
    const TypePrototypes type = _ResolveType(UserTypeName(decl), result);
    // The type name must lead to an interface or a class; otherwise there is nothing to describe
    // the input with, and Init fails.
    if (type.interface == nullptr && type.definition == nullptr) return false;
    if (type.interface != nullptr && type.interface->GetDefinition() == nullptr) {
      Debug(IsArray(decl) ? "PrototypeShader::_InitPrototypeParameterInterfaceArray Interface Definition NULL\n"
                          : "PrototypeShader::_InitPrototypeParameterInterfaceSingle Interface Definition NULL\n");
      return false;
    }
    if (IsArray(decl)) {
      auto* array = new PrototypeParameterInterfaceArray();
      // The interface is taken first when the name leads to both. The declared length goes along,
      // with 0 standing for an array that has no constant length.
      if (type.interface != nullptr)
        array->Init(name, decl, type.interface, DeclaredLength(decl));
      else
        array->Init(name, decl, type.definition, DeclaredLength(decl));
      prototype = array;
    } else {
      auto* single = new PrototypeParameterInterfaceSingle();
      if (type.interface != nullptr)
        single->Init(name, decl, type.interface);
      else
        single->Init(name, decl, type.definition);
      prototype = single;
    }
  }
  _mapPrototypeParameters[name] = prototype;
  return true;
}

// Prepares the non-static variables without a storage qualifier. As with static members, a user
// type is refused and makes Init fail.
bool PrototypeShader::_InitPrototypeMembers() {
  for (VariableDeclaration* decl : _pDefinition->GetMemberVariables()) {
    if (decl->IsStatic() || decl->GetStorageQualifier() != kStorage_None) continue;
    if (IsUserType(decl)) {
      Debug("PrototypeShader::_InitPrototypeMemberVariables Unsupported Interface Member Variable\n");
      return false;
    }
    IPrototypeMember* prototype = nullptr;
    if (IsArray(decl)) {
      auto* array = new PrototypeMemberValueArray();
      array->Init(GetMgrEffects(), decl);
      prototype = array;
    } else {
      auto* single = new PrototypeMemberValueSingle();
      single->Init(this, decl);
      prototype = single;
    }
    _mapPrototypeMembers[NameOf(decl->GetIdentifier())] = prototype;
  }
  return true;
}

}  // namespace Effects
}  // namespace Orvex
