// The operations that every entity kind of the world storage has, run for
// each of the seven kinds: slots and scene ids, the guarded remove, lookups,
// visits, listeners, destroy and the kind's iterator.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../Effects/Tests/Support/ConsoleLines.h"
#include "StorageKinds.h"

using namespace Orvex::Entities;

namespace {

// The whole debug line a refused remove writes, newline included, because the tests compare
// console lines as exact strings.
const char* const kNotInStorage = "WorldStorageBase::Remove Entity Not In Storage\n";

// Listener methods for one kind: each records the entity's scene id and
// whether the storage held it in that slot at the time of the call.
template <class Trait>
struct Recorder {
  using Kind = typename Trait::Kind;
  // Stores the address only, so a recorder may be built before the storage it points to, as the
  // fixture does.
  explicit Recorder(IWorldStorage* target) : storage(target) {}
  struct Call {
    Kind* entity;
    int sceneID;
    bool inSlot;
  };
  bool Record(Kind* entity) {
    // The slot is looked up while the notification is still running. This is how the tests learn
    // whether listeners run before or after the storage changes the slot.
    calls.push_back({entity, entity->GetSceneID(), Trait::ByIndex(*storage, entity->GetSceneID()) == entity});
    return answer;
  }
  // First and Second do the same work but are different member functions, so delegates made from
  // them compare unequal and can be registered side by side on one recorder.
  bool First(Kind* entity) { return Record(entity); }
  bool Second(Kind* entity) { return Record(entity); }

  IWorldStorage* storage;
  // Returned by every recorded call; a test sets it to false to make the listener end the
  // notification.
  bool answer = true;
  std::vector<Call> calls;
};

// Fixture shared by the typed tests. An entity has one owner at a time: _made from Make until
// Added, the storage while it is held, and _made again after Removed. Whatever the storage still
// holds at the end is left for it to delete.
template <class Trait>
class StorageKindTest : public ::testing::Test {
 public:
  using Kind = typename Trait::Kind;
  using Entity = typename Trait::Entity;
  using Visitor = typename Trait::Visitor;

  // A new entity, owned by the test until added.
  Kind* Make(const std::string& name) {
    _made.emplace_back(new Entity(&deleted, name));
    return _made.back().get();
  }
  // Adds a new entity, handing its ownership to the storage.
  Kind* Added(const std::string& name) {
    Kind* entity = Make(name);
    EXPECT_TRUE(Trait::Add(storage, entity));
    // Gives up the pointer without deleting it. The empty unique_ptr stays in the vector and does
    // nothing when destroyed.
    _made.back().release();
    return entity;
  }
  // Removes an entity, taking its ownership back.
  void Removed(Kind* entity) {
    // A failed assertion returns from this function here, so an entity the storage refused to
    // remove does not gain a second owner in _made.
    ASSERT_TRUE(Trait::Remove(storage, entity));
    // The downcast holds because the entities passed here were made by Make as Entity objects.
    _made.emplace_back(static_cast<Entity*>(entity));
  }
  // Returns a copy of what this one visit reported and leaves the visit's answer in _result. The
  // visitor must be bound to VisitAll or VisitFirstOnly of this same fixture, since they fill
  // _visited.
  std::vector<Kind*> Visited(Visitor& visitor) {
    _visited.clear();
    _result = Trait::Visit(storage, visitor);
    return _visited;
  }
  bool VisitAll(Kind* entity) {
    _visited.push_back(entity);
    return true;
  }
  bool VisitFirstOnly(Kind* entity) {
    _visited.push_back(entity);
    return false;
  }
  std::vector<Kind*> _visited;
  bool _result = false;

  // Outlives both the storage and _made, since members are destroyed in reverse order of
  // declaration and the entities write their names here as they are deleted.
  Log deleted;
  ConsoleLines console;
  // Declared before the storage, whose destruction still tells them.
  Recorder<Trait> added{&storage}, removed{&storage};
  WorldStorageBase storage;

