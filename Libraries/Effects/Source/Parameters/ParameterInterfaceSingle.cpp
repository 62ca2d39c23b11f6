/*
 * Binds one shader object to a variable whose declared type names a class or an interface, and
 * rewrites method calls on that variable into calls to the bound shader's mangled functions. Init
 * creates the single value slot and, if the declaration has an initializer, a default shader that
 * this object owns; Set swaps the binding after a type check. Listeners on the bound shader clear
 * the slot when it dies and pass its structure changes on to the parameter's own listeners. Init
 * fills the declaration, slot and manager pointers and Shutdown clears them, so binding and call
 * rewriting belong between the two.
 */
#include <Orvex/Effects/PrototypeShader.h>
#include <Orvex/Effects/ParameterInterfaceSingle.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IPrototypeInterface.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ReferenceParameterInterfaceSingle.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/Effects/VisitorDelegates.h>

#include "Parameters/GeneratedCode.h"
#include "Parameters/InterfaceBinding.h"

namespace Orvex {
namespace Effects {

namespace {

const char kParameterInterfaceSingleSource[] = "Source/ParameterInterfaceSingle";

}  // namespace

ParameterInterfaceSingle::~ParameterInterfaceSingle() { Shutdown(); }

// A null manager or declaration is refused before any state changes. A repeated Init goes through
// Shutdown first, which also drops the registered structure listeners, so they must be added again
// afterwards.
bool ParameterInterfaceSingle::Init(IMgrEffects* manager, const VariableDeclaration* declaration, const std::string&,
                                    Result* result) {
  if (manager == nullptr || declaration == nullptr) return false;
  if (_pMgrEffects != nullptr || _pValue != nullptr) Shutdown();
  _pMgrEffects = manager;
  _pDecl = declaration;
  _key = manager->CreateKey();
  _sNameMangled = "ParameterInterfaceSingle" + _key.ToString();
  _sNameIndexMangled = _sNameMangled + "_Index";
  // The slot has to exist before the initializer runs, because _InitInitializer binds its shader
  // through Set, which fails without one.
  _pValue = new Value<IShader*>(1, false, nullptr);
  // No initializer is a valid start: the slot stays null and IsComplete reports false until a
  // shader is set.
  if (declaration->GetInitializer() == nullptr) return true;
  if (_InitInitializer(result)) return true;
  Shutdown();
  return false;
}

// Builds the default shader from an initializer that calls a user type. With "ILight light =
// PointLight()" the name taken is "PointLight", and Set then accepts the new shader if its class
// or its interface is called "ILight".
bool ParameterInterfaceSingle::_InitInitializer(Result* result) {
  const Expression* initializer = _pDecl->GetInitializer();
  ORVEX_ASSERT_AT(initializer->GetClass() == kClass_FunctionCall,
                  "_pDecl->GetInitializer()->GetClass() == kClass_FunctionCall", kParameterInterfaceSingleSource, __LINE__,
                      nullptr);
  // Repeats the assert as a plain test, so that the cast below is not reached with another node
  // class if the assert handler lets execution go on.
  if (initializer->GetClass() != kClass_FunctionCall) return false;
  const Type* type = static_cast<const FunctionCall*>(initializer)->GetType();
  ORVEX_ASSERT_AT(type != nullptr && type->GetClass() == kClass_UserType,
                  "pInit->GetType()->GetClass() == kClass_UserType", kParameterInterfaceSingleSource, __LINE__,
                      nullptr);
  if (type == nullptr || type->GetClass() != kClass_UserType) return false;
  const String* typeName = static_cast<const UserType*>(type)->GetName();
  ORVEX_ASSERT_AT(typeName != nullptr, "pType->GetName() != NULL", kParameterInterfaceSingleSource, __LINE__, nullptr);
  if (typeName == nullptr) return false;

  IShader* shader = _pMgrEffects->CreateShader(typeName->GetString(), result);
  if (shader == nullptr) {
    GetMgrConsole()->Debug("ParameterInterfaceSingle::_InitInitializer Create Shader\n");
    return false;
  }
  if (!Set(shader)) {
    // Refused by the type check: nobody else holds it.
    _pMgrEffects->DestroyShader(shader);
    return false;
  }
  // Must follow Set, which clears the flag on each new binding. From here on Shutdown or a later
  // Set destroys this shader, while one supplied by a caller is only disconnected.
  _bDefault = true;
  return true;
}

// Can run more than once, since each step tests its pointer and then nulls it. The manager pointer
// goes last because both the default shader and the key are given back through it.
void ParameterInterfaceSingle::Shutdown() {
  _pDecl = nullptr;
  if (_pValue != nullptr) {
    if (IShader* shader = _GetShader()) {
      // Listeners come off before the shader is destroyed, so its destruction cannot call back
      // into _OnDeleteShader while the slot is being torn down.
      _DisconnectShader(shader);
      if (_bDefault && _pMgrEffects != nullptr) _pMgrEffects->DestroyShader(shader);
    }
    delete _pValue;
    _pValue = nullptr;
  }
  _bDefault = false;
  _sListenersStructure.Clear();
  if (_pMgrEffects != nullptr) {
    _pMgrEffects->DestroyKey(_key);
    _key = Key::Null();
    _pMgrEffects = nullptr;
  }
}

bool ParameterInterfaceSingle::AddListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Add(listener);
  return true;
}

bool ParameterInterfaceSingle::RemoveListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Remove(listener);
  return true;
}

