#pragma once
// A mesh shared by the primitive instances that place it: its geometry lives
// in ray-tracing buffers, one vertex stream and one set of per-partition
// index streams per attribute, filled from a host-side mesh server. It draws
// a partition into the bound API primitive, binds its streams to the vertex
// attributes of a program by name and runs these steps for every instance
// that references it ("dependents").

#include <quarvel/quarvel.h>

#include <Orvex/FastDelegate.h>
#include <Orvex/Entities/EntityBase.h>

namespace Orvex {

class IQuarvelContext;

namespace Entities {

class AttributeDefault;
class IMeshPrimitiveServer;
class IPrimitiveInstance;

class IMeshPrimitive : public EntityBase {
 public:
  // Which stream an operation is about. Tangents and bitangents belong to the
  // coordinate set they are derived from. Other values select nothing.
  enum AttributeSemantic : int { kAttribute_Position = 0, kAttribute_Normal = 1, kAttribute_Coord = 2 };
  typedef fastdelegate::FastDelegate1<IPrimitiveInstance*, bool> InstanceVisitor;

  // True when context and server are both given (both are stored anyway).
  virtual bool Init(IQuarvelContext* context, IMeshPrimitiveServer* server, bool ownsServer) = 0;
  // Destroys every buffer; references, context and server stay.
  virtual void Shutdown() = 0;
  virtual IMeshPrimitiveServer* GetMeshPrimitiveServer() = 0;
  virtual bool BuildBuffers() = 0;
  // Refreshes existing buffers from the server; set -1 means every coordinate set.
  virtual bool UpdateBuffers(AttributeSemantic semantic, int set, bool applyDependents, bool withFaces) = 0;
  // Draws the partition's triangles into the bound API primitive.
  virtual bool ApplyPrimitive(int partition) = 0;
  virtual bool DependentsApplyPrimitive() = 0;
  // Binds one stream at a location of the bound primitive, or a constant when
  // the stream or the partition's indices are missing.
  virtual bool ApplyAttribute(AttributeSemantic semantic, int set, int location, AttributeDefault* fallback,
                              int partition) = 0;
  virtual bool ApplyProgramAttribute(_QVprogram* program, AttributeSemantic semantic, int set, int partition) = 0;
  virtual bool ApplyProgramAttributes(_QVprogram* program, int partition) = 0;
  virtual bool DependentsApplyProgramAttribute(AttributeSemantic semantic, int set) = 0;
  virtual bool DependentsApplyProgramAttributes() = 0;
  // The list keeps duplicates; a remove takes out every equal entry.
  virtual void AddPrimitiveInstanceReference(IPrimitiveInstance* instance) = 0;
  virtual void RemovePrimitiveInstanceReference(IPrimitiveInstance* instance) = 0;
  virtual void ClearPrimitiveInstanceReferences() = 0;
  virtual int GetReferenceCount() = 0;
  virtual bool HasReferences() = 0;
  virtual IPrimitiveInstance* GetHeadPrimitiveInstanceReference() = 0;
  // Stops at the first false answer and answers false then.
  virtual bool VisitPrimitiveInstanceReferences(InstanceVisitor& visitor) = 0;
  virtual int GetPartitionCount() = 0;
  virtual int GetFaceCount(int partition) = 0;
};

}  // namespace Entities
}  // namespace Orvex
