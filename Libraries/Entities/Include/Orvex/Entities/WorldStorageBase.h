/*
 * Keeps a scene's entities in one slot container per kind and gives each kind the same set of
 * operations: add, remove, destroy, count, fetch by index, visit, hand out an iterator, and
 * register listeners for additions and removals. An iterator holds no entities. Its Visit goes
 * back to the storage's virtual visit operation, so control runs from the iterator to the storage
 * and from there to the caller's delegate. Visitors and listeners share one delegate type per
 * kind, so the same bound method can serve as either.
 */
#pragma once
// The world storage of the entity library; a plug-in derives its own from it
// and calls these operations from its overrides. ShutdownScene goes through
// the virtual destroy operations, so overrides run; the destructor uses this
// class's own ones (and still tells the Removed listeners).

#include <memory>

#include <Orvex/Entities/EntitySlots.h>
#include <Orvex/Entities/IWorldStorage.h>

namespace Orvex {
namespace Entities {

// The storage's iterator of one kind: its Visit calls the storage's virtual
// visit operation of the kind, so a derived storage's override is honoured.
template <class T, bool (IWorldStorage::*VisitKind)(EntityDelegate<T>&)>
class StorageIterator : public IEntityIterator<T> {
 public:
  // Takes the storage as IWorldStorage because VisitKind is a member pointer of that interface.
  // Which override runs is decided at the call, from the object's dynamic type, and not when the
  // iterator is made.
  explicit StorageIterator(IWorldStorage* storage) : _pStorage(storage) {}
  // For a storage S that overrides VisitLights, Visit on a BaseLightIterator runs S::VisitLights,
  // and its answer is passed on unchanged. That override must therefore not visit through such an
  // iterator of the same storage, since the two would call each other without end. It calls
  // WorldStorageBase::VisitLights instead.
  bool Visit(EntityDelegate<T>& visitor) override { return (_pStorage->*VisitKind)(visitor); }

 private:
  // Not owned, so the iterator must not be used after the storage has ended. It is also the
  // iterator's whole state: no position is kept, so adding or removing entities cannot make the
  // iterator stale, and one object can serve many visits.
  IWorldStorage* _pStorage;
};

using BaseMeshPrimitiveIterator = StorageIterator<IMeshPrimitive, &IWorldStorage::VisitMeshPrimitives>;
using BasePrimInstanceIterator = StorageIterator<IPrimitiveInstance, &IWorldStorage::VisitPrimitiveInstances>;
using BaseLightIterator = StorageIterator<ILight, &IWorldStorage::VisitLights>;
using BaseLightInstanceIterator = StorageIterator<ILightInstance, &IWorldStorage::VisitLightInstances>;
using BaseCameraIterator = StorageIterator<ICamera, &IWorldStorage::VisitCameras>;
using BaseCameraInstanceIterator = StorageIterator<ICameraInstance, &IWorldStorage::VisitCameraInstances>;
using BaseMaterialIterator = StorageIterator<IMaterial, &IWorldStorage::VisitMaterials>;

// An override in a derived storage reaches the standard behaviour by the qualified name, for
// example WorldStorageBase::AddLight(entity). An unqualified call would dispatch back to the
// override itself.
class WorldStorageBase : public IWorldStorage {
 public:
  WorldStorageBase();
  WorldStorageBase(const WorldStorageBase&) = delete;
  WorldStorageBase& operator=(const WorldStorageBase&) = delete;
  // By the time this body runs the derived part of the object is already gone, so no override of a
  // destroy operation can take part. A derived storage that needs its own overrides for the
  // cleanup has to have ShutdownScene called before its destruction begins.
  ~WorldStorageBase() override;

  void ShutdownScene() override;

