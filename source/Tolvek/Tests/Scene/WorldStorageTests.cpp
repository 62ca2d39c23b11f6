// The plug-in world storage: its index of mesh primitives by object and
// mesh index, its index of instances by path key, the collection of
// primitives that lost their last instance, and its console lines.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvMesh.h>

#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "Scene/TolvekWorldStorage.h"
#include "TranslationFixture.h"
#include "Utilities/QFTUuid.h"

namespace {

using Orvex::IConsole;

// Also serves as the outer block in some instance paths, so a path may hold this UUID twice.
const UUID kObject = QFTUuidFromString(L"0A0B0C0D-1111-4000-8000-000000000001");
const UUID kOther = QFTUuidFromString(L"0A0B0C0D-2222-4000-8000-000000000002");

// Primitives and instances that tell when they are deleted.
class TrackedPrimitive : public CTolvekMeshPrimitive {
 public:
  TrackedPrimitive(const UUID& object, int meshIndex, std::vector<std::string>& deleted, std::string name)
      : m_deleted(deleted), m_name(std::move(name)) {
    // The object UUID and mesh index given to the server are the two values the storage files the
    // primitive under.
    Init(nullptr, new CTolvekMeshServer(KV_Mesh(), object, QFTUuidNil(), meshIndex), true);
  }
  // Appends the name on deletion, so the list shows the order of deletions as well as which
  // objects went.
  ~TrackedPrimitive() override { m_deleted.push_back(m_name); }

 private:
  std::vector<std::string>& m_deleted;
  std::string m_name;
};

class TrackedInstance : public CTolvekMeshPrimitiveInstance {
 public:
  TrackedInstance(std::vector<std::string>& deleted, std::string name) : m_deleted(deleted), m_name(std::move(name)) {}
  ~TrackedInstance() override { m_deleted.push_back(m_name); }

 private:
  std::vector<std::string>& m_deleted;
  std::string m_name;
};

class WorldStorage : public TranslationTest {
 protected:
  // The base fixture goes first because the storage is built with a pointer to Server().
  void SetUp() override {
    TranslationTest::SetUp();
    m_storage = std::make_unique<CTolvekWorldStorage>(&Server());
  }
  // Takes things down in the reverse order of SetUp, so the storage is gone before the base
  // fixture is torn down. Primitives still stored at this point are left to the storage; a test
  // deletes only what it has removed itself.
  void TearDown() override {
    m_storage->ShutdownScene();
    m_storage.reset();
    TranslationTest::TearDown();
  }

  TrackedPrimitive* AddPrimitive(const UUID& object, int index, const std::string& name) {
    auto* primitive = new TrackedPrimitive(object, index, m_deleted, name);
    // A refused add is reported as a failure but does not stop the helper, so the pointer comes
    // back either way.
    EXPECT_TRUE(m_storage->AddMeshPrimitive(primitive)) << name;
    return primitive;
  }
  // An instance of the primitive at the path (object's uuid, mesh index),
  // stored and referenced as the instance factory does.
  TrackedInstance* AddInstance(TrackedPrimitive* primitive, const UUID& block, int index, const std::string& name) {
    auto* instance = new TrackedInstance(m_deleted, name);
    // The path is always block, then kObject, then the mesh index, whatever object the primitive
    // was made for. The index is free too: a primitive at place 0 can have an instance whose path
    // says 5.
    CTolvekInstancePath path;
    path.Append(block);
    path.Append(kObject);
    path.SetMeshIndex(index);
    // The path has to be complete before the instance is stored, because the storage indexes
    // instances by the path's key.
    instance->SetPath(path);
    instance->SetIMeshPrimitive(primitive);
    EXPECT_TRUE(m_storage->AddPrimitiveInstance(instance)) << name;
    primitive->AddPrimitiveInstanceReference(instance);
    return instance;
  }
  std::vector<std::string> Verbose() const { return Lines(IConsole::kVerbose); }

