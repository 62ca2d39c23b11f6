#pragma once
// The per-graph record of a coordinate-system parameter: it holds the graph
// attribute of the parameter's current coordinate-system name, with the
// parameter's type and transformation, and follows the name as it changes.
// Every attribute it acquired is released exactly once: when the name
// changes, at Shutdown or at destruction.

#include <string>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IReferenceParameter.h>

namespace Orvex {
namespace Effects {

class ParameterCoord;

class ReferenceParameterCoord : public IReferenceParameter {
 public:
  ReferenceParameterCoord() = default;
  ~ReferenceParameterCoord() override;
  ReferenceParameterCoord(const ReferenceParameterCoord&) = delete;
  ReferenceParameterCoord& operator=(const ReferenceParameterCoord&) = delete;

  // Listens to the parameter's structure changes and acquires the attribute
  // of its name when there is one; false for a null parameter or graph, a
  // name that cannot be read or an attribute the graph refuses.
  bool Init(ParameterCoord* parameter, IGraph* graph);
  // Stops listening, releases the attribute it holds and forgets both.
  void Shutdown();

  // The value listeners are kept but never fired; structure listeners are
  // not kept.
  bool AddListenerChangeValue(Listener& listener) override;
  bool RemoveListenerChangeValue(Listener& listener) override;
  bool AddListenerChangeStructure(Listener&) override { return true; }
  bool RemoveListenerChangeStructure(Listener&) override { return true; }
  // True exactly while a coordinate-system name is declared to the graph.
  bool IsComplete() const override { return !_sValue.empty(); }
  bool Apply(IQVPrimitive*, IQVProgram*) override { return true; }
  ILocalParameter* AcquireLocal(IQVPrimitive*) override { return nullptr; }
  void ReleaseLocal(ILocalParameter*) override {}
  IParameter* GetParameter() override;
  IGraph* GetGraph() override { return _pGraph; }

 private:
  bool _SetValue(const std::string& name);
  bool _AcquireAttribute(const std::string& name);
  bool _ReleaseAttribute();
  bool _OnChangeStructure(IParameter* parameter);

  ParameterCoord* _pParameter = nullptr;
  IGraph* _pGraph = nullptr;
  std::string _sValue;
  ListenerSet<Listener> _sListenersValue;
};

}  // namespace Effects
}  // namespace Orvex
