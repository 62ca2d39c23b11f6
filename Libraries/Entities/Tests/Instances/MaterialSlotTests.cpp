// The primitive instance's material slots over recording materials: one
// delete listener per material however many slots hold it, one reference per
// partition, the serving material applied and updated with its partition's
// primitive bound, and slots emptied when a material shuts down.

#include "InstanceFixture.h"

#include <memory>

#include <Orvex/IQuarvelContext.h>
#include <Orvex/Entities/MeshPrimitive.h>

#include "Support/MaterialDouble.h"

using namespace Orvex;
using namespace Orvex::Entities;
using namespace Orvex::Entities::Testing;

namespace {

using Pair = std::pair<IPrimitiveInstance*, int>;
using Pairs = std::set<Pair>;

// The materials, mesh and program live in this class while the instance lives in the base, and
// derived members are destroyed first. TearDown therefore has to drop the instance explicitly, or
// it would outlive the materials its slots point at.
class MaterialSlotTest : public InstanceTest {
 protected:
  // Hides the base Make rather than overriding it. A test may call it more than once, so the
  // fixture's materials are set up again over the same program.
  void Make(int partitions) {
    InstanceTest::Make(partitions);
    instance->SetIMeshPrimitive(&mesh);
    if (program == nullptr) program = qvCreateProgram();
    for (MaterialDouble* material : {&stone, &glass, &display}) {
      // The lambda is evaluated when the material calls it, so it reports the binding at that
      // moment and not the one during setup.
      material->Bound = [this](int) { return BoundPartition(); };
      material->program = program;
    }
  }
  // The partition whose primitive is bound now, or "-".
  std::string BoundPartition() {
    const QVprimitive bound = Bound();
    // Handle 0 means that nothing is bound, and the guard keeps it from matching a partition whose
    // handle is also 0.
    for (int p = 0; p < instance->GetPartitionCount(); ++p)
      if (bound != 0 && instance->GetPrimitiveHandle(p) == bound) return std::to_string(p);
    return "-";
  }
  // Builds the expected reference set from the current instance pointer, so it must be called
  // after Make. Refs({0}) is the single pair of this instance and partition 0.
  Pairs Refs(std::initializer_list<int> partitions) {
    Pairs pairs;
    for (int p : partitions) pairs.insert({instance.get(), p});
    return pairs;
  }

  MeshPrimitive mesh;
  void TearDown() override {
    // Goes first, while the materials and the mesh still exist, and the program is deleted before
    // the base takes the context down. The base's own reset then finds an empty pointer.
    instance.reset();
    if (program != nullptr) qvDeleteProgram(program);
    InstanceTest::TearDown();
  }

