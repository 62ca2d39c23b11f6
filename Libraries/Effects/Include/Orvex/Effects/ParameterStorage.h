#pragma once
// ParameterStorage<T>: a parameter's elements in host memory (one owned
// Value<T>), uploaded to a primitive as one plain uniform or uniform array.

#include <string>

#include <Orvex/Effects/StorageOfValue.h>
#include <Orvex/Effects/Value.h>

namespace Orvex {
namespace Effects {

template <class T>
class ParameterStorage : public StorageOfValue<T, Value<T>> {
 public:
  // Bool, int and float of length 1 go through the scalar uniform calls,
  // everything else through the array calls; program is not used.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program, const std::string& name,
             int location) override;

  // False when no value could be made (a negative length).
  bool Init(IMgrEffects* manager, int length, bool resizable) {
    _pMgrEffects = manager;
    delete this->_pValue;
    this->_pValue = static_cast<Value<T>*>(
        CreateValue(manager, ValueTraits<T>::kTypeSpecifier, length, resizable));
    return this->_pValue != nullptr;
  }
  virtual bool Shutdown() {
    delete this->_pValue;
    this->_pValue = nullptr;
    _pMgrEffects = nullptr;
    return true;
  }

 private:
  IMgrEffects* _pMgrEffects = nullptr;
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
