#pragma once
// The per-primitive value of a single-value parameter inside one graph: a
// private copy of the parameter's element, made by the parameter's record
// and applied to its one primitive in place of the shared value. Only the
// typed operations of the parameter's own type succeed.

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/ILocalParameter.h>
#include <Orvex/Effects/IStorage.h>

namespace Orvex {
namespace Effects {

class ReferenceParameterValueSingle;

class LocalParameterValueSingle : public ILocalParameter {
 public:
  LocalParameterValueSingle() = default;
  ~LocalParameterValueSingle() override;
  LocalParameterValueSingle(const LocalParameterValueSingle&) = delete;
  LocalParameterValueSingle& operator=(const LocalParameterValueSingle&) = delete;

  // Copies the current value of the record's parameter. Types without a
  // local value (the sampler3D and samplerCube codes among them) print
  // "LocalParameterValueSingle::Init TypeSpecifier\n" and fail.
  bool Init(IQVPrimitive* primitive, ReferenceParameterValueSingle* reference);
  // Tells the delete listeners, then forgets the record and the primitive
  // and deletes the storage.
  void Shutdown();

  bool AddListenerDelete(Listener& listener) override;
  bool RemoveListenerDelete(Listener& listener) override;
  IReferenceParameter* GetReferenceParameter() override;
  IQVPrimitive* GetQVPrimitive() override { return _pPrimitive; }

  using ILocalParameter::Get;
  using ILocalParameter::Set;
#define ORVEX_EFFECTS_LOCAL_FORWARD(T, P)                                                  \
  bool Set(const T* values, int count) override {                                          \
    return _pStorage != nullptr && _pStorage->Set(values, count);                          \
  }                                                                                        \
  bool Set(const T& value, int index) override {                                           \
    return _pStorage != nullptr && _pStorage->Set(value, index);                           \
  }                                                                                        \
  bool Set(const T& value) override { return _pStorage != nullptr && _pStorage->Set(value, 0); } \
  bool Get(T& out, int index) override { return _pStorage != nullptr && _pStorage->Get(out, index); } \
  bool Get(T& out) override { return _pStorage != nullptr && _pStorage->Get(out, 0); }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_LOCAL_FORWARD)
#undef ORVEX_EFFECTS_LOCAL_FORWARD

  // Writes the local element into the uniform at location of the primitive.
  virtual bool Apply(IQVPrimitive* primitive, IQVProgram* program, int location);

  // Told after every write that the storage accepted, so that the record can
  // have the new element reach the primitive.
  bool AddListenerChangeValue(Listener& listener);
  bool RemoveListenerChangeValue(Listener& listener);

 private:
  bool _OnChangeValue();

  ReferenceParameterValueSingle* _pReferenceParameter = nullptr;
  IQVPrimitive* _pPrimitive = nullptr;
  IStorage* _pStorage = nullptr;
  ListenerSet<Listener> _sListenersDelete;
  ListenerSet<Listener> _sListenersValue;
};

}  // namespace Effects
}  // namespace Orvex
