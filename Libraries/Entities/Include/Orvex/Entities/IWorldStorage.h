#pragma once
// The entities of one scene, one list per kind, owned by the storage. Each
// kind has the same operations:
// - Add places the entity in the most recently freed slot of its kind, or a
//   new one, gives it that slot as its scene id and tells the Added
//   listeners; false for null.
// - Remove frees the entity's slot (the caller owns it again) after telling
//   the Removed listeners; false, changing nothing, when the entity is not
//   the one in that slot.
// - Destroy tells the Removed listeners of and deletes every entity of the
//   kind; the next entity added gets scene id 0.
// - Count is the number of slots, freed ones included; ByIndex is null for a
//   freed slot or an index outside.
// - Visit calls the visitor in slot order and stops at the first false.
// - GetIterator answers the storage's own iterator of the kind.
// - Listeners fire in the set's order and stop at the first false; their
//   answers never make an operation fail. Adding or removing one answers
//   true.

#include <Orvex/Entities/ICamera.h>
#include <Orvex/Entities/ICameraInstance.h>
#include <Orvex/Entities/IEntityIterator.h>
#include <Orvex/Entities/ILight.h>
#include <Orvex/Entities/ILightInstance.h>
#include <Orvex/Entities/IMaterial.h>
#include <Orvex/Entities/IMeshPrimitive.h>
#include <Orvex/Entities/IPrimitiveInstance.h>

namespace Orvex {
namespace Entities {

class IWorldStorage {
 public:
  virtual ~IWorldStorage() = default;

  // Destroys primitive instances, light instances, camera instances, mesh
  // primitives, materials, lights and cameras, in that order, so instances go
  // before what they refer to.
  virtual void ShutdownScene() = 0;