  // MeshPrimitive
  bool AddMeshPrimitive(IMeshPrimitive* entity) override;
  bool RemoveMeshPrimitive(IMeshPrimitive* entity) override;
  // This and the destroy operations of the other kinds are the points where a derived storage can
  // change how ShutdownScene clears a kind.
  void DestroyMeshPrimitives() override;
  int GetMeshPrimitiveCount() const override;
  IMeshPrimitive* GetMeshPrimitiveByIndex(int index) const override;
  bool VisitMeshPrimitives(EntityDelegate<IMeshPrimitive>& visitor) override;
  // The getter is const but answers a non-const iterator, and a StorageIterator's Visit runs the
  // non-const visit operation. A caller holding a const storage can therefore still start a visit
  // that reaches modifiable entities.
  IEntityIterator<IMeshPrimitive>* GetIteratorMeshPrimitive() const override;
  // PrimitiveInstance
  bool AddPrimitiveInstance(IPrimitiveInstance* entity) override;
  bool RemovePrimitiveInstance(IPrimitiveInstance* entity) override;
  void DestroyPrimitiveInstances() override;
  int GetPrimitiveInstanceCount() const override;
  IPrimitiveInstance* GetPrimitiveInstanceByIndex(int index) const override;
  bool VisitPrimitiveInstances(EntityDelegate<IPrimitiveInstance>& visitor) override;
  IEntityIterator<IPrimitiveInstance>* GetIteratorPrimInstance() const override;
  // Light
  bool AddLight(ILight* entity) override;
  bool RemoveLight(ILight* entity) override;
  void DestroyLights() override;
  int GetLightCount() const override;
  ILight* GetLightByIndex(int index) const override;
  bool VisitLights(EntityDelegate<ILight>& visitor) override;
  IEntityIterator<ILight>* GetIteratorLight() const override;
  // LightInstance
  bool AddLightInstance(ILightInstance* entity) override;
  bool RemoveLightInstance(ILightInstance* entity) override;
  void DestroyLightInstances() override;
  int GetLightInstanceCount() const override;
  ILightInstance* GetLightInstanceByIndex(int index) const override;
  bool VisitLightInstances(EntityDelegate<ILightInstance>& visitor) override;
  IEntityIterator<ILightInstance>* GetIteratorLightInstance() const override;
  // Camera
  bool AddCamera(ICamera* entity) override;
  bool RemoveCamera(ICamera* entity) override;
  void DestroyCameras() override;
  int GetCameraCount() const override;
  ICamera* GetCameraByIndex(int index) const override;
  bool VisitCameras(EntityDelegate<ICamera>& visitor) override;
  IEntityIterator<ICamera>* GetIteratorCamera() const override;
  // CameraInstance
  bool AddCameraInstance(ICameraInstance* entity) override;
  bool RemoveCameraInstance(ICameraInstance* entity) override;
  void DestroyCameraInstances() override;
  int GetCameraInstanceCount() const override;
  ICameraInstance* GetCameraInstanceByIndex(int index) const override;
  bool VisitCameraInstances(EntityDelegate<ICameraInstance>& visitor) override;
  IEntityIterator<ICameraInstance>* GetIteratorCameraInstance() const override;
  // Material
  bool AddMaterial(IMaterial* entity) override;
  bool RemoveMaterial(IMaterial* entity) override;
  void DestroyMaterials() override;
  int GetMaterialCount() const override;
  IMaterial* GetMaterialByIndex(int index) const override;
  bool VisitMaterials(EntityDelegate<IMaterial>& visitor) override;
  IEntityIterator<IMaterial>* GetIteratorMaterial() const override;
  // Added listeners
  bool AddListenerMeshPrimitiveAdded(EntityDelegate<IMeshPrimitive>& listener) override;
  bool RemoveListenerMeshPrimitiveAdded(EntityDelegate<IMeshPrimitive>& listener) override;
  bool AddListenerPrimitiveInstanceAdded(EntityDelegate<IPrimitiveInstance>& listener) override;
  bool RemoveListenerPrimitiveInstanceAdded(EntityDelegate<IPrimitiveInstance>& listener) override;
  bool AddListenerLightAdded(EntityDelegate<ILight>& listener) override;
  bool RemoveListenerLightAdded(EntityDelegate<ILight>& listener) override;
  bool AddListenerLightInstanceAdded(EntityDelegate<ILightInstance>& listener) override;
  bool RemoveListenerLightInstanceAdded(EntityDelegate<ILightInstance>& listener) override;
  bool AddListenerCameraAdded(EntityDelegate<ICamera>& listener) override;
  bool RemoveListenerCameraAdded(EntityDelegate<ICamera>& listener) override;
  bool AddListenerCameraInstanceAdded(EntityDelegate<ICameraInstance>& listener) override;
  bool RemoveListenerCameraInstanceAdded(EntityDelegate<ICameraInstance>& listener) override;
  bool AddListenerMaterialAdded(EntityDelegate<IMaterial>& listener) override;
  bool RemoveListenerMaterialAdded(EntityDelegate<IMaterial>& listener) override;
  // Removed listeners
  bool AddListenerMeshPrimitiveRemoved(EntityDelegate<IMeshPrimitive>& listener) override;
  // Removed listeners are told even from the storage's destructor. The object behind a listener
  // must therefore outlive the storage or take its listener out first, and it must be ready for a
  // call while the storage is half destroyed.
  bool RemoveListenerMeshPrimitiveRemoved(EntityDelegate<IMeshPrimitive>& listener) override;
  bool AddListenerPrimitiveInstanceRemoved(EntityDelegate<IPrimitiveInstance>& listener) override;
  bool RemoveListenerPrimitiveInstanceRemoved(EntityDelegate<IPrimitiveInstance>& listener) override;
  bool AddListenerLightRemoved(EntityDelegate<ILight>& listener) override;
  bool RemoveListenerLightRemoved(EntityDelegate<ILight>& listener) override;
  bool AddListenerLightInstanceRemoved(EntityDelegate<ILightInstance>& listener) override;
  bool RemoveListenerLightInstanceRemoved(EntityDelegate<ILightInstance>& listener) override;
  bool AddListenerCameraRemoved(EntityDelegate<ICamera>& listener) override;
  bool RemoveListenerCameraRemoved(EntityDelegate<ICamera>& listener) override;
  bool AddListenerCameraInstanceRemoved(EntityDelegate<ICameraInstance>& listener) override;
  bool RemoveListenerCameraInstanceRemoved(EntityDelegate<ICameraInstance>& listener) override;
  bool AddListenerMaterialRemoved(EntityDelegate<IMaterial>& listener) override;
  bool RemoveListenerMaterialRemoved(EntityDelegate<IMaterial>& listener) override;