IReferenceParameter* ParameterInterfaceSingle::CreateReference(IGraph* graph) {
  return MakeRecord<ReferenceParameterInterfaceSingle>(graph, this);
}

bool ParameterInterfaceSingle::DestroyReference(IReferenceParameter* reference) {
  delete reference;
  return true;
}

bool ParameterInterfaceSingle::CollectConstructor(CompoundStatement* body) {
  AppendConstructorCall(body, _GetShader());
  return true;
}

// Hands _ReplaceReference to the visitor for FunctionSelection nodes, so each "object.method()" it
// meets is checked and, if it goes through this parameter, replaced.
bool ParameterInterfaceSingle::VisitTransformations(ApplyVisitorDelegate& apply) {
  TVisitorSyntaxDelegate<FunctionSelection, TIParentSyntax<Expression>> visitor(
      fastdelegate::MakeDelegate(this, &ParameterInterfaceSingle::_ReplaceReference));
  return apply(kClass_FunctionSelection, &visitor);
}

// Gives only the verdict of _Admit and changes nothing in the syntax tree. A call on some other
// object also yields true, as this parameter has no objection to it.
bool ParameterInterfaceSingle::CheckCall(const InputCall& call) {
  bool through = false;
  return _Admit(call.selection, through);
}

// Decides whether a method call may stand, and reports in "through" whether it is made on this
// parameter. For a parameter named "light", "other.Color()" returns true with through false, while
// "light.Color()" sets through and then needs a bound shader that has the method.
bool ParameterInterfaceSingle::_Admit(const FunctionSelection* selection, bool& through) {
  through = false;
  const Expression* object = selection->GetExpression();
  if (object == nullptr || object->GetClass() != kClass_Variable) return true;
  const String* identifier = static_cast<const Variable*>(object)->GetIdentifier();
  if (identifier == nullptr || _pDecl == nullptr || _pDecl->GetIdentifier() == nullptr ||
      identifier->GetString() != _pDecl->GetIdentifier()->GetString())
    return true;
  through = true;
  const FunctionCall* method = selection->GetFunction();
  IShader* shader = _GetShader();
  // Without a bound shader there is no class to resolve the method in, so the call is refused,
  // here without adding a message.
  if (method == nullptr || method->GetName() == nullptr || shader == nullptr) return false;

  const std::string& methodName = method->GetName()->GetString();
  const std::string expected = DeclaredUserTypeName(_pDecl);
  // Applies when the variable is declared by interface: a method that only the class has is
  // refused, even though the bound object could run it. A variable declared by class name skips
  // this step.
  if (expected == shader->GetInterfaceName()) {
    // The interface the bound class implements: another library may declare
    // an interface of the same name. The manager's is only a fallback.
    const auto* bound = dynamic_cast<const PrototypeShader*>(shader->GetPrototype());
    const IPrototypeInterface* prototype = bound != nullptr ? bound->GetInterface() : nullptr;
    if (prototype == nullptr) prototype = _pMgrEffects->GetPrototypeInterface(expected);
    if (prototype != nullptr && !prototype->HasMethod(methodName)) {
      AddResultMessage(_pMgrEffects, "%s: Interface \"%s\" has no method named \"%s\".\n",
                       LocationRangeToString(selection->GetRange()).c_str(), expected.c_str(), methodName.c_str());
      return false;
    }
  }
  // Runs for both kinds of declaration, since a method listed by the interface may still be absent
  // from the class.
  if (!shader->HasMethod(methodName)) {
    AddResultMessage(_pMgrEffects, "%s: Class \"%s\" has no method named \"%s\".\n",
                     LocationRangeToString(selection->GetRange()).c_str(), shader->GetClassName().c_str(),
                     methodName.c_str());
    return false;
  }
  return true;
}

