#pragma once
// ParameterStorage<T>: a parameter's elements in host memory (one owned
// Value<T>), uploaded to a primitive as one plain uniform or uniform array.

#include <string>

#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/Value.h>

namespace Orvex {
namespace Effects {

template <class T>
class ParameterStorage : public IStorage {
 public:
  using Element = T;

  ParameterStorage() = default;
  ~ParameterStorage() override {
    delete _pValue;
    _sListenersValue.Clear();
    _sListenersLength.Clear();
  }
  ParameterStorage(const ParameterStorage&) = delete;
  ParameterStorage& operator=(const ParameterStorage&) = delete;

  bool SetLength(int length) override {
    if (_pValue == nullptr || !_pValue->SetLength(length)) return false;
    return NotifyListeners(_sListenersLength, length);
  }
  int GetLength() override { return _pValue != nullptr ? _pValue->GetLength() : 0; }
  // Bool, int and float of length 1 go through the scalar uniform calls,
  // everything else through the array calls; program is not used.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program, const std::string& name,
             int location) override;
  bool AddListenerChangeValue(ListenerValue& listener) override {
    _sListenersValue.Add(listener);
    return true;
  }
  bool RemoveListenerChangeValue(ListenerValue& listener) override {
    _sListenersValue.Remove(listener);
    return true;
  }
  bool AddListenerChangeLength(ListenerLength& listener) override {
    _sListenersLength.Add(listener);
    return true;
  }
  bool RemoveListenerChangeLength(ListenerLength& listener) override {
    _sListenersLength.Remove(listener);
    return true;
  }
  IValue* GetValue() override { return _pValue; }

  using IStorage::Get;
  using IStorage::Set;
  bool Set(const T* values, int count) override {
    if (_pValue == nullptr || !_pValue->SetArray(values, count)) return false;
    return NotifyListeners(_sListenersValue);
  }
  bool Set(const T& value, int index) override {
    if (_pValue == nullptr || !_pValue->Set(value, index)) return false;
    return NotifyListeners(_sListenersValue);
  }
  // An index outside the elements gives the default element.
  bool Get(T& out, int index) override {
    if (_pValue != nullptr) out = _pValue->Get(index);
    return true;
  }

  bool Init(IMgrEffects* manager, int length, bool resizable) {
    _pMgrEffects = manager;
    delete _pValue;
    _pValue = static_cast<Value<T>*>(
        CreateValue(manager, ValueTraits<T>::kTypeSpecifier, length, resizable));
    return true;
  }
  virtual bool Shutdown() {
    delete _pValue;
    _pValue = nullptr;
    _pMgrEffects = nullptr;
    return true;
  }

 private:
  IMgrEffects* _pMgrEffects = nullptr;
  Value<T>* _pValue = nullptr;
  ListenerSet<ListenerValue> _sListenersValue;
  ListenerSet<ListenerLength> _sListenersLength;
};

// A new, initialised storage of the element type of the code (the thirteen
// value types; code 16 for texture handles); null for any other code.
IStorage* CreateParameterStorage(IMgrEffects* manager, TypeSpecifier type, int length, bool resizable);

// Defined for the thirteen value types in ParameterStorage.cpp.
#define ORVEX_EFFECTS_STORAGE_EXTERN(T, P) extern template class ParameterStorage<T>;
ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_STORAGE_EXTERN)
#undef ORVEX_EFFECTS_STORAGE_EXTERN

}  // namespace Effects
}  // namespace Orvex
