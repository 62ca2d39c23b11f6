#pragma once
// The storage of an array parameter whose elements live in an API buffer
// (one owned ValueBuffer<T>), bound to primitives as a uniform block.

#include <string>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/Effects/StorageOfValue.h>
#include <Orvex/Effects/ValueBuffer.h>

namespace Orvex {
namespace Effects {

template <class Owner, class T>
class ParameterStorageBuffer : public StorageOfValue<T, ValueBuffer<T>> {
 public:
  // False when no value could be made; prints nothing itself.
  bool Init(IMgrEffects* manager, Owner* parameter, int length, bool resizable) {
    _pMgrEffects = manager;
    _pParameter = parameter;
    delete this->_pValue;
    this->_pValue = static_cast<ValueBuffer<T>*>(
        CreateValueBuffer(manager, ValueTraits<T>::kTypeSpecifier, length, resizable));
    return this->_pValue != nullptr;
  }

 protected:
  IMgrEffects* _pMgrEffects = nullptr;
  Owner* _pParameter = nullptr;
};

// Binds the value's buffer as the uniform block named by the owner's mangled
// name.
template <class Storage>
class ParameterStorageApplyBuffer : public Storage {
 public:
  // Without a buffer there is nothing to bind: printed, and true.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program, const std::string& name,
             int location) override {
    const std::string mangled = this->_pParameter != nullptr ? this->_pParameter->GetNameMangled() : name;
    IQVBuffer* buffer = this->_pValue != nullptr ? this->_pValue->GetBuffer() : nullptr;
    if (buffer == nullptr) {
      GetMgrConsole()->Debug("ParameterStorageApplyBuffer::Apply: Set Uniform Block impossible (%s) (NULL buffer)\n",
                             mangled.c_str());
      return true;
    }
    if (!primitive->SetUniformBlock(mangled, location, buffer)) {
      GetMgrConsole()->Debug("ParameterStorageApplyBuffer::Apply: Set Uniform Block failed (%s)\n", mangled.c_str());
      return false;
    }
    return true;
  }
};

}  // namespace Effects
}  // namespace Orvex