// Returns false for a refused call and true without a change for a call on another object. Once
// _Admit has set through and returned true, the method, its name and the bound shader are known to
// be non-null, which the code below relies on.
bool ParameterInterfaceSingle::_ReplaceReference(FunctionSelection* selection, TIParentSyntax<Expression>* parent) {
  bool through = false;
  if (!_Admit(selection, through)) return false;
  if (!through) return true;
  const FunctionCall* method = selection->GetFunction();
  Module* module = selection->GetModule();
  // Works on a clone so that the arguments carry over and the original node stays intact until the
  // whole selection is replaced. Only the name differs: "light.Color(x)" becomes a call of the
  // mangled name with x.
  FunctionCall* call = method->Clone(module);
  call->SetName(module->CreateString(_GetShader()->GetMethodMangled(method->GetName()->GetString()).c_str()));
  return ReplaceThrough(parent, call);
}

bool ParameterInterfaceSingle::IsComplete() const {
  IShader* shader = _GetShader();
  return shader != nullptr && shader->IsComplete();
}

TypeSpecifier ParameterInterfaceSingle::GetTypeSpecifier() {
  return _pValue != nullptr ? _pValue->GetTypeSpecifier() : kType_Void;
}

std::string ParameterInterfaceSingle::GetType() {
  const bool userType = _pDecl != nullptr && _pDecl->GetType() != nullptr &&
                        _pDecl->GetType()->GetClass() == kClass_UserType;
  ORVEX_ASSERT_AT(userType, "_pDecl->GetType()->GetClass() == kClass_UserType", kParameterInterfaceSingleSource, __LINE__,
      nullptr);
  return userType ? DeclaredUserTypeName(_pDecl) : std::string();
}

std::string ParameterInterfaceSingle::GetName() {
  return _pDecl != nullptr && _pDecl->GetIdentifier() != nullptr ? _pDecl->GetIdentifier()->GetString()
                                                                 : std::string();
}

bool ParameterInterfaceSingle::GetAsString(std::string& text, int index) const {
  return _pValue != nullptr && _pValue->GetValueAsString(text, index);
}

bool ParameterInterfaceSingle::GetAsString(std::string& text) const {
  return _pValue != nullptr && _pValue->GetValueAsString(text);
}

