#pragma once
// One effect bound to one primitive. It follows the effect's events: after
// it is made and after every compile or structure change it applies every
// value to its primitive at the next update; between compiles it replays
// only the uploads of the values that changed. It can give its primitive
// its own value of a parameter. Made and owned by the effect
// (IEffect::CreateReference).

#include <string>

#include <Orvex/FastDelegate.h>

namespace Orvex {

class IQVPrimitive;
class Result;

namespace Effects {

class IEffect;
class ILocalParameter;
class IShader;

class IReferenceEffect {
 public:
  using Listener = fastdelegate::FastDelegate1<IReferenceEffect*, bool>;

  virtual ~IReferenceEffect() = default;

  virtual bool AddListenerDelete(Listener& listener) = 0;
  virtual bool RemoveListenerDelete(Listener& listener) = 0;
  // Applies every value and the output attachment indices to the primitive;
  // the full update is no longer pending once it succeeded.
  virtual bool Apply(Result* result) = 0;
  virtual bool AddListenerApply(Listener& listener) = 0;
  virtual bool RemoveListenerApply(Listener& listener) = 0;
  // The pending full update, otherwise the queued uploads in arrival order.
  virtual bool Update(Result* result) = 0;
  // While stopped, Update does nothing and uploads keep queueing.
  virtual void SetStopUpdate(bool stop) = 0;
  virtual bool AddListenerUpdate(Listener& listener) = 0;
  virtual bool RemoveListenerUpdate(Listener& listener) = 0;
  // The primitive's own copy of a parameter of a shader in the effect's
  // graph; the same copy for repeated requests. Null when the shader has no
  // record in the graph, the record no such parameter, or the parameter no
  // local copy.
  virtual ILocalParameter* AcquireParameterLocal(IShader* shader, const std::string& name) = 0;
  virtual void ReleaseParameterLocal(ILocalParameter* local) = 0;
  virtual void ReleaseParameterLocalAll() = 0;
  // Null once the effect is gone.
  virtual IEffect* GetEffect() = 0;
  virtual IQVPrimitive* GetQVPrimitive() = 0;
};

}  // namespace Effects
}  // namespace Orvex
