#pragma once
// The base of array-valued parameters: the manager and the change-value,
// change-length and change-structure listener sets, and the answers that
// every array parameter shares.

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IParameter.h>

namespace Orvex {
namespace Effects {

class ParameterValueArray : public IParameter {
 public:
  ParameterValueArray() = default;
  ~ParameterValueArray() override {
    _sListenersValue.Clear();
    _sListenersLength.Clear();
    _sListenersStructure.Clear();
  }
  ParameterValueArray(const ParameterValueArray&) = delete;
  ParameterValueArray& operator=(const ParameterValueArray&) = delete;

  bool AddListenerChangeValue(Listener& listener) override { return Insert(_sListenersValue, listener); }
  bool RemoveListenerChangeValue(Listener& listener) override { return Erase(_sListenersValue, listener); }
  bool AddListenerChangeStructure(Listener& listener) override { return Insert(_sListenersStructure, listener); }
  bool RemoveListenerChangeStructure(Listener& listener) override { return Erase(_sListenersStructure, listener); }

  bool IsComplete() const override { return true; }
  ParameterClass GetClass() override { return kClass_Value; }
  bool IsArray() const override { return true; }
  bool IsDefault(int index) const override { return false; }
  bool IsDefault() const override { return false; }

  virtual bool AddListenerChangeLength(Listener& listener) { return Insert(_sListenersLength, listener); }
  virtual bool RemoveListenerChangeLength(Listener& listener) { return Erase(_sListenersLength, listener); }
  // The name of the values' uniforms or uniform block in generated code.
  virtual std::string GetNameMangled() const = 0;

  bool Init(IMgrEffects* manager) {
    _pMgrEffects = manager;
    return true;
  }
  // The change-length listeners stay.
  void Shutdown() {
    _sListenersValue.Clear();
    _sListenersStructure.Clear();
    _pMgrEffects = nullptr;
  }

 protected:
  IMgrEffects* _pMgrEffects = nullptr;
  ListenerSet<Listener> _sListenersValue;
  ListenerSet<Listener> _sListenersLength;
  ListenerSet<Listener> _sListenersStructure;

 private:
  static bool Insert(ListenerSet<Listener>& set, Listener& listener) {
    set.Add(listener);
    return true;
  }
  static bool Erase(ListenerSet<Listener>& set, Listener& listener) {
    set.Remove(listener);
    return true;
  }
};

}  // namespace Effects
}  // namespace Orvex
