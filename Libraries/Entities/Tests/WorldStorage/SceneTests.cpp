// The world storage as a whole: the order in which ShutdownScene and the
// destructor delete the kinds, a derived storage's overrides, and iterators
// that reach a derived storage's visit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StorageKinds.h"

using namespace Orvex::Entities;

namespace {

// Records which of its overrides ran before handing them to the base.
class DerivedStorage : public WorldStorageBase {
 public:
  // The log is borrowed and must outlive the storage.
  explicit DerivedStorage(Log* calls) : _calls(calls) {}
  void DestroyMeshPrimitives() override {
    _calls->push_back("DestroyMeshPrimitives");
    WorldStorageBase::DestroyMeshPrimitives();
  }
  void DestroyPrimitiveInstances() override {
    _calls->push_back("DestroyPrimitiveInstances");
    WorldStorageBase::DestroyPrimitiveInstances();
  }
  // Reached by a direct call and also through the storage's iterator, which the last test relies
  // on.
  bool VisitPrimitiveInstances(IEntityIterator<IPrimitiveInstance>::Visitor& visitor) override {
    _calls->push_back("VisitPrimitiveInstances");
    return WorldStorageBase::VisitPrimitiveInstances(visitor);
  }

 private:
  Log* _calls;
};

// One entity of every kind, added in an order unlike the deletion order.
void FillScene(IWorldStorage& storage, Log* deleted) {
  // The storage owns each entity once it is added. The ASSERT macros return early on failure,
  // which is why this function returns void.
  ASSERT_TRUE(storage.AddMaterial(new Logged<MaterialEffect>(deleted, "material")));
  ASSERT_TRUE(storage.AddCamera(new Logged<Camera>(deleted, "camera")));
  ASSERT_TRUE(storage.AddLight(new Logged<ILight>(deleted, "light")));
  ASSERT_TRUE(storage.AddMeshPrimitive(new Logged<MeshPrimitive>(deleted, "mesh")));
  ASSERT_TRUE(storage.AddCameraInstance(new Logged<CameraInstance>(deleted, "camera instance")));
  ASSERT_TRUE(storage.AddLightInstance(new Logged<ILightInstance>(deleted, "light instance")));
  ASSERT_TRUE(storage.AddPrimitiveInstance(new Logged<Testing::InstanceDouble>(deleted, "primitive instance")));
}

// The strings must match the names given in FillScene. Instances of all three sorts come before
// the meshes, materials, lights and cameras.
const Log kDeletionOrder = {"primitive instance", "light instance", "camera instance", "mesh",
                            "material",           "light",          "camera"};

// Count serves as a Removed listener and Instance as a visitor. Both answer true so that a
// notification or visit is not cut short.
struct Counter {
  bool Count(IMeshPrimitive*) {
    ++removed;
    return true;
  }
  bool Instance(IPrimitiveInstance* instance) {
    visited.push_back(instance);
    return true;
  }
  int removed = 0;
  std::vector<IPrimitiveInstance*> visited;
};

TEST(WorldStorageScene, ShutdownDeletesInstancesFirstThroughTheOverridesAndLeavesTheStorageUsable) {
  // Declared before the storage, which writes to both logs, the second fill's entities being
  // deleted only when it is destroyed.
  Log deleted, calls;
  DerivedStorage storage(&calls);
  FillScene(storage, &deleted);
  storage.ShutdownScene();
  EXPECT_EQ(kDeletionOrder, deleted);
  // Only the two overridden destroy operations can appear here. Their order matches the deletion
  // order: primitive instances before meshes.
  EXPECT_EQ(Log({"DestroyPrimitiveInstances", "DestroyMeshPrimitives"}), calls);
  EXPECT_EQ(0, storage.GetMaterialCount());
  EXPECT_EQ(0, storage.GetPrimitiveInstanceCount());

  FillScene(storage, &deleted);
  // The second fill starts again at slot 0, so the shutdown left no old mesh slots behind.
  EXPECT_EQ(0, storage.GetMeshPrimitiveByIndex(0)->GetSceneID());
}

TEST(WorldStorageScene, DestructionDeletesInShutdownOrderWithTheBaseOperationsAndTellsRemovedListeners) {
  Log deleted, calls;
  Counter counter;
  {
    // The inner scope ends the storage's life before the checks, while the logs and the counter it
    // reports to live on.
    DerivedStorage storage(&calls);
    FillScene(storage, &deleted);
    auto listener = fastdelegate::MakeDelegate(&counter, &Counter::Count);
    storage.AddListenerMeshPrimitiveRemoved(listener);
  }
  EXPECT_EQ(kDeletionOrder, deleted);
  // When the base destructor runs, the object's dynamic type is already WorldStorageBase, so
  // virtual calls resolve to the base versions.
  EXPECT_TRUE(calls.empty()) << "a derived storage's overrides are gone when the base is destroyed";
  EXPECT_EQ(1, counter.removed);
}

// A mesh that takes itself out of its storage when deleted.
class SelfRemovingMesh : public MeshPrimitive {
 public:
  explicit SelfRemovingMesh(IWorldStorage* storage) : _storage(storage) {}
  ~SelfRemovingMesh() override { removedItself = _storage->RemoveMeshPrimitive(this); }
  // Starts as true so that a false can only come from the destructor having run and its remove
  // having been refused. It is static because the mesh is gone when the test reads it.
  static inline bool removedItself = true;

 private:
  IWorldStorage* _storage;
};

// Destroy has to empty the slot before it deletes the entity. The destructor's own remove then
// finds the slot without the mesh, answers false and tells no listener, so the counter stays at 1.
// Were the slot still filled, the listeners would hear of the same mesh twice.
TEST(WorldStorageScene, AnEntityDeletedByDestroyIsNoLongerInItsSlot) {
  Counter counter;
  WorldStorageBase storage;
  auto listener = fastdelegate::MakeDelegate(&counter, &Counter::Count);
  storage.AddListenerMeshPrimitiveRemoved(listener);
  storage.AddMeshPrimitive(new SelfRemovingMesh(&storage));
  storage.DestroyMeshPrimitives();
  EXPECT_FALSE(SelfRemovingMesh::removedItself);
  EXPECT_EQ(1, counter.removed) << "the Removed listeners are told once";
  EXPECT_EQ(0, storage.GetMeshPrimitiveCount());
}

TEST(WorldStorageScene, TheIteratorReachesADerivedStoragesVisit) {
  Log calls;
  Counter counter;
  DerivedStorage storage(&calls);
  // The null log turns off recording of the deletion, which this test does not check.
  auto* instance = new Logged<Testing::InstanceDouble>(nullptr, "instance");
  storage.AddPrimitiveInstance(instance);
  IEntityIterator<IPrimitiveInstance>* iterator = storage.GetIteratorPrimInstance();
  ASSERT_NE(nullptr, iterator);
  EXPECT_EQ(iterator, storage.GetIteratorPrimInstance());

  auto visitor = fastdelegate::MakeDelegate(&counter, &Counter::Instance);
  EXPECT_TRUE(iterator->Visit(visitor));
  // The iterator calls the storage's virtual visit rather than walking the slots itself, so the
  // override runs exactly once for one Visit.
  EXPECT_EQ(Log({"VisitPrimitiveInstances"}), calls);
  EXPECT_EQ(std::vector<IPrimitiveInstance*>({instance}), counter.visited);
}

}  // namespace
