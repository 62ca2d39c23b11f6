#pragma once
// The record of one class-level member (a member prototype) inside one
// graph; made and destroyed by its member prototype for the class's
// per-graph record.

#include <Orvex/FastDelegate.h>

namespace Orvex {
namespace Effects {

class IGraph;

class IReferencePrototypeMember {
 public:
  using Listener = fastdelegate::FastDelegate0<bool>;

  virtual ~IReferencePrototypeMember() = default;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;
  // The graph of the class record the record was made for.
  virtual IGraph* GetGraph() = 0;
};

}  // namespace Effects
}  // namespace Orvex