// Null unbinds and skips the type check. A shader passes if either its class name or its interface
// name equals the declared type; a mismatch leaves the current binding untouched.
bool ParameterInterfaceSingle::Set(IShader* shader) {
  if (shader != nullptr) {
    const std::string expected = DeclaredUserTypeName(_pDecl);
    if (shader->GetClassName() != expected && shader->GetInterfaceName() != expected) {
      AddResultMessage(_pMgrEffects, "Input type mismatch. Expected \"%s\" but got \"%s::%s\"\n", expected.c_str(),
                       shader->GetInterfaceName().c_str(), shader->GetClassName().c_str());
      return false;
    }
  }
  IShader* bound = _GetShader();
  // Setting the shader already bound must stop here: going on would destroy a default shader and
  // then store the dead pointer. It also keeps the ownership flag as it was and notifies nobody.
  if (shader == bound && _pValue != nullptr) return true;
  if (bound != nullptr) {
    _DisconnectShader(bound);
    if (_bDefault && _pMgrEffects != nullptr) _pMgrEffects->DestroyShader(bound);
  }
  _bDefault = false;
  if (_pValue == nullptr) {
    GetMgrConsole()->Debug("Value::Set Index Out of Bounds\n");
    return false;
  }
  _pValue->Set(shader, 0);
  // Connected only after it is stored, because _OnDeleteShader compares the dying shader with the
  // slot.
  if (shader != nullptr) _ConnectShader(shader);
  return _FireChangeStructure();
}

bool ParameterInterfaceSingle::Set(IShader* shader, int index) { return index == 0 && Set(shader); }

// Succeeds even when nothing is bound, so callers must test the pointer they receive.
bool ParameterInterfaceSingle::Get(IShader*& out) {
  out = _GetShader();
  return true;
}

// There is one element, so an index other than 0 returns false and leaves the output unwritten.
bool ParameterInterfaceSingle::Get(IShader*& out, int index) { return index == 0 && Get(out); }

bool ParameterInterfaceSingle::_ConnectShader(IShader* shader) {
  IShader::Listener deleted = fastdelegate::MakeDelegate(this, &ParameterInterfaceSingle::_OnDeleteShader);
  IShader::Listener structure = fastdelegate::MakeDelegate(this, &ParameterInterfaceSingle::_OnChangeStructureShader);
  shader->AddListenerDelete(deleted);
  shader->AddListenerChangeStructure(structure);
  return true;
}

// Rebuilds the same object and method pairs that _ConnectShader registered; a listener added there
// must be removed here too, or the shader could call a parameter that is gone.
bool ParameterInterfaceSingle::_DisconnectShader(IShader* shader) {
  IShader::Listener deleted = fastdelegate::MakeDelegate(this, &ParameterInterfaceSingle::_OnDeleteShader);
  IShader::Listener structure = fastdelegate::MakeDelegate(this, &ParameterInterfaceSingle::_OnChangeStructureShader);
  shader->RemoveListenerDelete(deleted);
  shader->RemoveListenerChangeStructure(structure);
  return true;
}

bool ParameterInterfaceSingle::_OnChangeStructureShader(IShader*) { return _FireChangeStructure(); }

bool ParameterInterfaceSingle::_OnDeleteShader(IShader* shader) {
  const bool bound = shader == _GetShader();
  ORVEX_ASSERT_AT(bound, "pShader == _pValue->Get()", kParameterInterfaceSingleSource, __LINE__, nullptr);
  // The dying shader is not asked to drop the listeners; another bound
  // shader is left as it is.
  if (_pValue == nullptr) GetMgrConsole()->Debug("Value::Set Index Out of Bounds\n");
  else if (bound) _pValue->Set(nullptr, 0);
  // The shader is already being deleted, so ownership is given up to keep a later Set or Shutdown
  // from destroying it again.
  if (bound) _bDefault = false;
  return _FireChangeStructure();
}

bool ParameterInterfaceSingle::_FireChangeStructure() {
  return NotifyListeners(_sListenersStructure, static_cast<IParameter*>(this));
}

}  // namespace Effects
}  // namespace Orvex
