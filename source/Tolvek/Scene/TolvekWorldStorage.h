#pragma once
// The scene container of one scene server: the SDK's world storage with two
// indexes of its own. One finds the mesh primitives of a host object by the
// object's uuid and the mesh's index within the object; the other finds the
// primitive instance of an instance path by the path's key. A mesh primitive
// that loses its last instance, or is added and given none (its instances
// queued and taken back within one application), is deleted later, by
// CollectGarbage, which the change queue runs after each application of
// changes.
//
// The indexes do not own: the base storage's lists own every primitive and
// instance. Console lines print only on the session's creator thread.

#include <ui/Guid.h>
#include <ulvane/KvBasics.h>

#include <Orvex/Entities/WorldStorageBase.h>

#include "Utilities/TolvekHashMap.h"

class CTolvekInstancePath;
class ITolvekSceneServer;

class CTolvekWorldStorage : public Orvex::Entities::WorldStorageBase {
 public:
  using PrimitiveArray = KV_SimpleArray<Orvex::Entities::IMeshPrimitive*>;

  explicit CTolvekWorldStorage(ITolvekSceneServer* sceneServer);
  ~CTolvekWorldStorage() override;

  // The primitive must read its mesh through a CTolvekMeshServer. An
  // occupied place is freed first: the primitive there, and every instance
  // that draws it, is removed and deleted.
  bool AddMeshPrimitive(Orvex::Entities::IMeshPrimitive* primitive) override;
  // Neither shuts the primitive down nor deletes it.
  bool RemoveMeshPrimitive(Orvex::Entities::IMeshPrimitive* primitive) override;
  void DestroyMeshPrimitives() override;
  // The instance must be a CTolvekMeshPrimitiveInstance; null is refused.
  bool AddPrimitiveInstance(Orvex::Entities::IPrimitiveInstance* instance) override;
  // Gives the instance's material back to the content manager and marks
  // its primitive for collection when that loses its last instance. The
  // instance is not deleted.
  bool RemovePrimitiveInstance(Orvex::Entities::IPrimitiveInstance* instance) override;
  void DestroyPrimitiveInstances() override;

  // Null for a negative or too large index, an unknown uuid or a freed place.
  virtual Orvex::Entities::IMeshPrimitive* GetMeshPrimitive(const UUID& object, int meshIndex);
  // The object's places, freed ones included; 0 for an unknown uuid.
  virtual int GetMeshPrimitiveCount(const UUID& object);
  using WorldStorageBase::GetMeshPrimitiveCount;
  virtual Orvex::Entities::IPrimitiveInstance* FindPrimitiveInstance(const CTolvekInstancePath& path);
  // Removes, shuts down and deletes every indexed primitive without
  // instances, when some primitive lost its last instance since the last run.
  virtual void CollectGarbage();

  bool IsGarbagePending() const { return m_bCollectGarbage; }
  // The next CollectGarbage looks at every primitive: one that an
  // application of changes added without any instance goes too.
  void CollectNewPrimitivesLeftWithoutInstances() { m_bCollectGarbage = true; }
  // Removes and deletes every stored instance that draws the primitive.
  void DestroyInstancesOf(Orvex::Entities::IMeshPrimitive* primitive);

 private:
  void Print(const CQFTString& text) const;
  void PrintMeshLine(const wchar_t* what, Orvex::Entities::IMeshPrimitive* primitive) const;
  void PrintInstanceLine(const wchar_t* what, const CTolvekInstancePath* path) const;
  void DeleteArrays();

  ITolvekSceneServer* m_pSceneServer;
  CTolvekHashMap<UUID, PrimitiveArray*> m_mapMeshPrimitives;
  CTolvekHashMap<uint32_t, Orvex::Entities::IPrimitiveInstance*> m_mapPrimitiveInstances;
  bool m_bCollectGarbage = false;
};
