#pragma once
// What an effect sees of its graph: the graph's compile, value and
// structure events relayed to it, and the per-primitive apply. Made and
// owned by the graph (IGraph::CreateReference).

#include <Orvex/FastDelegate.h>

namespace Orvex {

class IQVPrimitive;
class IQVProgram;
class Result;

namespace Effects {

class IGraph;

class IReferenceGraph {
 public:
  using Listener = fastdelegate::FastDelegate1<IReferenceGraph*, bool>;
  using DelegateApply = fastdelegate::FastDelegate2<IQVPrimitive*, IQVProgram*, bool>;
  using ListenerChangeValue = fastdelegate::FastDelegate2<IReferenceGraph*, DelegateApply&, bool>;

  virtual ~IReferenceGraph() = default;
  virtual bool AddListenerCompile(Listener& listener) = 0;
  virtual bool RemoveListenerCompile(Listener& listener) = 0;
  virtual bool Apply(IQVPrimitive* primitive, IQVProgram* program, Result* result) = 0;
  virtual bool AddListenerChangeValue(ListenerChangeValue& listener) = 0;
  virtual bool RemoveListenerChangeValue(ListenerChangeValue& listener) = 0;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;
  virtual IGraph* GetGraph() = 0;

  // Added after the published operations, which keep their slots.
  // Told when an upload the graph handed out is taken back (its record goes).
  virtual bool AddListenerWithdrawValue(ListenerChangeValue& listener) = 0;
  virtual bool RemoveListenerWithdrawValue(ListenerChangeValue& listener) = 0;
};

}  // namespace Effects
}  // namespace Orvex
