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
template <class T, bool (IWorldStorage::*VisitKind)(typename IEntityIterator<T>::Visitor&)>
class StorageIterator : public IEntityIterator<T> {
 public:
  explicit StorageIterator(IWorldStorage* storage) : _pStorage(storage) {}
  bool Visit(typename IEntityIterator<T>::Visitor& visitor) override { return (_pStorage->*VisitKind)(visitor); }

 private:
  IWorldStorage* _pStorage;
};

using BaseMeshPrimitiveIterator = StorageIterator<IMeshPrimitive, &IWorldStorage::VisitMeshPrimitives>;
using BasePrimInstanceIterator = StorageIterator<IPrimitiveInstance, &IWorldStorage::VisitPrimitiveInstances>;
using BaseLightIterator = StorageIterator<ILight, &IWorldStorage::VisitLights>;
using BaseLightInstanceIterator = StorageIterator<ILightInstance, &IWorldStorage::VisitLightInstances>;
using BaseCameraIterator = StorageIterator<ICamera, &IWorldStorage::VisitCameras>;
using BaseCameraInstanceIterator = StorageIterator<ICameraInstance, &IWorldStorage::VisitCameraInstances>;
using BaseMaterialIterator = StorageIterator<IMaterial, &IWorldStorage::VisitMaterials>;

class WorldStorageBase : public IWorldStorage {
 public:
  WorldStorageBase();
  WorldStorageBase(const WorldStorageBase&) = delete;
  WorldStorageBase& operator=(const WorldStorageBase&) = delete;
  ~WorldStorageBase() override;

  void ShutdownScene() override;