  std::unique_ptr<CTolvekWorldStorage> m_storage;
  // Members are destroyed in reverse order, so this list would go before m_storage. TearDown's
  // reset therefore matters: tracked objects deleted by the storage still need a live list to
  // write to.
  std::vector<std::string> m_deleted;
};

TEST_F(WorldStorage, IndexesMeshesByObjectAndIndexWithGaps) {
  TrackedPrimitive* first = AddPrimitive(kObject, 2, "first");
  TrackedPrimitive* second = AddPrimitive(kObject, 0, "second");
  // The count per object is the highest used index plus one, gaps included: places 0 and 2 are
  // filled, which gives 3.
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kObject), 3);
  EXPECT_EQ(m_storage->GetMeshPrimitive(kObject, 0), second);
  EXPECT_EQ(m_storage->GetMeshPrimitive(kObject, 1), nullptr);
  EXPECT_EQ(m_storage->GetMeshPrimitive(kObject, 2), first);
  for (int outside : {-1, 3}) EXPECT_EQ(m_storage->GetMeshPrimitive(kObject, outside), nullptr) << outside;
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kOther), 0);
  EXPECT_EQ(m_storage->GetMeshPrimitive(kOther, 0), nullptr);
  // Without an object, the count is of primitives and not of places, so the gap at 1 is left out.
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(), 2);

  // Removing the last place shrinks the array; removing the last primitive
  // drops it. Neither deletes the primitive.
  EXPECT_TRUE(m_storage->RemoveMeshPrimitive(first));
  // Only the removed place is cut off. Place 1 is still an empty gap, yet it counts, so the result
  // is 2 and not 1.
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kObject), 2);
  EXPECT_TRUE(m_storage->RemoveMeshPrimitive(second));
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kObject), 0);
  EXPECT_TRUE(m_deleted.empty());
  delete first;
  delete second;
}

TEST_F(WorldStorage, RemovingAMiddlePlaceLeavesAGap) {
  AddPrimitive(kObject, 0, "a");
  TrackedPrimitive* b = AddPrimitive(kObject, 1, "b");
  AddPrimitive(kObject, 2, "c");
  m_storage->RemoveMeshPrimitive(b);
  // Place 2 is still occupied, so the array keeps its length and "c" keeps its index.
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kObject), 3);
  EXPECT_EQ(m_storage->GetMeshPrimitive(kObject, 1), nullptr);
  delete b;
}

TEST_F(WorldStorage, AddingIntoAnOccupiedPlaceDestroysTheOldPrimitiveAndItsInstances) {
  TrackedPrimitive* old = AddPrimitive(kObject, 1, "old");
  TrackedInstance* a = AddInstance(old, kOther, 1, "instance a");
  AddInstance(old, kObject, 1, "instance b");
  // A copy, since the instance is deleted by the replacement below and could not be asked for its
  // path afterwards.
  const CTolvekInstancePath path = a->GetPath();
  ASSERT_EQ(m_storage->GetPrimitiveInstanceCount(), 2);

  TrackedPrimitive* replacement = AddPrimitive(kObject, 1, "new");
  // The instances go before the primitive they refer to, in the order they were added.
  EXPECT_EQ(m_deleted, (std::vector<std::string>{"instance a", "instance b", "old"}));
  EXPECT_EQ(m_storage->GetMeshPrimitive(kObject, 1), replacement);
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kObject), 2);
  EXPECT_EQ(m_storage->FindPrimitiveInstance(path), nullptr);
  // Instance ids may outlive their instances, so the test does not demand a count of 0, only that
  // whatever ids remain give null.
  for (int id = 0; id < m_storage->GetPrimitiveInstanceCount(); ++id)
    EXPECT_EQ(m_storage->GetPrimitiveInstanceByIndex(id), nullptr) << id;
  // Adding the same primitive again is refused: it cannot replace itself.
  EXPECT_FALSE(m_storage->AddMeshPrimitive(replacement));
  EXPECT_EQ(m_storage->GetMeshPrimitive(kObject, 1), replacement);
}

TEST_F(WorldStorage, FindsInstancesByPathKey) {
  TrackedPrimitive* primitive = AddPrimitive(kObject, 0, "p");
  TrackedInstance* first = AddInstance(primitive, kOther, 0, "first");
  // The same chain of UUIDs with another mesh index must miss, which shows that the index is part
  // of the key.
  CTolvekInstancePath sameChainOtherIndex = first->GetPath();
  sameChainOtherIndex.SetMeshIndex(1);
  EXPECT_EQ(m_storage->FindPrimitiveInstance(first->GetPath()), first);
  EXPECT_EQ(m_storage->FindPrimitiveInstance(sameChainOtherIndex), nullptr);

  // A second instance of the same path takes the index over; removing the
  // first one leaves the second findable.
  TrackedInstance* second = AddInstance(primitive, kOther, 0, "second");
  EXPECT_EQ(m_storage->FindPrimitiveInstance(first->GetPath()), second);
  // The key now belongs to the second instance. Removing the first must not erase an entry that no
  // longer points to it.
  EXPECT_TRUE(m_storage->RemovePrimitiveInstance(first));
  EXPECT_EQ(m_storage->FindPrimitiveInstance(first->GetPath()), second);
  EXPECT_TRUE(m_storage->RemovePrimitiveInstance(second));
  EXPECT_EQ(m_storage->FindPrimitiveInstance(first->GetPath()), nullptr);
  // Removal hands the instances back without deleting them, so the test frees them.
  delete first;
  delete second;
}

