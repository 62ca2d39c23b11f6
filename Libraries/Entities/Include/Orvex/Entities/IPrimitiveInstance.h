#pragma once
// A mesh placed in the world: one API primitive per partition of its mesh, a
// material (and optionally a display material) per partition, the API's
// per-primitive switches and an object-to-world transform taken from its
// server.

#include <string>

#include <quarvel/quarvel.h>

#include <Orvex/Entities/EntityBase.h>
#include <Orvex/Entities/IMeshPrimitive.h>

namespace Orvex {

class IQuarvelContext;
class IQVPrimitive;

namespace Entities {

class IMaterial;
class IPrimitiveInstanceServer;

class IPrimitiveInstance : public EntityBase {
 public:
  // Handed to the API per primitive: 0 ordinary, 1 moves while rendering, 2
  // deforms; other values behave like 0.
  enum AnimationHint : int { kAnimation_Static = 0, kAnimation_Moving = 1, kAnimation_Deforming = 2 };

  virtual bool Init(IQuarvelContext* context, IPrimitiveInstanceServer* server, bool ownsServer,
                    int partitionCount) = 0;
  virtual bool ApplyPrimitives() = 0;
  virtual void Shutdown() = 0;
  virtual IPrimitiveInstanceServer* GetPrimitiveInstanceServer() const = 0;
  virtual void SetIMeshPrimitive(IMeshPrimitive* mesh) = 0;
  virtual IMeshPrimitive* GetIMeshPrimitive() const = 0;
  virtual void SetSourceName(const std::string& name, int partition) = 0;
  virtual std::string GetSourceName(int partition) const = 0;
  virtual bool AssignMaterial(IMaterial* material, int partition) = 0;
  virtual bool AssignDisplayMaterial(IMaterial* material, int partition) = 0;
  virtual bool ApplyMaterials() = 0;
  virtual bool ApplyProgramAttribute(IMeshPrimitive::AttributeSemantic semantic, int set, int partition) = 0;
  virtual bool ApplyProgramAttributes(int partition) = 0;
  virtual bool Update() = 0;
  virtual bool UpdateMaterials() = 0;
  virtual bool UpdateTransform() = 0;
  virtual void SetIsVisible(bool visible) = 0;
  virtual void SetIsOccluder(bool occluder, int partition) = 0;
  virtual void SetAnimationHint(AnimationHint hint) = 0;
  virtual bool GetIsVisible() const = 0;
  virtual bool GetIsOccluder(int partition) const = 0;
  virtual AnimationHint GetAnimationHint() const = 0;
  virtual IQVPrimitive* GetIQVPrimitive(int partition) const = 0;
  virtual QVprimitive GetPrimitiveHandle(int partition) = 0;
  virtual IMaterial* GetMaterial(int partition) const = 0;
  virtual int GetPartitionCount() const = 0;
};

}  // namespace Entities
}  // namespace Orvex
