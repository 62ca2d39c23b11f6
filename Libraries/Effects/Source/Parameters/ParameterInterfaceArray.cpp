/*
 * Keeps an array of shader objects bound to one interface or class parameter. Init sizes the array
 * and may fill it with default shaders built from the declaration's initializer; Set and SetLength
 * change it later. Bindings are counted per shader in _mBindings, so a shader in several slots is
 * watched once and let go with its last slot. Shaders created here are also listed in _sOwned and
 * destroyed when released, while those passed in by callers are only unbound. Changes to the
 * bindings, and structure changes or deletion of a bound shader, reach the structure listeners.
 */
#include <Orvex/Effects/ParameterInterfaceArray.h>

#include <vector>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ReferenceParameterInterfaceArray.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>

#include "Parameters/GeneratedCode.h"
#include "Parameters/InterfaceBinding.h"

namespace Orvex {
namespace Effects {

namespace {

const char kParameterInterfaceArraySource[] = "Source/ParameterInterfaceArray";

}  // namespace

ParameterInterfaceArray::~ParameterInterfaceArray() { Shutdown(); }

bool ParameterInterfaceArray::Init(IMgrEffects* manager, const VariableDeclaration* declaration,
                                   const InterfaceDefinition* interface, const std::string& name,
                                   const std::string&, int length, Result* result) {
  // Shutdown also clears _pInterface and _pClass, so it has to run before they are assigned.
  if (_pMgrEffects != nullptr || _pValue != nullptr) Shutdown();
  _pInterface = interface;
  _pClass = nullptr;
  if (_Init(manager, declaration, name, length, result)) return true;
  // A failure may come after some default shaders were created; Shutdown releases these together
  // with the key.
  Shutdown();
  return false;
}

// The same steps for a parameter declared with a class; exactly one of _pInterface and _pClass is
// set, and _GetMethods later chooses by that.
bool ParameterInterfaceArray::Init(IMgrEffects* manager, const VariableDeclaration* declaration,
                                   const ClassDefinition* definition, const std::string& name, const std::string&,
                                   int length, Result* result) {
  if (_pMgrEffects != nullptr || _pValue != nullptr) Shutdown();
  _pInterface = nullptr;
  _pClass = definition;
  if (_Init(manager, declaration, name, length, result)) return true;
  Shutdown();
  return false;
}

bool ParameterInterfaceArray::_Init(IMgrEffects* manager, const VariableDeclaration* declaration,
                                    const std::string& name, int length, Result* result) {
  if (manager == nullptr || declaration == nullptr || length < 0) return false;
  _pMgrEffects = manager;
  _pDecl = declaration;
  _key = manager->CreateKey();
  _sName = name;
  // The key makes the names distinct between parameters, and the uniform and the dispatch
  // functions are all built on this stem.
  _sNameMangled = "ParameterInterfaceArray" + _key.ToString();
  _sNameIndexMangled = _sNameMangled + "_Index";
  _sNameCount = _sNameMangled + "_Count";
  // Length 0 means that no size was given: one slot is made and the flag is true. Length 4 gives
  // four slots and false. Slots start as null.
  _pValue = new Value<IShader*>(length == 0 ? 1 : length, length == 0, nullptr);
  return declaration->GetInitializer() == nullptr || _InitInitializer(result);
}

// Returns the initializer as a constructor call of a user type, or null when it is something else.
// The caller must know that an initializer exists. Each assert is followed by an ordinary test, so
// a bad form is refused even where asserts do not stop.
const FunctionCall* ParameterInterfaceArray::_GetInitializerFunction(bool& isArray) const {
  isArray = false;
  const Expression* initializer = _pDecl->GetInitializer();
  ORVEX_ASSERT_AT(initializer->GetClass() == kClass_FunctionCall,
                  "pExpressionInit->GetClass() == kClass_FunctionCall", kParameterInterfaceArraySource, __LINE__,
                      nullptr);
  if (initializer->GetClass() != kClass_FunctionCall) return nullptr;
  const auto* call = static_cast<const FunctionCall*>(initializer);
  const Type* type = call->GetType();
  ORVEX_ASSERT_AT(type != nullptr && type->GetClass() == kClass_UserType,
                  "pTypeInit->GetClass() == kClass_UserType", kParameterInterfaceArraySource, __LINE__, nullptr);
  if (type == nullptr || type->GetClass() != kClass_UserType) return nullptr;
  ORVEX_ASSERT_AT(static_cast<const UserType*>(type)->GetName() != nullptr, "pUserTypeInit->GetName() != NULL",
                  kParameterInterfaceArraySource, __LINE__, nullptr);
  if (static_cast<const UserType*>(type)->GetName() == nullptr) return nullptr;
  isArray = type->IsArray();
  return call;
}

// An array constructor names a class for each element, while a single constructor is repeated over
// the whole array: one constructor on three slots creates three separate shaders.
bool ParameterInterfaceArray::_InitInitializer(Result* result) {
  bool isArray = false;
  const FunctionCall* call = _GetInitializerFunction(isArray);
  if (call == nullptr) return false;
  return isArray ? _InitInitializer_Multi(result, call) : _InitInitializer_Single(result, 0, GetLength(), call);
}

// Fills the slots from from up to but not including to. SetLength uses this range to fill only the
// slots it has added.
bool ParameterInterfaceArray::_InitInitializer_Single(Result* result, int from, int to, const FunctionCall* call) {
  const std::string className = ConstructedClassName(call);
  if (className.empty()) return false;
  for (int i = from; i < to; ++i)
    if (!_InitDefault(result, i, className)) return false;
  return true;
}

bool ParameterInterfaceArray::_InitInitializer_Multi(Result* result, const FunctionCall* call) {
  const int count = call->GetCountParameters();
  // The constructor's argument count decides the length. An array given no size starts with one
  // slot, so three arguments ask for SetLength(3); if the value refuses, the initializer does not
  // fit.
  if (GetLength() != count && !_pValue->SetLength(count)) {
    GetMgrConsole()->Debug("ParameterInterfaceArray::_InitInitializer Length Mismatch\n");
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const Expression* element = call->GetParameters()[i];
    if (element->GetClass() != kClass_FunctionCall) {
      GetMgrConsole()->Debug("ParameterInterfaceArray::_InitInitializer Expression Not A Constructor\n");
      return false;
    }
    if (!_InitDefault(result, i, ConstructedClassName(static_cast<const FunctionCall*>(element)))) return false;
  }
  return true;
}

// Creates one shader of the named class and binds it to an empty slot. It runs during Init or
// growth and does not notify; SetLength does so itself once all slots are filled.
bool ParameterInterfaceArray::_InitDefault(Result* result, int index, const std::string& className) {
  if (index < 0 || index >= GetLength()) {
    GetMgrConsole()->Debug("Value::Set Index Out of Bounds\n");
    return false;
  }
  IShader* shader = _pMgrEffects->CreateShader(className, result);
  if (shader == nullptr) {
    GetMgrConsole()->Debug("ParameterInterfaceArray::_InitInitializer Default Shader Construction\n");
    return false;
  }
  ORVEX_ASSERT_AT(_GetShader(index) == nullptr, "_pValue->Get( iParam ) == NULL", kParameterInterfaceArraySource, __LINE__,
      nullptr);
  // Ownership is recorded here, since _ReleaseShader destroys only shaders found in this set and
  // IsDefault answers from it.
  _sOwned.insert(shader);
  return _Set(shader, index);
}

void ParameterInterfaceArray::Shutdown() {
  // Cleared first, so nobody is notified about the slots emptied below.
  _sListenersStructure.Clear();
  if (_pValue != nullptr) {
    for (int i = 0; i < _pValue->GetLength(); ++i) {
      IShader* shader = _GetShader(i);
      if (shader == nullptr) continue;
      // The slot is emptied before the release, which may destroy the shader, so no slot points to
      // a dead object. A shader in two slots is released twice and goes with the second.
      _pValue->Set(nullptr, i);
      _ReleaseShader(shader);
    }
    delete _pValue;
    _pValue = nullptr;
  }
  _mBindings.clear();
  _sOwned.clear();
  _mCalledMethods.clear();
  // The manager has to stay set until here, because releasing the owned shaders above needs it as
  // well.
  if (_pMgrEffects != nullptr) {
    _pMgrEffects->DestroyKey(_key);
    _key = Key::Null();
  }
  _pMgrEffects = nullptr;
  _pInterface = nullptr;
  _pClass = nullptr;
  _pDecl = nullptr;
}

bool ParameterInterfaceArray::AddListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Add(listener);
  return true;
}

bool ParameterInterfaceArray::RemoveListenerChangeStructure(Listener& listener) {
  _sListenersStructure.Remove(listener);
  return true;
}

IReferenceParameter* ParameterInterfaceArray::CreateReference(IGraph* graph) {
  return MakeRecord<ReferenceParameterInterfaceArray>(graph, this);
}

bool ParameterInterfaceArray::DestroyReference(IReferenceParameter* reference) {
  delete reference;
  return true;
}

bool ParameterInterfaceArray::CollectConstructor(CompoundStatement* body) {
  for (int i = 0; i < GetLength(); ++i) AppendConstructorCall(body, _GetShader(i));
  return true;
}

bool ParameterInterfaceArray::IsComplete() const { return _IsComplete(); }

// One null slot or incomplete shader makes the whole array incomplete, but an array of length 0 is
// complete.
bool ParameterInterfaceArray::_IsComplete() const {
  for (int i = 0; i < GetLength(); ++i) {
    IShader* shader = _GetShader(i);
    if (shader == nullptr || !shader->IsComplete()) return false;
  }
  return true;
}

TypeSpecifier ParameterInterfaceArray::GetTypeSpecifier() {
  return _pValue != nullptr ? _pValue->GetTypeSpecifier() : kType_Void;
}

// Prefers the name in the bound definition and falls back on the type written in the declaration.
std::string ParameterInterfaceArray::GetType() {
  if (_pInterface != nullptr && _pInterface->GetName() != nullptr) return _pInterface->GetName()->GetString();
  if (_pClass != nullptr && _pClass->GetName() != nullptr) return _pClass->GetName()->GetString();
  return DeclaredUserTypeName(_pDecl);
}

// True only for a shader this object created; an empty slot or an index out of range gives false.
bool ParameterInterfaceArray::IsDefault(int index) const {
  IShader* shader = index >= 0 && index < GetLength() ? _GetShader(index) : nullptr;
  return shader != nullptr && _sOwned.count(shader) != 0;
}

bool ParameterInterfaceArray::GetAsString(std::string& text, int index) const {
  return _pValue != nullptr && _pValue->GetValueAsString(text, index);
}

bool ParameterInterfaceArray::GetAsString(std::string& text) const {
  return _pValue != nullptr && _pValue->GetValueAsString(text);
}

// A shader fits when either its interface or its class has the declared name, so a class-typed
// parameter accepts that class and an interface-typed one any class reporting that interface. The
// shader must not be null.
bool ParameterInterfaceArray::_FitsType(IShader* shader) {
  const std::string expected = DeclaredUserTypeName(_pDecl);
  if (shader->GetInterfaceName() == expected || shader->GetClassName() == expected) return true;
  AddResultMessage(_pMgrEffects, "Interface mismatch. Expected \"%s\" but got \"%s::%s\"", expected.c_str(),
                   shader->GetInterfaceName().c_str(), shader->GetClassName().c_str());
  return false;
}

bool ParameterInterfaceArray::Set(IShader* shader, int index) {
  if (index < 0 || index >= GetLength()) {
    GetMgrConsole()->Debug("ParameterInterfaceArray::Set Index Out of Bounds\n");
    AddResultMessage(_pMgrEffects, "Index (%d) out of bounds (length=%d)", index, GetLength());
    return false;
  }
  if (shader != nullptr && !_FitsType(shader)) return false;
  // Binding the shader that is already there changes nothing and does not notify.
  if (_GetShader(index) == shader) return true;
  if (!_Set(shader, index)) return false;
  return _FireChangeStructure();
}

// Replaces the whole array: with four slots and two shaders, slots 2 and 3 become null. Null
// entries are allowed and empty their slot. Types and count are checked before the first change,
// so a refused call leaves the bindings as they were. Listeners are called once at the end.
bool ParameterInterfaceArray::Set(IShader** shaders, int count) {
  if (count < 0 || (count > 0 && shaders == nullptr)) return false;
  for (int i = 0; i < count; ++i)
    if (shaders[i] != nullptr && !_FitsType(shaders[i])) return false;
  if (count > GetLength()) {
    GetMgrConsole()->Debug("Value::SetArray Array Out of Bounds\n");
    return false;
  }
  // The new bindings are counted before the old ones go, so that a shader
  // passed again stays watched and alive.
  for (int i = 0; i < count; ++i)
    if (shaders[i] != nullptr) _StartListeningShader(shaders[i]);
  // Holds one entry per filled slot, duplicates included, to match the counts. Swapping A and B
  // raises both counts from 1 to 2, and the releases bring them back to 1 without destroying
  // either.
  std::vector<IShader*> released;
  for (int i = 0; i < GetLength(); ++i) {
    if (IShader* old = _GetShader(i)) released.push_back(old);
    _pValue->Set(i < count ? shaders[i] : nullptr, i);
  }
  for (IShader* old : released) _ReleaseShader(old);
  return _FireChangeStructure();
}

bool ParameterInterfaceArray::Get(IShader*& out, int index) {
  if (index < 0 || index >= GetLength()) return false;
  out = _GetShader(index);
  return true;
}

bool ParameterInterfaceArray::Get(const IShader*& out, int index) const {
  if (index < 0 || index >= GetLength()) return false;
  out = _GetShader(index);
  return true;
}

bool ParameterInterfaceArray::SetLength(int length) {
  const int old = GetLength();
  if (length == old) return true;
  if (!IsResizable()) {
    GetMgrConsole()->Debug("Value::SetLength Not Resizable\n");
    return false;
  }
  if (length < 0) {
    GetMgrConsole()->Debug("ParameterInterfaceArray::SetLength Negative Length\n");
    return false;
  }
  // Surplus slots are emptied through _Set before the value shrinks, since afterwards their
  // shaders could no longer be found and released.
  for (int i = length; i < old; ++i)
    if (!_Set(nullptr, i)) return false;
  if (!_pValue->SetLength(length)) return false;
  // Growing from 2 to 4 fills slots 2 and 3 with default shaders when the initializer is a single
  // constructor. An array constructor says nothing about extra elements, so they stay null.
  if (length > old && _pDecl->GetInitializer() != nullptr) {
    bool isArray = false;
    const FunctionCall* call = _GetInitializerFunction(isArray);
    if (call != nullptr && !isArray && !_InitInitializer_Single(nullptr, old, length, call)) return false;
  }
  return _FireChangeStructure();
}

// Changes one slot and its binding counts without notifying, so that callers making several
// changes can notify once. The new shader is counted before the old one is released, and the slot
// is already overwritten when that release destroys a shader.
bool ParameterInterfaceArray::_Set(IShader* shader, int index) {
  if (_pValue == nullptr || index < 0 || index >= GetLength()) {
    GetMgrConsole()->Debug("Value::Set Index Out of Bounds\n");
    return false;
  }
  IShader* old = _GetShader(index);
  if (old == shader) return true;
  if (shader != nullptr) _StartListeningShader(shader);
  _pValue->Set(shader, index);
  if (old != nullptr) _ReleaseShader(old);
  return true;
}

void ParameterInterfaceArray::_StartListeningShader(IShader* shader) {
  // A new map entry starts at 0, so only the first binding gives 1 and adds the listeners. A
  // second slot with the same shader raises the count to 2 and stops here.
  if (++_mBindings[shader] > 1) return;
  IShader::Listener deleted = fastdelegate::MakeDelegate(this, &ParameterInterfaceArray::_OnDeleteShader);
  IShader::Listener structure = fastdelegate::MakeDelegate(this, &ParameterInterfaceArray::_OnChangeStructureShader);
  shader->AddListenerDelete(deleted);
  shader->AddListenerChangeStructure(structure);
}

// Undoes one _StartListeningShader. While other slots still hold the shader only the count falls,
// and a shader that is not in the map is ignored.
void ParameterInterfaceArray::_ReleaseShader(IShader* shader) {
  auto found = _mBindings.find(shader);
  if (found == _mBindings.end() || --found->second > 0) return;
  _mBindings.erase(found);
  IShader::Listener deleted = fastdelegate::MakeDelegate(this, &ParameterInterfaceArray::_OnDeleteShader);
  IShader::Listener structure = fastdelegate::MakeDelegate(this, &ParameterInterfaceArray::_OnChangeStructureShader);
  shader->RemoveListenerDelete(deleted);
  shader->RemoveListenerChangeStructure(structure);
  // The delete listener is already gone, so destroying an owned shader does not call back into
  // _OnDeleteShader. A shader from outside is left alive.
  if (_sOwned.erase(shader) != 0 && _pMgrEffects != nullptr) _pMgrEffects->DestroyShader(shader);
}

bool ParameterInterfaceArray::_OnDeleteShader(IShader* shader) {
  // The dying shader is not asked to drop the listeners.
  for (int i = 0; i < GetLength(); ++i)
    if (_GetShader(i) == shader) _pValue->Set(nullptr, i);
  // Both records are dropped directly, without _ReleaseShader, which would try to destroy an owned
  // shader that is already being deleted.
  _mBindings.erase(shader);
  _sOwned.erase(shader);
  return _FireChangeStructure();
}

// A bound shader's structure is part of this parameter's, so its change is passed on.
bool ParameterInterfaceArray::_OnChangeStructureShader(IShader*) { return _FireChangeStructure(); }

bool ParameterInterfaceArray::_FireChangeStructure() {
  return NotifyListeners(_sListenersStructure, static_cast<IParameter*>(this));
}

}  // namespace Effects
}  // namespace Orvex
