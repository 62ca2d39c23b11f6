// The world storage keeps the slots of its published order, so that the
// render engine and the plug-in, built against that header, call the
// function they name: the scene's shutdown, seven operations for each kind
// in kind order, then the Added listener pairs of every kind, then the
// Removed pairs.

#include <Orvex/Entities/IWorldStorage.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex::Entities;
using testing::IsEmpty;

namespace {

using S = IWorldStorage;

// The kinds in their published order: the name in the kind's operations,
// its plural and the name of its iterator operation.
#define WORLD_KINDS(X)                                                                         \
  X(MeshPrimitive, MeshPrimitives, MeshPrimitive) X(PrimitiveInstance, PrimitiveInstances, PrimInstance) \
  X(Light, Lights, Light) X(LightInstance, LightInstances, LightInstance) X(Camera, Cameras, Camera) \
  X(CameraInstance, CameraInstances, CameraInstance) X(Material, Materials, Material)

#define KIND_OPERATIONS(K, Ks, It)                                          \
  Listed("Add" #K, &S::Add##K), Listed("Remove" #K, &S::Remove##K),          \
      Listed("Destroy" #Ks, &S::Destroy##Ks), Listed("Get" #K "Count", &S::Get##K##Count), \
      Listed("Get" #K "ByIndex", &S::Get##K##ByIndex), Listed("Visit" #Ks, &S::Visit##Ks), \
      Listed("GetIterator" #It, &S::GetIterator##It),
#define ADDED_LISTENERS(K, Ks, It) \
  Listed("AddListener" #K "Added", &S::AddListener##K##Added), Listed("RemoveListener" #K "Added", &S::RemoveListener##K##Added),
#define REMOVED_LISTENERS(K, Ks, It)                                    \
  Listed("AddListener" #K "Removed", &S::AddListener##K##Removed),      \
      Listed("RemoveListener" #K "Removed", &S::RemoveListener##K##Removed),

TEST(InterfaceSlotTests, WorldStorageKeepsItsPublishedOrder) {
  const std::vector<ListedOperation> order = {
      Destructor(),
      Listed("ShutdownScene", &S::ShutdownScene),
      WORLD_KINDS(KIND_OPERATIONS)
      WORLD_KINDS(ADDED_LISTENERS)
      WORLD_KINDS(REMOVED_LISTENERS)
  };
  EXPECT_THAT(MisplacedOperations(order), IsEmpty());
}

}  // namespace