 private:
  // Private, so a derived storage works on the entities through the operations above and cannot
  // change a container behind the listeners' back. There is one container per kind, so an index or
  // a count has a meaning within its own kind only.
  EntitySlots<IMeshPrimitive> _sMeshPrimitives;
  EntitySlots<IPrimitiveInstance> _sPrimitiveInstances;
  EntitySlots<ILight> _sLights;
  EntitySlots<ILightInstance> _sLightInstances;
  EntitySlots<ICamera> _sCameras;
  EntitySlots<ICameraInstance> _sCameraInstances;
  EntitySlots<IMaterial> _sMaterials;
  // Owned here, so an iterator object lives no longer than the storage, and callers must neither
  // delete one nor keep it past that point. Members are destroyed in reverse order of declaration,
  // which makes the iterators go before the slots.
  std::unique_ptr<BasePrimInstanceIterator> _pPrimInstanceIterator;
  std::unique_ptr<BaseMeshPrimitiveIterator> _pMeshPrimitiveIterator;
  std::unique_ptr<BaseLightIterator> _pLightIterator;
  std::unique_ptr<BaseLightInstanceIterator> _pLightInstanceIterator;
  std::unique_ptr<BaseCameraIterator> _pCameraIterator;
  std::unique_ptr<BaseCameraInstanceIterator> _pCameraInstanceIterator;
  std::unique_ptr<BaseMaterialIterator> _pMaterialIterator;
};

}  // namespace Entities
}  // namespace Orvex