  // MeshPrimitive
  virtual bool AddMeshPrimitive(IMeshPrimitive* entity) = 0;
  virtual bool RemoveMeshPrimitive(IMeshPrimitive* entity) = 0;
  virtual void DestroyMeshPrimitives() = 0;
  virtual int GetMeshPrimitiveCount() const = 0;
  virtual IMeshPrimitive* GetMeshPrimitiveByIndex(int index) const = 0;
  virtual bool VisitMeshPrimitives(EntityDelegate<IMeshPrimitive>& visitor) = 0;
  virtual IEntityIterator<IMeshPrimitive>* GetIteratorMeshPrimitive() const = 0;
  // PrimitiveInstance
  virtual bool AddPrimitiveInstance(IPrimitiveInstance* entity) = 0;
  virtual bool RemovePrimitiveInstance(IPrimitiveInstance* entity) = 0;
  virtual void DestroyPrimitiveInstances() = 0;
  virtual int GetPrimitiveInstanceCount() const = 0;
  virtual IPrimitiveInstance* GetPrimitiveInstanceByIndex(int index) const = 0;
  virtual bool VisitPrimitiveInstances(EntityDelegate<IPrimitiveInstance>& visitor) = 0;
  virtual IEntityIterator<IPrimitiveInstance>* GetIteratorPrimInstance() const = 0;
  // Light
  virtual bool AddLight(ILight* entity) = 0;
  virtual bool RemoveLight(ILight* entity) = 0;
  virtual void DestroyLights() = 0;
  virtual int GetLightCount() const = 0;
  virtual ILight* GetLightByIndex(int index) const = 0;
  virtual bool VisitLights(EntityDelegate<ILight>& visitor) = 0;
  virtual IEntityIterator<ILight>* GetIteratorLight() const = 0;
  // LightInstance
  virtual bool AddLightInstance(ILightInstance* entity) = 0;
  virtual bool RemoveLightInstance(ILightInstance* entity) = 0;
  virtual void DestroyLightInstances() = 0;
  virtual int GetLightInstanceCount() const = 0;
  virtual ILightInstance* GetLightInstanceByIndex(int index) const = 0;
  virtual bool VisitLightInstances(EntityDelegate<ILightInstance>& visitor) = 0;
  virtual IEntityIterator<ILightInstance>* GetIteratorLightInstance() const = 0;
  // Camera
  virtual bool AddCamera(ICamera* entity) = 0;
  virtual bool RemoveCamera(ICamera* entity) = 0;
  virtual void DestroyCameras() = 0;
  virtual int GetCameraCount() const = 0;
  virtual ICamera* GetCameraByIndex(int index) const = 0;
  virtual bool VisitCameras(EntityDelegate<ICamera>& visitor) = 0;
  virtual IEntityIterator<ICamera>* GetIteratorCamera() const = 0;
  // CameraInstance
  virtual bool AddCameraInstance(ICameraInstance* entity) = 0;
  virtual bool RemoveCameraInstance(ICameraInstance* entity) = 0;
  virtual void DestroyCameraInstances() = 0;
  virtual int GetCameraInstanceCount() const = 0;
  virtual ICameraInstance* GetCameraInstanceByIndex(int index) const = 0;
  virtual bool VisitCameraInstances(EntityDelegate<ICameraInstance>& visitor) = 0;
  virtual IEntityIterator<ICameraInstance>* GetIteratorCameraInstance() const = 0;
  // Material
  virtual bool AddMaterial(IMaterial* entity) = 0;
  virtual bool RemoveMaterial(IMaterial* entity) = 0;
  virtual void DestroyMaterials() = 0;
  virtual int GetMaterialCount() const = 0;
  virtual IMaterial* GetMaterialByIndex(int index) const = 0;
  virtual bool VisitMaterials(EntityDelegate<IMaterial>& visitor) = 0;
  virtual IEntityIterator<IMaterial>* GetIteratorMaterial() const = 0;
  // Added listeners
  virtual bool AddListenerMeshPrimitiveAdded(EntityDelegate<IMeshPrimitive>& listener) = 0;
  virtual bool RemoveListenerMeshPrimitiveAdded(EntityDelegate<IMeshPrimitive>& listener) = 0;
  virtual bool AddListenerPrimitiveInstanceAdded(EntityDelegate<IPrimitiveInstance>& listener) = 0;
  virtual bool RemoveListenerPrimitiveInstanceAdded(EntityDelegate<IPrimitiveInstance>& listener) = 0;
  virtual bool AddListenerLightAdded(EntityDelegate<ILight>& listener) = 0;
  virtual bool RemoveListenerLightAdded(EntityDelegate<ILight>& listener) = 0;
  virtual bool AddListenerLightInstanceAdded(EntityDelegate<ILightInstance>& listener) = 0;
  virtual bool RemoveListenerLightInstanceAdded(EntityDelegate<ILightInstance>& listener) = 0;
  virtual bool AddListenerCameraAdded(EntityDelegate<ICamera>& listener) = 0;
  virtual bool RemoveListenerCameraAdded(EntityDelegate<ICamera>& listener) = 0;
  virtual bool AddListenerCameraInstanceAdded(EntityDelegate<ICameraInstance>& listener) = 0;
  virtual bool RemoveListenerCameraInstanceAdded(EntityDelegate<ICameraInstance>& listener) = 0;
  virtual bool AddListenerMaterialAdded(EntityDelegate<IMaterial>& listener) = 0;
  virtual bool RemoveListenerMaterialAdded(EntityDelegate<IMaterial>& listener) = 0;
  // Removed listeners
  virtual bool AddListenerMeshPrimitiveRemoved(EntityDelegate<IMeshPrimitive>& listener) = 0;
  virtual bool RemoveListenerMeshPrimitiveRemoved(EntityDelegate<IMeshPrimitive>& listener) = 0;
  virtual bool AddListenerPrimitiveInstanceRemoved(EntityDelegate<IPrimitiveInstance>& listener) = 0;
  virtual bool RemoveListenerPrimitiveInstanceRemoved(EntityDelegate<IPrimitiveInstance>& listener) = 0;
  virtual bool AddListenerLightRemoved(EntityDelegate<ILight>& listener) = 0;
  virtual bool RemoveListenerLightRemoved(EntityDelegate<ILight>& listener) = 0;
  virtual bool AddListenerLightInstanceRemoved(EntityDelegate<ILightInstance>& listener) = 0;
  virtual bool RemoveListenerLightInstanceRemoved(EntityDelegate<ILightInstance>& listener) = 0;
  virtual bool AddListenerCameraRemoved(EntityDelegate<ICamera>& listener) = 0;
  virtual bool RemoveListenerCameraRemoved(EntityDelegate<ICamera>& listener) = 0;
  virtual bool AddListenerCameraInstanceRemoved(EntityDelegate<ICameraInstance>& listener) = 0;
  virtual bool RemoveListenerCameraInstanceRemoved(EntityDelegate<ICameraInstance>& listener) = 0;
  virtual bool AddListenerMaterialRemoved(EntityDelegate<IMaterial>& listener) = 0;
  virtual bool RemoveListenerMaterialRemoved(EntityDelegate<IMaterial>& listener) = 0;
};

}  // namespace Entities
}  // namespace Orvex
