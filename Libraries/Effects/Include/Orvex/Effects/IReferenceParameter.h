#pragma once
// The counterpart of one parameter inside one graph: it looks the
// parameter's uniforms up in the graph's program, applies the values to a
// primitive, relays the parameter's events and, for single values, holds
// per-primitive local values.

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class ILocalParameter;
class IParameter;

class IReferenceParameter {
 public:
  using Listener = fastdelegate::FastDelegate1<IReferenceParameter*, bool>;

  virtual ~IReferenceParameter() = default;

  virtual bool AddListenerChangeValue(Listener& listener) = 0;
  virtual bool RemoveListenerChangeValue(Listener& listener) = 0;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;
  // Whether the record has everything its program needs.
  virtual bool IsComplete() const = 0;
  virtual bool Apply(IQVPrimitive* primitive, IQVProgram* program) = 0;
  // The primitive's own value of the parameter, made on first request and
  // owned by the record; null for records without local values.
  virtual ILocalParameter* AcquireLocal(IQVPrimitive* primitive) = 0;
  // Deletes the local value; does nothing for one the record does not hold.
  virtual void ReleaseLocal(ILocalParameter* local) = 0;
  virtual IParameter* GetParameter() = 0;
  virtual IGraph* GetGraph() = 0;
};

// A record of a value parameter.
class ReferenceParameterValue : public IReferenceParameter {
 public:
  virtual IMgrEffects* GetMgrEffects() = 0;
};

}  // namespace Effects
}  // namespace Orvex
