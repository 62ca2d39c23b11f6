#pragma once
// The per-graph records of single-value parameters: the uniform lookup in
// the graph's program, the upload of the shared or the per-primitive local
// value, and the relay of value changes to the record's listeners and to the
// graph's pending updates.

#include <map>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IReferenceParameter.h>

namespace Orvex {
namespace Effects {

class LocalParameterValueSingle;
class ParameterValueSingle;

class ReferenceParameterValueSingle : public ReferenceParameterValue {
 public:
  ReferenceParameterValueSingle() = default;
  ~ReferenceParameterValueSingle() override;
  ReferenceParameterValueSingle(const ReferenceParameterValueSingle&) = delete;
  ReferenceParameterValueSingle& operator=(const ReferenceParameterValueSingle&) = delete;

  bool AddListenerChangeValue(Listener& listener) override;
  bool RemoveListenerChangeValue(Listener& listener) override;
  // The structure of a single value never changes: nothing is kept.
  bool AddListenerChangeStructure(Listener&) override { return true; }
  bool RemoveListenerChangeStructure(Listener&) override { return true; }

  // The same object for every request of one primitive; no count is kept.
  // Null for a null primitive or when the local value cannot be made.
  ILocalParameter* AcquireLocal(IQVPrimitive* primitive) override;
  // Deletes the local value held for its primitive; a local value the
  // record does not hold is left alone.
  void ReleaseLocal(ILocalParameter* local) override;

 protected:
  // The local value's upload for its primitive, otherwise the parameter's.
  bool _Apply(ParameterValueSingle* parameter, IQVPrimitive* primitive, IQVProgram* program, int location);
  bool _ShutdownLocalParameters();
  // A local value was changed: the graph is handed an update that applies
  // the record again to the primitives that have a local value.
  bool _OnChangeValueLocal(ILocalParameter* local);
  bool _ApplyLocal(IQVPrimitive* primitive, IQVProgram* program);
  // Takes the local values' upload back from the graph's queues.
  void _WithdrawUpdateLocal(IGraph* graph);

  std::map<IQVPrimitive*, LocalParameterValueSingle*> _mLocalParameters;
  ListenerSet<Listener> _sListenersValue;
};

class ReferenceParameterValueSingleSeparate : public ReferenceParameterValueSingle {
 public:
  ReferenceParameterValueSingleSeparate() = default;
  ~ReferenceParameterValueSingleSeparate() override;

  // Listens to the parameter's value changes; the answer is the
  // registration's. Fails for a null graph or parameter.
  bool Init(IGraph* graph, ParameterValueSingle* parameter);
  // Stops listening, deletes the local values and forgets both pointers.
  bool Shutdown();

  bool IsComplete() const override;
  // Looks the parameter's mangled name up in the program and uploads the
  // value; a missing uniform prints
  // "ReferenceParameterValueSingleSeparate::Apply Value LocationUniform\n".
  bool Apply(IQVPrimitive* primitive, IQVProgram* program) override;
  IParameter* GetParameter() override;
  IGraph* GetGraph() override { return _pGraph; }
  IMgrEffects* GetMgrEffects() override;

 private:
  // Fires the record's listeners and hands the graph the record's Apply.
  bool _OnChangeValue(IParameter* parameter);

  ParameterValueSingle* _pParameter = nullptr;
  IGraph* _pGraph = nullptr;
};

}  // namespace Effects
}  // namespace Orvex
