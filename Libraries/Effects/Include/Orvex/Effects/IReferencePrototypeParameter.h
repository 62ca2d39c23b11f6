#pragma once
// The record of one class-level input (a parameter prototype) inside one
// graph; made and destroyed by its parameter prototype for the class's
// per-graph record.

#include <Orvex/FastDelegate.h>

namespace Orvex {
namespace Effects {

class IGraph;

class IReferencePrototypeParameter {
 public:
  using Listener = fastdelegate::FastDelegate0<bool>;

  virtual ~IReferencePrototypeParameter() = default;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;
  // The graph of the class record the record was made for.
  virtual IGraph* GetGraph() = 0;
};

}  // namespace Effects
}  // namespace Orvex
