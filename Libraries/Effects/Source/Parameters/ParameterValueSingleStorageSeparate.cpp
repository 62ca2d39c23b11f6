/*
 * Holds a single parameter value in a storage of its own and exposes it to shaders as a separate
 * uniform. Init joins the given name and a fresh key into a mangled name, creates the storage and
 * evaluates the initializer into it. CollectShader declares the uniform under that mangled name,
 * and _ReplaceReference puts the same name into variables that refer to the parameter, so both
 * depend on an earlier Init. Changes reported by the storage are passed on to the value listeners.
 */
#include <Orvex/Effects/ParameterValueSingleStorageSeparate.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/IValue.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/NameTables.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ParameterStorage.h>
#include <Orvex/Effects/ParameterValueExpression.h>
#include <Orvex/Effects/ParentSyntax.h>
#include <Orvex/Effects/ReferenceParameterValueSingle.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>

#include "Parameters/GeneratedCode.h"
#include "Parameters/SingleValueStorage.h"

namespace Orvex {
namespace Effects {

ParameterValueSingleStorageSeparate::~ParameterValueSingleStorageSeparate() {
  Shutdown();
  _sListenersValue.Clear();
}

bool ParameterValueSingleStorageSeparate::Init(IMgrEffects* manager, const VariableDeclaration* decl,
                                               const std::string& name, Result* result) {
  ORVEX_ASSERT_AT(manager != nullptr, "pMgrEffects != NULL", __FILE__, __LINE__, nullptr);
  ORVEX_ASSERT_AT(decl != nullptr && decl->GetType() != nullptr, "pDecl != NULL", __FILE__, __LINE__, nullptr);
  // Repeats the asserted conditions as a plain check, so that bad arguments return false before a
  // member changes.
  if (manager == nullptr || decl == nullptr || decl->GetType() == nullptr) return false;
  // A second Init first gives back the storage and key of the previous one.
  if (_pMgrEffects != nullptr || _pStorage != nullptr) Shutdown();

  _pMgrEffects = manager;
  _pDecl = decl;
  _key = manager->CreateKey();
  _sNameMangled = name + _key.ToString();
  const TypeSpecifier type = decl->GetType()->GetTypeSpecifier();
  if (!_InitStorageLocalApplyValue(type)) {
    Shutdown();
    return false;
  }
  const Expression* initializer = decl->GetInitializer();
  if (initializer != nullptr &&
      !ParameterValueExpression::_InitializeValue(result, _pStorage, 0, type, initializer)) {
    if (result != nullptr) {
      result->Add("Initializer");
      result->Add("%s", GetName().c_str());
    }
    // Storage, key and name stay in place after a failed initializer; they are given back by
    // Shutdown, which the next Init and the destructor also run.
    return false;
  }
  return true;
}

// The storage goes first, while the manager it was created with is still set, and the key is
// destroyed before the manager pointer is dropped. The declaration is only forgotten, not deleted,
// and registered value listeners are kept for a later Init. Repeated calls do no harm, since the
// pointers are null by then.
void ParameterValueSingleStorageSeparate::Shutdown() {
  delete _pStorage;
  _pStorage = nullptr;
  _sNameMangled = "Shutdown";
  if (_pMgrEffects != nullptr) {
    _pMgrEffects->DestroyKey(_key);
    _key = Key::Null();
  }
  _pMgrEffects = nullptr;
  _pDecl = nullptr;
}

bool ParameterValueSingleStorageSeparate::_InitStorageLocalApplyValue(TypeSpecifier type) {
  IStorage* storage = CreateSingleValueStorage(_pMgrEffects, StorageTypeOfSingleValue(type), 1, false);
  if (storage == nullptr) return false;
  // The delegate points to this object. The storage holding it is owned here and deleted in
  // Shutdown, so it does not outlive the object.
  IStorage::ListenerValue listener = fastdelegate::MakeDelegate(this, &ParameterValueSingleStorageSeparate::_OnChangeValue);
  storage->AddListenerChangeValue(listener);
  _pStorage = storage;
  return true;
}

bool ParameterValueSingleStorageSeparate::_OnChangeValue() { return NotifyListeners(_sListenersValue, this); }

bool ParameterValueSingleStorageSeparate::AddListenerChangeValue(Listener& listener) {
  _sListenersValue.Add(listener);
  return true;
}

bool ParameterValueSingleStorageSeparate::RemoveListenerChangeValue(Listener& listener) {
  _sListenersValue.Remove(listener);
  return true;
}

// The caller receives a new record to be handed back through DestroyReference, which deletes it; a
// failed Init yields null.
IReferenceParameter* ParameterValueSingleStorageSeparate::CreateReference(IGraph* graph) {
  auto* record = new ReferenceParameterValueSingleSeparate();
  if (!record->Init(graph, this)) {
    delete record;
    return nullptr;
  }
  return record;
}

bool ParameterValueSingleStorageSeparate::DestroyReference(IReferenceParameter* reference) {
  delete reference;
  return true;
}

bool ParameterValueSingleStorageSeparate::CollectShader(Module* module) {
  if (module == nullptr) return false;
  AddGlobalVariable(module, module->CreateType(GetTypeSpecifier()), _sNameMangled, kStorage_Uniform);
  return true;
}

// Without a declaration, as after Shutdown, the answer is kType_Void.
TypeSpecifier ParameterValueSingleStorageSeparate::GetTypeSpecifier() {
  return _pDecl != nullptr && _pDecl->GetType() != nullptr ? _pDecl->GetType()->GetTypeSpecifier() : kType_Void;
}

std::string ParameterValueSingleStorageSeparate::GetType() { return TypeSpecifierToString(GetTypeSpecifier()); }

std::string ParameterValueSingleStorageSeparate::GetName() {
  return _pDecl != nullptr && _pDecl->GetIdentifier() != nullptr ? _pDecl->GetIdentifier()->GetString() : std::string();
}

bool ParameterValueSingleStorageSeparate::GetAsString(std::string& text, int index) const {
  IValue* value = _pStorage != nullptr ? _pStorage->GetValue() : nullptr;
  return value != nullptr && value->GetValueAsString(text, index);
}

bool ParameterValueSingleStorageSeparate::GetAsString(std::string& text) const {
  IValue* value = _pStorage != nullptr ? _pStorage->GetValue() : nullptr;
  return value != nullptr && value->GetValueAsString(text);
}

// Returns true in every case, and a variable of another name is left untouched, so true does not
// mean that something was replaced.
bool ParameterValueSingleStorageSeparate::_ReplaceReference(Variable* variable, TIParentSyntax<Expression>* parent) const {
  String* identifier = variable->GetIdentifier();
  if (_pDecl == nullptr || identifier == nullptr || identifier->GetString() != _pDecl->GetIdentifier()->GetString())
    return true;
  // The copy is renamed first, so the original keeps its name when the link accepts the
  // replacement.
  Variable* clone = variable->Clone(variable->GetModule());
  clone->GetIdentifier()->SetString(_sNameMangled);
  // A link that cannot take the replacement: rename the reference where it is.
  if (!ReplaceThrough(parent, clone)) identifier->SetString(_sNameMangled);
  return true;
}

}  // namespace Effects
}  // namespace Orvex
