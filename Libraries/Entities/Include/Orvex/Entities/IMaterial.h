#pragma once
// A material: it shades partitions of primitive instances with one effect.
// Instances that assign it add a reference per (instance, partition); the
// material binds the effect to each such partition's API primitive and asks
// the instance to bind its vertex attributes after every apply.

#include <quarvel/quarvel.h>

#include <Orvex/FastDelegate.h>
#include <Orvex/Entities/EntityBase.h>

namespace Orvex {
namespace Effects {
class IEffect;
}

namespace Entities {

class IPrimitiveInstance;

class IMaterial : public EntityBase {
 public:
  using ListenerDelete = fastdelegate::FastDelegate1<IMaterial*, bool>;
  using VisitorReference = fastdelegate::FastDelegate2<IPrimitiveInstance*, int, bool>;

  // Tells the delete listeners, lets go of every reference and of the effect.
  virtual void Shutdown() = 0;
  virtual bool AddListenerDelete(ListenerDelete& listener) = 0;
  virtual bool RemoveListenerDelete(ListenerDelete& listener) = 0;
  // Holds or releases the updates of the references that exist now.
  virtual void SetStopUpdate(bool stop) = 0;
  virtual bool Update(IPrimitiveInstance* instance, int partition) = 0;
  virtual bool Update() = 0;
  virtual bool Apply(IPrimitiveInstance* instance, int partition) = 0;
  virtual bool Apply() = 0;
  virtual void SetIsOccluder(bool occluder) = 0;
  virtual bool GetIsOccluder() = 0;
  virtual bool AddPrimitiveInstanceReference(IPrimitiveInstance* instance, int partition) = 0;
  virtual void RemovePrimitiveInstanceReference(IPrimitiveInstance* instance, int partition) = 0;
  virtual void ClearPrimitiveInstanceReferences() = 0;
  virtual bool HasReferences() = 0;
  virtual int GetReferenceCount() = 0;
  virtual bool VisitPrimInstanceReferences(VisitorReference& visitor) = 0;
  virtual Effects::IEffect* GetEffect() = 0;
  virtual _QVprogram* GetQVprogram(int partition) = 0;
};

}  // namespace Entities
}  // namespace Orvex