  _QVprogram* program = nullptr;
  MaterialDouble stone;
  MaterialDouble glass;
  MaterialDouble display;
};

TEST_F(MaterialSlotTest, AssigningTheSameMaterialTwiceHoldsOneReferenceAndNullReleasesIt) {
  Make(2);
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  // Repeating the assignment is accepted, but neither the reference nor the listener is added
  // twice.
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  EXPECT_EQ(Refs({0}), stone.references);
  EXPECT_EQ(1, stone.ListenerCount());
  EXPECT_EQ(&stone, instance->GetMaterial(0));
  // Null is a valid argument for a partition in range: it empties the slot, and the answer is
  // still true.
  ASSERT_TRUE(instance->AssignMaterial(nullptr, 0));
  EXPECT_EQ(nullptr, instance->GetMaterial(0));
  EXPECT_TRUE(stone.references.empty());
  EXPECT_EQ(0, stone.ListenerCount());
}

TEST_F(MaterialSlotTest, AnotherMaterialReplacesThePreviousOne) {
  Make(1);
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  ASSERT_TRUE(instance->AssignMaterial(&glass, 0));
  EXPECT_EQ(&glass, instance->GetMaterial(0));
  // Replacing a material releases the old one completely, since no other slot of this instance
  // holds it.
  EXPECT_TRUE(stone.references.empty());
  EXPECT_EQ(0, stone.ListenerCount());
  EXPECT_EQ(Refs({0}), glass.references);
  EXPECT_EQ(1, glass.ListenerCount());
}

TEST_F(MaterialSlotTest, TheDisplayMaterialServesWhileGetMaterialAnswersTheMaterial) {
  Make(2);
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  ASSERT_TRUE(instance->AssignMaterial(&stone, 1));
  ASSERT_TRUE(instance->AssignDisplayMaterial(&display, 1));
  EXPECT_EQ(&stone, instance->GetMaterial(1));
  ASSERT_TRUE(instance->ApplyMaterials());
  ASSERT_TRUE(instance->UpdateMaterials());
  // Stone sits in both partitions but is called only for partition 0, because the display material
  // takes its place in partition 1.
  EXPECT_EQ((std::vector<std::string>{"apply 0 0", "update 0 0"}), stone.calls);
  EXPECT_EQ((std::vector<std::string>{"apply 1 1", "update 1 1"}), display.calls);
  // Both passes end with no primitive bound.
  EXPECT_EQ("-", BoundPartition());
}

TEST_F(MaterialSlotTest, AMaterialThatShutsDownLeavesNullInEverySlotThatHeldIt) {
  Make(3);
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  ASSERT_TRUE(instance->AssignMaterial(&glass, 1));
  ASSERT_TRUE(instance->AssignMaterial(&stone, 2));
  // Stone now fills three slots: the material slots of partitions 0 and 2 and the display slot of
  // partition 1. One listener covers them all.
  ASSERT_TRUE(instance->AssignDisplayMaterial(&stone, 1));
  EXPECT_EQ(1, stone.ListenerCount());
  stone.Shutdown();
  EXPECT_EQ(nullptr, instance->GetMaterial(0));
  EXPECT_EQ(&glass, instance->GetMaterial(1));
  EXPECT_EQ(nullptr, instance->GetMaterial(2));
  // Partition 1 is served by its material again.
  glass.calls.clear();
  // Partitions 0 and 2 are empty by now and are skipped, so partition 1 is the only one left to
  // apply.
  instance->ApplyMaterials();
  EXPECT_EQ((std::vector<std::string>{"apply 1 1"}), glass.calls);
  EXPECT_TRUE(stone.calls.empty());
}

// The listener stays while any slot holds the material; the last release
// takes it. The material is freed after it shuts down, so a slot left
// pointing at it would be read by the calls that follow.
TEST_F(MaterialSlotTest, OneMaterialInTwoPartitionsKeepsItsListenerUntilTheLastRelease) {
  Make(2);
  // Allocated on the heap so that it can be freed in mid-test while the instance lives on.
  auto shared = std::make_unique<MaterialDouble>();
  shared->program = program;
  ASSERT_TRUE(instance->AssignMaterial(shared.get(), 0));
  ASSERT_TRUE(instance->AssignMaterial(shared.get(), 1));
  ASSERT_TRUE(instance->AssignMaterial(nullptr, 0));
  EXPECT_EQ(1, shared->ListenerCount());
  EXPECT_EQ(Refs({1}), shared->references);
  shared->Shutdown();
  shared.reset();
  EXPECT_EQ(nullptr, instance->GetMaterial(1));
  EXPECT_TRUE(instance->ApplyMaterials());
  // With both slots empty, applying has nothing to refuse and succeeds, while updating fails on an
  // empty partition.
  EXPECT_FALSE(instance->UpdateMaterials());
  // Releasing must also cope with slots whose material is already gone.
  instance->Shutdown();
}

TEST_F(MaterialSlotTest, BothSlotsOfOnePartitionShareItsReference) {
  Make(1);
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  ASSERT_TRUE(instance->AssignDisplayMaterial(&stone, 0));
  // The material slot still holds stone for partition 0, so emptying the display slot keeps the
  // reference and the listener. Both go only when the second slot is emptied.
  ASSERT_TRUE(instance->AssignDisplayMaterial(nullptr, 0));
  EXPECT_EQ(Refs({0}), stone.references);
  EXPECT_EQ(1, stone.ListenerCount());
  ASSERT_TRUE(instance->AssignMaterial(nullptr, 0));
  EXPECT_TRUE(stone.references.empty());
  EXPECT_EQ(0, stone.ListenerCount());
}

TEST_F(MaterialSlotTest, ShutdownReleasesEverySlot) {
  Make(2);
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  ASSERT_TRUE(instance->AssignMaterial(&glass, 1));
  ASSERT_TRUE(instance->AssignDisplayMaterial(&display, 1));
  // Releases the display slot as well as the material slots, without an assignment of null
  // beforehand.
  instance->Shutdown();
  for (MaterialDouble* material : {&stone, &glass, &display}) {
    EXPECT_TRUE(material->references.empty());
    EXPECT_EQ(0, material->ListenerCount());
  }
}

TEST_F(MaterialSlotTest, ApplyingAndUpdatingStopAtTheFirstRefusal) {
  struct Case {
    const char* name;
    bool apply;
  };
  for (const Case& c : {Case{"apply", true}, Case{"update", false}}) {
    SCOPED_TRACE(c.name);
    Make(2);
    ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
    ASSERT_TRUE(instance->AssignMaterial(&glass, 1));
    // The materials are shared by both rounds, so their records are emptied to count only the call
    // under test.
    stone.calls.clear();
    glass.calls.clear();
    stone.answer = false;
    EXPECT_FALSE(c.apply ? instance->ApplyMaterials() : instance->UpdateMaterials());
    // Stone in partition 0 was asked once and refused, so the walk ended before it reached glass
    // in partition 1.
    EXPECT_EQ(1u, stone.calls.size());
    EXPECT_TRUE(glass.calls.empty());
    stone.answer = true;
    // Releases the slots before the next round builds a new instance over the same materials.
    instance.reset();
  }
}

TEST_F(MaterialSlotTest, SkippedAndMissingMaterials) {
  Make(2);
  ASSERT_TRUE(instance->AssignMaterial(&glass, 1));
  // Applying skips partition 0; updating refuses it.
  EXPECT_TRUE(instance->ApplyMaterials());
  EXPECT_EQ((std::vector<std::string>{"apply 1 1"}), glass.calls);
  EXPECT_FALSE(instance->UpdateMaterials());
  // Update includes the material update, so the empty partition 0 makes it fail too.
  EXPECT_FALSE(instance->Update());
}

TEST_F(MaterialSlotTest, APendingApiErrorFailsApplyingAfterEveryPartition) {
  Make(2);
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  ASSERT_TRUE(instance->AssignMaterial(&glass, 1));
  glass.leaveApiError = true;
  EXPECT_FALSE(instance->ApplyMaterials());
  // The error is noticed only after the walk, unlike a refusal, which ends it: both materials were
  // called although the answer is false.
  EXPECT_EQ(1u, stone.calls.size());
  EXPECT_EQ(1u, glass.calls.size());
  EXPECT_FALSE(m_context->CheckError()) << "the error check cleared it";
  glass.leaveApiError = false;
  // The earlier failure leaves nothing behind that would fail a later call.
  EXPECT_TRUE(instance->ApplyMaterials());
}

TEST_F(MaterialSlotTest, AttributesNeedAMeshAndAServingMaterialWithAProgram) {
  Make(1);
  // The mesh is set but no material serves the partition, which is enough to refuse.
  EXPECT_FALSE(instance->ApplyProgramAttributes(0));
  ASSERT_TRUE(instance->AssignMaterial(&stone, 0));
  // Without an effect to compile, nothing is bound and the answer is true.
  EXPECT_TRUE(instance->ApplyProgramAttributes(0));
  stone.program = nullptr;
  EXPECT_FALSE(instance->ApplyProgramAttributes(0));
  EXPECT_FALSE(instance->ApplyProgramAttribute(IMeshPrimitive::kAttribute_Position, 0, 0));
  instance->SetIMeshPrimitive(nullptr);
  // The program is put back so that the missing mesh is the only reason left for the refusal.
  stone.program = program;
  EXPECT_FALSE(instance->ApplyProgramAttributes(0));
}

}  // namespace
