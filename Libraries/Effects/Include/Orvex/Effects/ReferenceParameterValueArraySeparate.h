#pragma once
// The per-graph record of an array parameter with separate storage: it looks
// the length uniform and the elements' uniform block index (or uniform
// location, when the parameter does not use a block) up in the graph's
// program, applies both, and relays value and length changes to its own
// listeners and to the graph's pending updates.

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IReferenceParameter.h>

namespace Orvex {
namespace Effects {

class ParameterValueArraySeparate;

class ReferenceParameterValueArraySeparate : public IReferenceParameter {
 public:
  ReferenceParameterValueArraySeparate() = default;
  ~ReferenceParameterValueArraySeparate() override;
  ReferenceParameterValueArraySeparate(const ReferenceParameterValueArraySeparate&) = delete;
  ReferenceParameterValueArraySeparate& operator=(const ReferenceParameterValueArraySeparate&) = delete;

  // Listens to the parameter's value and length changes; false for a null
  // graph or parameter.
  bool Init(IGraph* graph, ParameterValueArraySeparate* parameter);
  // Stops listening and forgets both pointers.
  bool Shutdown();

  bool AddListenerChangeValue(Listener& listener) override;
  bool RemoveListenerChangeValue(Listener& listener) override;
  bool AddListenerChangeStructure(Listener&) override { return true; }
  bool RemoveListenerChangeStructure(Listener&) override { return true; }
  bool IsComplete() const override;
  // A missing length uniform prints
  // "ReferenceParameterValueArraySeparate::Apply Length LocationUniform\n",
  // missing elements "ReferenceParameterValueArraySeparate::Apply Value
  // LocationUniform\n"; both answer false.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program) override;
  ILocalParameter* AcquireLocal(IQVPrimitive*) override { return nullptr; }
  void ReleaseLocal(ILocalParameter*) override {}
  IParameter* GetParameter() override;
  IGraph* GetGraph() override { return _pGraph; }

  bool AddListenerChangeLength(Listener& listener);
  bool RemoveListenerChangeLength(Listener& listener);

 private:
  bool _OnChangeValue(IParameter* parameter);
  bool _OnChangeLength(IParameter* parameter);
  // Fires the set with the record and hands the graph the record's Apply.
  bool _Relay(const ListenerSet<Listener>& listeners);

  IGraph* _pGraph = nullptr;
  ParameterValueArraySeparate* _pParameter = nullptr;
  ListenerSet<Listener> _sListenersValue;
  ListenerSet<Listener> _sListenersLength;
};

}  // namespace Effects
}  // namespace Orvex
