/*
 * Stores a world's entities by kind, with one slots member per kind that does the work behind
 * every add, remove, count, lookup, visit and listener call. A macro writes those forwarding
 * methods, so the kinds behave alike and differ in names and types. The constructor also makes one
 * iterator per kind over this storage, and the storage keeps ownership of them. On destruction the
 * iterators go first and ShutdownScene then destroys the entities, instances ahead of the things
 * they are placed from.
 */
#include <Orvex/Entities/WorldStorageBase.h>

namespace Orvex {
namespace Entities {

// The iterators receive this while the storage is still under construction, so a virtual call from
// one of their constructors would not reach a derived class.
WorldStorageBase::WorldStorageBase()
    : _pPrimInstanceIterator(new BasePrimInstanceIterator(this)),
      _pMeshPrimitiveIterator(new BaseMeshPrimitiveIterator(this)),
      _pLightIterator(new BaseLightIterator(this)),
      _pLightInstanceIterator(new BaseLightInstanceIterator(this)),
      _pCameraIterator(new BaseCameraIterator(this)),
      _pCameraInstanceIterator(new BaseCameraInstanceIterator(this)),
      _pMaterialIterator(new BaseMaterialIterator(this)) {}

// The iterators are reset by hand because members are otherwise destroyed after the body, which
// would leave them pointing at a storage whose entities are already gone.
WorldStorageBase::~WorldStorageBase() {
  _pPrimInstanceIterator.reset();
  _pMeshPrimitiveIterator.reset();
  _pLightIterator.reset();
  _pLightInstanceIterator.reset();
  _pCameraIterator.reset();
  _pCameraInstanceIterator.reset();
  _pMaterialIterator.reset();
  // Virtual calls made here already resolve to this class's operations.
  ShutdownScene();
}

// Instances go before meshes, materials, lights and cameras, because an instance refers to those
// and may still call them while it is destroyed: a primitive instance, for example, releases its
// materials in its own Shutdown.
void WorldStorageBase::ShutdownScene() {
  DestroyPrimitiveInstances();
  DestroyLightInstances();
  DestroyCameraInstances();
  DestroyMeshPrimitives();
  DestroyMaterials();
  DestroyLights();
  DestroyCameras();
}

// The operations of one kind, all handed to the kind's slots.
#define ORVEX_WORLD_STORAGE_KIND(Type, Single, Plural, IteratorName, slots)                               \
  bool WorldStorageBase::Add##Single(Type* entity) { return slots.Add(entity); }                            \
  bool WorldStorageBase::Remove##Single(Type* entity) { return slots.Remove(entity); }                      \
  void WorldStorageBase::Destroy##Plural() { slots.Destroy(); }                                             \
  int WorldStorageBase::Get##Single##Count() const { return slots.Count(); }                                \
  Type* WorldStorageBase::Get##Single##ByIndex(int index) const { return slots.ByIndex(index); }            \
  bool WorldStorageBase::Visit##Plural(EntityDelegate<Type>& visitor) { return slots.Visit(visitor); } \
  IEntityIterator<Type>* WorldStorageBase::GetIterator##IteratorName() const {                              \
    return _p##IteratorName##Iterator.get();                                                                \
  }                                                                                                         \
  bool WorldStorageBase::AddListener##Single##Added(EntityDelegate<Type>& listener) {             \
    return slots.AddListenerAdded(listener);                                                                \
  }                                                                                                         \
  bool WorldStorageBase::RemoveListener##Single##Added(EntityDelegate<Type>& listener) {          \
    return slots.RemoveListenerAdded(listener);                                                             \
  }                                                                                                         \
  bool WorldStorageBase::AddListener##Single##Removed(EntityDelegate<Type>& listener) {           \
    return slots.AddListenerRemoved(listener);                                                              \
  }                                                                                                         \
  bool WorldStorageBase::RemoveListener##Single##Removed(EntityDelegate<Type>& listener) {        \
    return slots.RemoveListenerRemoved(listener);                                                           \
  }

// The arguments are the entity type, the singular and plural used in method names, the iterator's
// name and the slots. This line yields AddMeshPrimitive, GetMeshPrimitiveCount,
// VisitMeshPrimitives and so on. The iterator's name is separate because primitive instances use
// PrimInstance there, giving GetIteratorPrimInstance and _pPrimInstanceIterator. A new kind needs
// a line here, an iterator in the constructor and destructor, and a place in the order of
// ShutdownScene.
ORVEX_WORLD_STORAGE_KIND(IMeshPrimitive, MeshPrimitive, MeshPrimitives, MeshPrimitive, _sMeshPrimitives)
ORVEX_WORLD_STORAGE_KIND(IPrimitiveInstance, PrimitiveInstance, PrimitiveInstances, PrimInstance, _sPrimitiveInstances)
ORVEX_WORLD_STORAGE_KIND(ILight, Light, Lights, Light, _sLights)
ORVEX_WORLD_STORAGE_KIND(ILightInstance, LightInstance, LightInstances, LightInstance, _sLightInstances)
ORVEX_WORLD_STORAGE_KIND(ICamera, Camera, Cameras, Camera, _sCameras)
ORVEX_WORLD_STORAGE_KIND(ICameraInstance, CameraInstance, CameraInstances, CameraInstance, _sCameraInstances)
ORVEX_WORLD_STORAGE_KIND(IMaterial, Material, Materials, Material, _sMaterials)

#undef ORVEX_WORLD_STORAGE_KIND

}  // namespace Entities
}  // namespace Orvex
