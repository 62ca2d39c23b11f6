/*
 * Keeps a separate value for one parameter, starting as a copy of the parameter's current
 * elements. Init creates the storage, fills it and subscribes to it; later changes in the storage
 * reach this object's own value listeners through _OnChangeValue. Apply hands the stored value to
 * a program under the parameter's name. Shutdown announces the end to the delete listeners and
 * frees the storage, after which Apply answers false until another successful Init.
 */
#include <Orvex/Effects/LocalParameterValueSingle.h>

#include <algorithm>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/ReferenceParameterValueSingle.h>

#include "Parameters/SingleValueStorage.h"

namespace Orvex {
namespace Effects {

namespace {

// The codes that have a value type of their own.
bool HasLocalValue(TypeSpecifier type) {
  switch (type) {
    case kType_Float: case kType_Int: case kType_Bool:
    case kType_Vec2: case kType_Vec3: case kType_Vec4:
    case kType_IVec2: case kType_IVec3: case kType_IVec4:
    case kType_Mat3: case kType_Mat4: case kType_Sampler2D: case kType_Primitive:
      return true;
    default:
      return false;
  }
}

}  // namespace

LocalParameterValueSingle::~LocalParameterValueSingle() {
  // Shutdown leaves the value listeners registered, so they survive a Shutdown followed by a new
  // Init and are dropped only here.
  Shutdown();
  _sListenersValue.Clear();
}

bool LocalParameterValueSingle::Init(IQVPrimitive* primitive, ReferenceParameterValueSingle* reference) {
  IParameter* parameter = reference != nullptr ? reference->GetParameter() : nullptr;
  // A missing reference or parameter turns into kType_Void, which HasLocalValue refuses. Past that
  // check both pointers are known to be set.
  const TypeSpecifier type = parameter != nullptr ? parameter->GetTypeSpecifier() : kType_Void;
  if (!HasLocalValue(type)) {
    GetMgrConsole()->Debug("LocalParameterValueSingle::Init TypeSpecifier\n");
    return false;
  }
  _pReferenceParameter = reference;
  _pPrimitive = primitive;
  const int length = parameter->GetLength();
  IStorage* storage = CreateSingleValueStorage(reference->GetMgrEffects(), type, length, parameter->IsResizable());
  // The reference and primitive are already stored at this point and stay set after a failure
  // until Shutdown.
  if (storage == nullptr) return false;
  // The old pointer is overwritten without a delete, so a repeated Init needs a Shutdown first.
  _pStorage = storage;
  ORVEX_ASSERT_AT(storage->GetLength() == length, "pDest->GetLength() == pSource->GetLength()",
                  "Source/LocalParameterValueSingle", __LINE__, nullptr);
  // The smaller length bounds the copy if the assertion lets execution continue: 8 parameter
  // elements and a storage of 4 copy 4. Filling comes before subscribing, so the initial copy
  // notifies nobody.
  CopyElements(type, parameter, storage, std::min(length, storage->GetLength()));
  IStorage::ListenerValue listener = fastdelegate::MakeDelegate(this, &LocalParameterValueSingle::_OnChangeValue);
  storage->AddListenerChangeValue(listener);
  return true;
}

void LocalParameterValueSingle::Shutdown() {
  // Listeners are told while the reference and storage are still in place, so they can still query
  // this object. Clearing the list afterwards keeps the destructor's Shutdown from notifying them
  // again.
  NotifyListeners(_sListenersDelete, static_cast<ILocalParameter*>(this));
  _sListenersDelete.Clear();
  _pReferenceParameter = nullptr;
  _pPrimitive = nullptr;
  delete _pStorage;
  _pStorage = nullptr;
}

bool LocalParameterValueSingle::AddListenerDelete(Listener& listener) {
  _sListenersDelete.Add(listener);
  return true;
}

bool LocalParameterValueSingle::RemoveListenerDelete(Listener& listener) {
  _sListenersDelete.Remove(listener);
  return true;
}

bool LocalParameterValueSingle::AddListenerChangeValue(Listener& listener) {
  _sListenersValue.Add(listener);
  return true;
}

bool LocalParameterValueSingle::RemoveListenerChangeValue(Listener& listener) {
  _sListenersValue.Remove(listener);
  return true;
}

IReferenceParameter* LocalParameterValueSingle::GetReferenceParameter() { return _pReferenceParameter; }

bool LocalParameterValueSingle::Apply(IQVPrimitive* primitive, IQVProgram* program, int location) {
  IParameter* parameter = _pReferenceParameter != nullptr ? _pReferenceParameter->GetParameter() : nullptr;
  if (_pStorage == nullptr || parameter == nullptr) return false;
  // The name is read from the parameter on each call rather than kept here.
  return _pStorage->Apply(primitive, program, parameter->GetName(), location);
}

// Init binds this to the storage, which Shutdown deletes. The listeners receive this object, not
// the storage, and their combined answer goes back to the storage.
bool LocalParameterValueSingle::_OnChangeValue() {
  return NotifyListeners(_sListenersValue, static_cast<ILocalParameter*>(this));
}

}  // namespace Effects
}  // namespace Orvex