  // MeshPrimitive
  virtual bool AddMeshPrimitive(IMeshPrimitive* entity) override;
  virtual bool RemoveMeshPrimitive(IMeshPrimitive* entity) override;
  virtual void DestroyMeshPrimitives() override;
  virtual int GetMeshPrimitiveCount() const override;
  virtual IMeshPrimitive* GetMeshPrimitiveByIndex(int index) const override;
  virtual bool VisitMeshPrimitives(IEntityIterator<IMeshPrimitive>::Visitor& visitor) override;
  virtual IEntityIterator<IMeshPrimitive>* GetIteratorMeshPrimitive() const override;
  // PrimitiveInstance
  virtual bool AddPrimitiveInstance(IPrimitiveInstance* entity) override;
  virtual bool RemovePrimitiveInstance(IPrimitiveInstance* entity) override;
  virtual void DestroyPrimitiveInstances() override;
  virtual int GetPrimitiveInstanceCount() const override;
  virtual IPrimitiveInstance* GetPrimitiveInstanceByIndex(int index) const override;
  virtual bool VisitPrimitiveInstances(IEntityIterator<IPrimitiveInstance>::Visitor& visitor) override;
  virtual IEntityIterator<IPrimitiveInstance>* GetIteratorPrimInstance() const override;
  // Light
  virtual bool AddLight(ILight* entity) override;
  virtual bool RemoveLight(ILight* entity) override;
  virtual void DestroyLights() override;
  virtual int GetLightCount() const override;
  virtual ILight* GetLightByIndex(int index) const override;
  virtual bool VisitLights(IEntityIterator<ILight>::Visitor& visitor) override;
  virtual IEntityIterator<ILight>* GetIteratorLight() const override;
  // LightInstance
  virtual bool AddLightInstance(ILightInstance* entity) override;
  virtual bool RemoveLightInstance(ILightInstance* entity) override;
  virtual void DestroyLightInstances() override;
  virtual int GetLightInstanceCount() const override;
  virtual ILightInstance* GetLightInstanceByIndex(int index) const override;
  virtual bool VisitLightInstances(IEntityIterator<ILightInstance>::Visitor& visitor) override;
  virtual IEntityIterator<ILightInstance>* GetIteratorLightInstance() const override;
  // Camera
  virtual bool AddCamera(ICamera* entity) override;
  virtual bool RemoveCamera(ICamera* entity) override;
  virtual void DestroyCameras() override;
  virtual int GetCameraCount() const override;
  virtual ICamera* GetCameraByIndex(int index) const override;
  virtual bool VisitCameras(IEntityIterator<ICamera>::Visitor& visitor) override;
  virtual IEntityIterator<ICamera>* GetIteratorCamera() const override;
  // CameraInstance
  virtual bool AddCameraInstance(ICameraInstance* entity) override;
  virtual bool RemoveCameraInstance(ICameraInstance* entity) override;
  virtual void DestroyCameraInstances() override;
  virtual int GetCameraInstanceCount() const override;
  virtual ICameraInstance* GetCameraInstanceByIndex(int index) const override;
  virtual bool VisitCameraInstances(IEntityIterator<ICameraInstance>::Visitor& visitor) override;
  virtual IEntityIterator<ICameraInstance>* GetIteratorCameraInstance() const override;
  // Material
  virtual bool AddMaterial(IMaterial* entity) override;
  virtual bool RemoveMaterial(IMaterial* entity) override;
  virtual void DestroyMaterials() override;
  virtual int GetMaterialCount() const override;
  virtual IMaterial* GetMaterialByIndex(int index) const override;
  virtual bool VisitMaterials(IEntityIterator<IMaterial>::Visitor& visitor) override;
  virtual IEntityIterator<IMaterial>* GetIteratorMaterial() const override;
  // Added listeners
  virtual bool AddListenerMeshPrimitiveAdded(IEntityIterator<IMeshPrimitive>::Visitor& listener) override;
  virtual bool RemoveListenerMeshPrimitiveAdded(IEntityIterator<IMeshPrimitive>::Visitor& listener) override;
  virtual bool AddListenerPrimitiveInstanceAdded(IEntityIterator<IPrimitiveInstance>::Visitor& listener) override;
  virtual bool RemoveListenerPrimitiveInstanceAdded(IEntityIterator<IPrimitiveInstance>::Visitor& listener) override;
  virtual bool AddListenerLightAdded(IEntityIterator<ILight>::Visitor& listener) override;
  virtual bool RemoveListenerLightAdded(IEntityIterator<ILight>::Visitor& listener) override;
  virtual bool AddListenerLightInstanceAdded(IEntityIterator<ILightInstance>::Visitor& listener) override;
  virtual bool RemoveListenerLightInstanceAdded(IEntityIterator<ILightInstance>::Visitor& listener) override;
  virtual bool AddListenerCameraAdded(IEntityIterator<ICamera>::Visitor& listener) override;
  virtual bool RemoveListenerCameraAdded(IEntityIterator<ICamera>::Visitor& listener) override;
  virtual bool AddListenerCameraInstanceAdded(IEntityIterator<ICameraInstance>::Visitor& listener) override;
  virtual bool RemoveListenerCameraInstanceAdded(IEntityIterator<ICameraInstance>::Visitor& listener) override;
  virtual bool AddListenerMaterialAdded(IEntityIterator<IMaterial>::Visitor& listener) override;
  virtual bool RemoveListenerMaterialAdded(IEntityIterator<IMaterial>::Visitor& listener) override;
  // Removed listeners
  virtual bool AddListenerMeshPrimitiveRemoved(IEntityIterator<IMeshPrimitive>::Visitor& listener) override;
  virtual bool RemoveListenerMeshPrimitiveRemoved(IEntityIterator<IMeshPrimitive>::Visitor& listener) override;
  virtual bool AddListenerPrimitiveInstanceRemoved(IEntityIterator<IPrimitiveInstance>::Visitor& listener) override;
  virtual bool RemoveListenerPrimitiveInstanceRemoved(IEntityIterator<IPrimitiveInstance>::Visitor& listener) override;
  virtual bool AddListenerLightRemoved(IEntityIterator<ILight>::Visitor& listener) override;
  virtual bool RemoveListenerLightRemoved(IEntityIterator<ILight>::Visitor& listener) override;
  virtual bool AddListenerLightInstanceRemoved(IEntityIterator<ILightInstance>::Visitor& listener) override;
  virtual bool RemoveListenerLightInstanceRemoved(IEntityIterator<ILightInstance>::Visitor& listener) override;
  virtual bool AddListenerCameraRemoved(IEntityIterator<ICamera>::Visitor& listener) override;
  virtual bool RemoveListenerCameraRemoved(IEntityIterator<ICamera>::Visitor& listener) override;
  virtual bool AddListenerCameraInstanceRemoved(IEntityIterator<ICameraInstance>::Visitor& listener) override;
  virtual bool RemoveListenerCameraInstanceRemoved(IEntityIterator<ICameraInstance>::Visitor& listener) override;
  virtual bool AddListenerMaterialRemoved(IEntityIterator<IMaterial>::Visitor& listener) override;
  virtual bool RemoveListenerMaterialRemoved(IEntityIterator<IMaterial>::Visitor& listener) override;

 private:
  EntitySlots<IMeshPrimitive> _sMeshPrimitives;
  EntitySlots<IPrimitiveInstance> _sPrimitiveInstances;
  EntitySlots<ILight> _sLights;
  EntitySlots<ILightInstance> _sLightInstances;
  EntitySlots<ICamera> _sCameras;
  EntitySlots<ICameraInstance> _sCameraInstances;
  EntitySlots<IMaterial> _sMaterials;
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