TEST_F(WorldStorage, APrimitiveIsCollectedOnceItsLastInstanceLeaves) {
  TrackedPrimitive* shared = AddPrimitive(kObject, 0, "shared");
  AddPrimitive(kOther, 0, "kept");
  TrackedInstance* first = AddInstance(shared, kOther, 0, "first");
  TrackedInstance* second = AddInstance(shared, kObject, 0, "second");
  // Gives "kept" an instance of its own, so that it is still in use when the collection runs. The
  // cast holds because the tests store nothing but TrackedPrimitive objects.
  AddInstance(static_cast<TrackedPrimitive*>(m_storage->GetMeshPrimitive(kOther, 0)), kOther, 5, "holder");

  m_storage->RemovePrimitiveInstance(first);
  // One of two instances has left, so the primitive is still in use; only the second removal makes
  // garbage pending.
  EXPECT_FALSE(m_storage->IsGarbagePending());
  m_storage->RemovePrimitiveInstance(second);
  EXPECT_TRUE(m_storage->IsGarbagePending());
  delete first;
  delete second;
  // Drops the names of the two instances just deleted by hand, leaving the list to show what the
  // collection itself deletes.
  m_deleted.clear();

  ClearLines();
  m_storage->CollectGarbage();
  EXPECT_EQ(m_deleted, std::vector<std::string>{"shared"});
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kObject), 0);
  EXPECT_NE(m_storage->GetMeshPrimitive(kOther, 0), nullptr);
  EXPECT_FALSE(m_storage->IsGarbagePending());
  const std::vector<std::string> lines = Verbose();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "WorldStorage::Collecting Garbage\n");

  ClearLines();
  // With nothing pending, a second run prints nothing, not even its heading, and the list still
  // holds just "shared".
  m_storage->CollectGarbage();
  EXPECT_TRUE(Verbose().empty());
  EXPECT_EQ(m_deleted.size(), 1u);
}

TEST_F(WorldStorage, ANullInstanceIsRefusedSilently) {
  ClearLines();
  EXPECT_FALSE(m_storage->AddPrimitiveInstance(nullptr));
  EXPECT_FALSE(m_storage->RemovePrimitiveInstance(nullptr));
  EXPECT_TRUE(Verbose().empty());
}

TEST_F(WorldStorage, PrintsOnlyOnTheSessionsThread) {
  ClearLines();
  auto* primitive = new TrackedPrimitive(kObject, 7, m_deleted, "p");
  std::thread other([&] { EXPECT_TRUE(m_storage->AddMeshPrimitive(primitive)); });
  // The join comes before the lookups, so the other thread has finished with the storage when this
  // one reads it.
  other.join();
  EXPECT_EQ(m_storage->GetMeshPrimitive(kObject, 7), primitive);
  // The primitive was stored all the same; only the message was withheld.
  EXPECT_TRUE(Verbose().empty());

  m_storage->RemoveMeshPrimitive(primitive);
  const std::string uuid = QFTUuidToString(kObject).AsMBCSString();
  // The mesh index follows the UUID with no separator, so the 7 reads like one more digit of it.
  EXPECT_EQ(Verbose(), std::vector<std::string>{"Removing a mesh primitive: Faces: 1 UUID/MeshIndex: " + uuid + "7\n"});
  delete primitive;
}

TEST_F(WorldStorage, DestroyingAllMeshPrimitivesEmptiesTheIndex) {
  AddPrimitive(kObject, 0, "a");
  AddPrimitive(kOther, 3, "b");
  ClearLines();
  m_storage->DestroyMeshPrimitives();
  // Checks how many were deleted, not in which order. Neither primitive has an instance, so the
  // two names are the primitives' own.
  EXPECT_EQ(m_deleted.size(), 2u);
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kObject), 0);
  EXPECT_EQ(m_storage->GetMeshPrimitiveCount(kOther), 0);
  const std::vector<std::string> lines = Verbose();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Destroying all mesh primitives\n");
}

}  // namespace
