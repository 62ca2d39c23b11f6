#pragma once
// The per-graph record of an interface-array parameter: one reference of
// each element's shader in the graph (null for an empty element), rebuilt
// when the parameter's structure changes, and the element count applied as
// the count uniform. A reference deleted by its shader leaves the list, so
// the count is smaller than the parameter's length until the next rebuild.

#include <vector>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IReferenceParameter.h>

namespace Orvex {
namespace Effects {

class IReferenceShader;
class ParameterInterfaceArray;

class ReferenceParameterInterfaceArray : public IReferenceParameter {
 public:
  ReferenceParameterInterfaceArray() = default;
  ~ReferenceParameterInterfaceArray() override;
  ReferenceParameterInterfaceArray(const ReferenceParameterInterfaceArray&) = delete;
  ReferenceParameterInterfaceArray& operator=(const ReferenceParameterInterfaceArray&) = delete;

  // Listens to the parameter's structure changes and acquires one reference
  // per bound element; false (and everything undone) when an element cannot
  // be read or its reference cannot be acquired.
  bool Init(IGraph* graph, ParameterInterfaceArray* parameter);
  // Stops listening, releases every reference and forgets everything.
  bool Shutdown();

  // Value listeners are accepted and never kept.
  bool AddListenerChangeValue(Listener&) override { return true; }
  bool RemoveListenerChangeValue(Listener&) override { return true; }
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;
  // Every entry is present and complete; an empty list is complete.
  bool IsComplete() const override;
  // Sets the count uniform (the parameter's count name) to the number of
  // entries. A program without it prints
  // "ReferenceParameterInterfaceArray::Apply Count LocationUniform\n", a
  // refused value "ReferenceParameterInterfaceArray::Apply Count
  // SetUniform\n"; both answer false.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program) override;
  ILocalParameter* AcquireLocal(IQVPrimitive*) override { return nullptr; }
  void ReleaseLocal(ILocalParameter*) override {}
  IParameter* GetParameter() override;
  IGraph* GetGraph() override { return _pGraph; }

  const std::vector<IReferenceShader*>& GetReferences() const { return _vReferences; }

 private:
  bool _InitReferences(ParameterInterfaceArray* parameter);
  bool _ShutdownReferences();
  bool _OnChangeStructure(IParameter* parameter);
  bool _OnDeleteReferenceShader(IReferenceShader* reference);

  IGraph* _pGraph = nullptr;
  ParameterInterfaceArray* _pParameter = nullptr;
  std::vector<IReferenceShader*> _vReferences;
  ListenerSet<Listener> _sListenersStructure;
};

}  // namespace Effects
}  // namespace Orvex
