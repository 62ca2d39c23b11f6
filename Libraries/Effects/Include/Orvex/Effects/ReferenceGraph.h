/*
 * Sits between one graph and whoever listens to this object: four delegates bound to the object
 * receive the graph's events, and each handler fires the matching listener set, replacing the
 * graph with this object as the sender. Events travel outward this way, while Apply goes straight
 * inward to the graph. Init has to come first, since until then there is no graph to hear from or
 * to apply.
 */
#pragma once
// Binds a graph to the effect that owns it: relays the graph's compile,
// value (changed and withdrawn) and structure events to its own listeners (the effect) and forwards
// applies to the graph.

#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IReferenceGraph.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {
namespace Effects {

class ReferenceGraph : public IReferenceGraph {
 public:
  ReferenceGraph() = default;
  // Shuts down; the listeners are not told.
  ~ReferenceGraph() override { Shutdown(); }
  // The delegate members hold the address of their own object, so a memberwise copy would carry
  // delegates that still call into the source.
  ReferenceGraph(const ReferenceGraph&) = delete;
  ReferenceGraph& operator=(const ReferenceGraph&) = delete;

  // Stores the graph and listens to its value, structure and compile
  // events; true.
  bool Init(IGraph* graph);
  // The destructor runs this too, so it has to cope with an object that was never initialised or
  // has already been shut down.
  void Shutdown();

  // The comma operator drops whatever Add yields, so the answer is true even for a listener
  // already in the set; the other add and remove methods work alike.
  bool AddListenerCompile(Listener& listener) override { return _setListenersCompile.Add(listener), true; }
  bool RemoveListenerCompile(Listener& listener) override { return _setListenersCompile.Remove(listener), true; }
  // Without a graph this answers false through the short circuit and writes nothing into result.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program, Result* result) override {
    return _pGraph != nullptr && _pGraph->Apply(primitive, program, result);
  }
  bool AddListenerChangeValue(ListenerChangeValue& listener) override {
    return _setListenersChangeValue.Add(listener), true;
  }
  bool RemoveListenerChangeValue(ListenerChangeValue& listener) override {
    return _setListenersChangeValue.Remove(listener), true;
  }
  bool AddListenerWithdrawValue(ListenerChangeValue& listener) override {
    return _setListenersWithdrawValue.Add(listener), true;
  }
  bool RemoveListenerWithdrawValue(ListenerChangeValue& listener) override {
    return _setListenersWithdrawValue.Remove(listener), true;
  }
  bool AddListenerChangeStructure(Listener& listener) override {
    return _setListenersChangeStructure.Add(listener), true;
  }
  bool RemoveListenerChangeStructure(Listener& listener) override {
    return _setListenersChangeStructure.Remove(listener), true;
  }
  IGraph* GetGraph() override { return _pGraph; }

 private:
  // The update is handed on by reference, so listeners get the very delegate the graph passed, and
  // the result of Fire goes back to the graph.
  bool _OnChangeValue(IGraph*, IGraph::DelegateApply& update) {
    return _setListenersChangeValue.Fire(static_cast<IReferenceGraph*>(this), update);
  }
  bool _OnWithdrawValue(IGraph*, IGraph::DelegateApply& update) {
    return _setListenersWithdrawValue.Fire(static_cast<IReferenceGraph*>(this), update);
  }
  bool _OnChangeStructure(IGraph*) { return _setListenersChangeStructure.Fire(static_cast<IReferenceGraph*>(this)); }
  bool _OnCompile(IGraph*) { return _setListenersCompile.Fire(static_cast<IReferenceGraph*>(this)); }

  IGraph* _pGraph = nullptr;
  ListenerSet<Listener> _setListenersCompile;
  ListenerSet<ListenerChangeValue> _setListenersChangeValue;
  ListenerSet<ListenerChangeValue> _setListenersWithdrawValue;
  ListenerSet<Listener> _setListenersChangeStructure;
  // Bound at construction, so the four delegates are ready before Init registers with the graph.
  IGraph::ListenerChangeValue _dOnChangeValue{this, &ReferenceGraph::_OnChangeValue};
  IGraph::ListenerChangeValue _dOnWithdrawValue{this, &ReferenceGraph::_OnWithdrawValue};
  IGraph::Listener _dOnChangeStructure{this, &ReferenceGraph::_OnChangeStructure};
  IGraph::Listener _dOnCompile{this, &ReferenceGraph::_OnCompile};
};

}  // namespace Effects
}  // namespace Orvex
