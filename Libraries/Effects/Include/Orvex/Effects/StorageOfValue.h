#pragma once
// What the storages over one owned value share: the value, the change-value
// and change-length listener sets, and the typed operations of the element
// type T, forwarded to the value (Value<T> or ValueBuffer<T>). Every write
// and length change that the value accepts is told to the listeners; their
// combined answer is the result, and the change stays either way.

#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/NotifyListeners.h>

namespace Orvex {
namespace Effects {

// The change-value and change-length listener sets of a storage; adding a
// delegate twice keeps it once, and every listener operation answers true.
class StorageListeners : public IStorage {
 public:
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
 protected:
  ~StorageListeners() override {
    _sListenersValue.Clear();
    _sListenersLength.Clear();
  }
  ListenerSet<ListenerValue> _sListenersValue;
  ListenerSet<ListenerLength> _sListenersLength;
};

template <class T, class ValueClass>
class StorageOfValue : public StorageListeners {
 public:
  using Element = T;

  StorageOfValue() = default;
  ~StorageOfValue() override { delete _pValue; }
  StorageOfValue(const StorageOfValue&) = delete;
  StorageOfValue& operator=(const StorageOfValue&) = delete;

  bool SetLength(int length) override {
    if (_pValue == nullptr || !_pValue->SetLength(length)) return false;
    return NotifyListeners(this->_sListenersLength, length);
  }
  int GetLength() override { return _pValue != nullptr ? _pValue->GetLength() : 0; }
  IValue* GetValue() override { return _pValue; }

  using IStorage::Get;
  using IStorage::Set;
  bool Set(const T* values, int count) override {
    if (_pValue == nullptr || !_pValue->SetArray(values, count)) return false;
    return NotifyListeners(this->_sListenersValue);
  }
  bool Set(const T& value, int index) override {
    if (_pValue == nullptr || !_pValue->Set(value, index)) return false;
    return NotifyListeners(this->_sListenersValue);
  }
  // False, out untouched, without a value or for an index outside it.
  bool Get(T& out, int index) override {
    if (_pValue == nullptr || index < 0 || index >= _pValue->GetLength()) return false;
    out = _pValue->Get(index);
    return true;
  }

 protected:
  ValueClass* _pValue = nullptr;
};

}  // namespace Effects
}  // namespace Orvex
