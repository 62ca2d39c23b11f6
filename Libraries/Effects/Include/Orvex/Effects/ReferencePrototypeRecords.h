#pragma once
// The records of input and member prototypes inside one graph. Each keeps
// its prototype and the class record it was made for (whose graph it
// answers); the value-array kinds and the single-value input keep
// structure listeners (nothing in the system fires them), the others
// accept listeners without keeping them. The single-value input refuses
// types a graph cannot upload and registers an apply with the graph.

#include <Orvex/Effects/IReferencePrototypeMember.h>
#include <Orvex/Effects/IReferencePrototypeParameter.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {
namespace Effects {

class PrototypeMemberValueArray;
class PrototypeMemberValueSingle;
class PrototypeParameterInterfaceArray;
class PrototypeParameterInterfaceSingle;
class PrototypeParameterValueArray;
class PrototypeParameterValueSingle;

template <class Interface, class Prototype, bool KeepsListeners>
class ReferencePrototypeRecord : public Interface {
 public:
  using Listener = typename Interface::Listener;

  ReferencePrototypeRecord() = default;
  ~ReferencePrototypeRecord() override { _setListeners.Clear(); }
  ReferencePrototypeRecord(const ReferencePrototypeRecord&) = delete;
  ReferencePrototypeRecord& operator=(const ReferencePrototypeRecord&) = delete;

  // Stores both; true.
  bool Init(Prototype* prototype, ReferencePrototypeShader* record) {
    _pPrototype = prototype;
    _pRecord = record;
    return true;
  }
  bool AddListenerChangeStructure(Listener& listener) override {
    if (KeepsListeners) _setListeners.Add(listener);
    return true;
  }
  bool RemoveListenerChangeStructure(Listener& listener) override {
    if (KeepsListeners) _setListeners.Remove(listener);
    return true;
  }
  IGraph* GetGraph() override { return _pRecord != nullptr ? _pRecord->GetGraph() : nullptr; }
  Prototype* GetPrototype() const { return _pPrototype; }
  ReferencePrototypeShader* GetReferencePrototypeShader() const { return _pRecord; }
  size_t GetCountListeners() const { return _setListeners.Size(); }

 protected:
  Prototype* _pPrototype = nullptr;
  ReferencePrototypeShader* _pRecord = nullptr;
  ListenerSet<Listener> _setListeners;
};

using ReferencePrototypeParameterValueArray =
    ReferencePrototypeRecord<IReferencePrototypeParameter, PrototypeParameterValueArray, true>;
using ReferencePrototypeParameterInterfaceSingle =
    ReferencePrototypeRecord<IReferencePrototypeParameter, PrototypeParameterInterfaceSingle, false>;
using ReferencePrototypeParameterInterfaceArray =
    ReferencePrototypeRecord<IReferencePrototypeParameter, PrototypeParameterInterfaceArray, false>;
using ReferencePrototypeMemberValueSingle =
    ReferencePrototypeRecord<IReferencePrototypeMember, PrototypeMemberValueSingle, false>;
using ReferencePrototypeMemberValueArray =
    ReferencePrototypeRecord<IReferencePrototypeMember, PrototypeMemberValueArray, true>;

class ReferencePrototypeParameterValueSingle
    : public ReferencePrototypeRecord<IReferencePrototypeParameter, PrototypeParameterValueSingle, true> {
 public:
  ~ReferencePrototypeParameterValueSingle() override { Shutdown(); }

  // Refuses an input of a type a graph cannot upload (bvec2 to bvec4, mat2,
  // sampler3D, samplerCube): a debug line, an Error line naming the class
  // and the input on the console and in the manager's current Result, and
  // false. Otherwise registers the apply with the class record's graph.
  bool Init(PrototypeParameterValueSingle* prototype, ReferencePrototypeShader* record);
  void Shutdown();
  // The instances' records are applied by their reference shaders: true.
  bool Apply(IQVPrimitive*, IQVProgram*) { return true; }

 private:
  bool _bRegistered = false;
  fastdelegate::FastDelegate2<IQVPrimitive*, IQVProgram*, bool> _dApply{this,
                                                                        &ReferencePrototypeParameterValueSingle::Apply};
};

}  // namespace Effects
}  // namespace Orvex