 private:
  // Declared last and therefore destroyed first: entities still owned by the test go before the
  // storage does.
  std::vector<std::unique_ptr<Entity>> _made;
};

using StorageKinds = ::testing::Types<MeshPrimitiveKind, PrimitiveInstanceKind, LightKind, LightInstanceKind,
                                      CameraKind, CameraInstanceKind, MaterialKind>;
// StorageKindNames puts the kind's name into each suite name in place of the type's index.
TYPED_TEST_SUITE(StorageKindTest, StorageKinds, StorageKindNames);

// Freed slots form a stack. Freeing 0 and then 2 gives the next two entities 2 and then 0.
TYPED_TEST(StorageKindTest, SceneIdsAreSlotsAndFreedSlotsAreReusedLastFreedFirst) {
  auto* a = this->Added("a");
  auto* b = this->Added("b");
  auto* c = this->Added("c");
  EXPECT_EQ(std::vector<int>({0, 1, 2}), std::vector<int>({a->GetSceneID(), b->GetSceneID(), c->GetSceneID()}));

  this->Removed(b);
  // The count is of slots, freed ones included: it stays 3 after b leaves slot 1 and again when
  // only d is left.
  EXPECT_EQ(3, TypeParam::Count(this->storage));
  EXPECT_EQ(nullptr, TypeParam::ByIndex(this->storage, 1));
  EXPECT_EQ(1, b->GetSceneID()) << "a removed entity keeps its scene id";
  EXPECT_EQ(1, this->Added("d")->GetSceneID());

  this->Removed(a);
  this->Removed(c);
  EXPECT_EQ(3, TypeParam::Count(this->storage));
  EXPECT_EQ(2, this->Added("e")->GetSceneID());
  EXPECT_EQ(0, this->Added("f")->GetSceneID());
  EXPECT_EQ(3, TypeParam::Count(this->storage));
  EXPECT_TRUE(this->deleted.empty()) << "remove never deletes";
}

// Remove compares the entity with the occupant of the slot its scene id names, so a matching id
// alone is not enough.
TYPED_TEST(StorageKindTest, RemoveRefusesAnEntityThatIsNotInItsSlot) {
  auto* a = this->Added("a");
  this->Added("b");
  this->Removed(a);
  // Drops whatever was written so far, so that the count of lines below covers the refused removes
  // alone.
  this->console.Clear();

  EXPECT_FALSE(TypeParam::Remove(this->storage, a)) << "second remove";
  auto* stranger = this->Make("stranger");  // scene id 0, never added
  // Takes slot 0, which a left, so the stranger's scene id 0 now names a slot held by another
  // entity.
  auto* c = this->Added("c");
  ASSERT_EQ(0, c->GetSceneID());
  EXPECT_FALSE(TypeParam::Remove(this->storage, stranger));
  stranger->SetSceneID(7);
  EXPECT_FALSE(TypeParam::Remove(this->storage, stranger)) << "scene id outside the slots";
  EXPECT_FALSE(TypeParam::Remove(this->storage, nullptr));
  // One line for each of the four refusals: the second remove, the stranger with id 0, the
  // stranger with id 7, and null.
  EXPECT_EQ(std::vector<std::string>(4, kNotInStorage), this->console.Lines(Orvex::IConsole::kDebug));

  EXPECT_EQ(c, TypeParam::ByIndex(this->storage, 0)) << "a refused remove changes nothing";
  // Slots 0 and 1 are held by c and b, so d must open slot 2. A slot wrongly marked free by a
  // refused remove would have been handed out first.
  EXPECT_EQ(2, this->Added("d")->GetSceneID()) << "the refused removes freed no slot";
}

TYPED_TEST(StorageKindTest, AddOfNullAndLookupsOutsideTheSlotsAnswerNothing) {
  EXPECT_FALSE(TypeParam::Add(this->storage, nullptr));
  EXPECT_EQ(0, TypeParam::Count(this->storage));
  auto* a = this->Added("a");
  EXPECT_EQ(a, TypeParam::ByIndex(this->storage, 0));
  EXPECT_EQ(nullptr, TypeParam::ByIndex(this->storage, -1));
  // With one slot in use, index 1 equals the count and is the first index out of range.
  EXPECT_EQ(nullptr, TypeParam::ByIndex(this->storage, 1));
}

TYPED_TEST(StorageKindTest, VisitsSkipFreedSlotsAndStopAtTheFirstFalse) {
  using Kind = typename TypeParam::Kind;
  // Kept in named variables because the visit operations take the visitor by non-const reference.
  auto all = fastdelegate::MakeDelegate(this, &TestFixture::VisitAll);
  auto firstOnly = fastdelegate::MakeDelegate(this, &TestFixture::VisitFirstOnly);
  EXPECT_TRUE(this->Visited(all).empty());
  EXPECT_TRUE(this->_result) << "an empty kind visits successfully";

  auto* a = this->Added("a");
  auto* b = this->Added("b");
  auto* c = this->Added("c");
  this->Removed(b);
  EXPECT_EQ(std::vector<Kind*>({a, c}), this->Visited(all));
  EXPECT_TRUE(this->_result);
  EXPECT_EQ(std::vector<Kind*>({a}), this->Visited(firstOnly));
  EXPECT_FALSE(this->_result);

  auto* iterator = TypeParam::Iterator(this->storage);
  ASSERT_NE(nullptr, iterator);
  EXPECT_EQ(iterator, TypeParam::Iterator(this->storage)) << "the same iterator on every call";
  // The iterator is called directly here, not through Visited, so the list from the previous visit
  // has to be emptied by hand.
  this->_visited.clear();
  EXPECT_TRUE(iterator->Visit(all));
  EXPECT_EQ(std::vector<Kind*>({a, c}), this->_visited);
}

// Both notifications happen while the entity is in its slot: Added after it is placed, Removed
// before the slot is emptied. A listener can therefore look the entity up by its scene id in
// either case.
TYPED_TEST(StorageKindTest, AddedListenersSeeThePlacedEntityAndRemovedListenersTheEntityStillInPlace) {
  auto& added = this->added;
  auto& removed = this->removed;
  auto onAdded = fastdelegate::MakeDelegate(&added, &Recorder<TypeParam>::First);
  auto onRemoved = fastdelegate::MakeDelegate(&removed, &Recorder<TypeParam>::First);
  EXPECT_TRUE(TypeParam::AddAdded(this->storage, onAdded));
  EXPECT_TRUE(TypeParam::AddRemoved(this->storage, onRemoved));

  this->Added("a");
  auto* b = this->Added("b");
  this->Removed(b);
  ASSERT_EQ(2u, added.calls.size());
  EXPECT_EQ(b, added.calls[1].entity);
  EXPECT_EQ(1, added.calls[1].sceneID);
  EXPECT_TRUE(added.calls[1].inSlot);
  ASSERT_EQ(1u, removed.calls.size());
  EXPECT_EQ(b, removed.calls[0].entity);
  EXPECT_TRUE(removed.calls[0].inSlot);
  // Once the remove has returned the slot is empty, although the listener still found b there.
  EXPECT_EQ(nullptr, TypeParam::ByIndex(this->storage, 1));
}

// Each call the recorder counts is one listener reached, which shows both where a notification
// stops and whether a delegate is held twice.
TYPED_TEST(StorageKindTest, ListenersStopAtTheFirstFalseAndAreHeldOnce) {
  auto& recorder = this->added;
  auto first = fastdelegate::MakeDelegate(&recorder, &Recorder<TypeParam>::First);
  auto second = fastdelegate::MakeDelegate(&recorder, &Recorder<TypeParam>::Second);
  TypeParam::AddAdded(this->storage, first);
  TypeParam::AddAdded(this->storage, second);
  this->Added("a");
  EXPECT_EQ(2u, recorder.calls.size()) << "both called while they answer true";

  recorder.answer = false;
  recorder.calls.clear();
  EXPECT_EQ(1, this->Added("b")->GetSceneID()) << "a false listener never fails the add";
  EXPECT_EQ(1u, recorder.calls.size()) << "the first false ends the notification";

  recorder.answer = true;
  EXPECT_TRUE(TypeParam::AddAdded(this->storage, first)) << "an equal delegate is held once";
  // The delegate was added twice but is removed once. If it were held twice, adding c below would
  // still reach it.
  EXPECT_TRUE(TypeParam::RemoveAdded(this->storage, first));
  EXPECT_TRUE(TypeParam::RemoveAdded(this->storage, second));
  EXPECT_TRUE(TypeParam::RemoveAdded(this->storage, second)) << "removing an absent listener answers true";
  recorder.calls.clear();
  this->Added("c");
  EXPECT_TRUE(recorder.calls.empty());
}

TYPED_TEST(StorageKindTest, DestroyTellsTheRemovedListenersDeletesAndStartsAgainAtZero) {
  auto& removed = this->removed;
  auto onRemoved = fastdelegate::MakeDelegate(&removed, &Recorder<TypeParam>::First);
  TypeParam::AddRemoved(this->storage, onRemoved);
  this->Added("a");
  auto* b = this->Added("b");
  this->Added("c");
  this->Removed(b);
  // Removing b already told the listener once; clearing leaves only the calls made by Destroy.
  removed.calls.clear();

  TypeParam::Destroy(this->storage);
  EXPECT_EQ(2u, removed.calls.size());
  // b went back to _made when it was removed, so the test deletes it later.
  EXPECT_EQ(Log({"a", "c"}), this->deleted) << "deleted in slot order, the removed one left alone";
  EXPECT_EQ(0, TypeParam::Count(this->storage));
  // Slot 1 was free when Destroy ran. Getting 0 here shows that the list of freed slots was
  // emptied too, as otherwise d would land in 1.
  EXPECT_EQ(0, this->Added("d")->GetSceneID());
}

}  // namespace
