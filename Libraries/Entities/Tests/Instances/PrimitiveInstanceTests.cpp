// The primitive instance's partitions, switches, transform and life on the
// stand-in API, read back per partition's primitive.

#include "InstanceFixture.h"

#include <cmath>

#include <Orvex/IQuarvelContext.h>
#include <Orvex/Matrix.h>
#include <Orvex/Entities/MeshPrimitive.h>

#include "TwoPartitionMesh.h"

using namespace Orvex;
using namespace Orvex::Entities;
using namespace Orvex::Entities::Testing;

namespace {

// A failed Init leaves the instance as empty as a new one: no partitions, no server and no
// primitives.
TEST_F(InstanceTest, InitRefusesAMissingContextOrServerAndCreatesNothing) {
  const int before = LivePrimitives();
  // Lives on the stack, so it is passed with the ownership flag false and must never be deleted by
  // an instance.
  PrimitiveInstanceServerBase standing;
  struct Case {
    bool context;
    bool server;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    PrimitiveInstance lone;
    EXPECT_FALSE(lone.Init(c.context ? m_context : nullptr, c.server ? &standing : nullptr, false, 2))
        << c.context << c.server;
    EXPECT_EQ(0, lone.GetPartitionCount());
    EXPECT_EQ(nullptr, lone.GetPrimitiveInstanceServer());
  }
  EXPECT_EQ(before, LivePrimitives());
}

TEST_F(InstanceTest, InitMakesOnePrimitivePerPartitionEachAnOccluder) {
  const int before = LivePrimitives();
  Make(3);
  EXPECT_EQ(3, instance->GetPartitionCount());
  // The count is compared with the one taken before Make, so primitives that already live in the
  // context do not matter.
  EXPECT_EQ(before + 3, LivePrimitives());
  EXPECT_EQ(server, instance->GetPrimitiveInstanceServer());
  for (int p = 0; p < 3; ++p) {
    ASSERT_NE(nullptr, instance->GetIQVPrimitive(p));
    EXPECT_EQ(instance->GetIQVPrimitive(p)->GetHandle(), instance->GetPrimitiveHandle(p));
    EXPECT_TRUE(instance->GetIsOccluder(p));
    EXPECT_EQ(nullptr, instance->GetMaterial(p));
    // Compares with the earlier partitions only, which covers each pair once: for three partitions
    // that is 1-0, 2-0 and 2-1.
    for (int q = 0; q < p; ++q) EXPECT_NE(instance->GetPrimitiveHandle(q), instance->GetPrimitiveHandle(p));
  }
}

TEST_F(InstanceTest, WithoutPartitionsOnlyApplyingMaterialsFails) {
  const int before = LivePrimitives();
  Make(0);
  EXPECT_EQ(before, LivePrimitives());
  MeshPrimitive mesh;
  ASSERT_TRUE(mesh.Init(m_context, new TestMeshServer(TwoPartitionMesh()), true));
  instance->SetIMeshPrimitive(&mesh);
  EXPECT_TRUE(instance->ApplyPrimitives());
  // No partition means no empty slot to refuse, so this is true here although it is false for a
  // partition without a material.
  EXPECT_TRUE(instance->UpdateMaterials());
  EXPECT_TRUE(instance->UpdateTransform());
  EXPECT_TRUE(instance->Update());
  // Applying materials treats zero partitions as a failure in itself. Callers can't take its false
  // answer to mean that a material refused.
  EXPECT_FALSE(instance->ApplyMaterials());
}

TEST_F(InstanceTest, PartitionsOutsideTheRangeAnswerNothingAndChangeNothing) {
  Make(2);
  // With two partitions the valid indices are 0 and 1, so these are one below, one above and far
  // above the range.
  for (int p : {-1, 2, 100}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(nullptr, instance->GetIQVPrimitive(p));
    EXPECT_EQ(0u, instance->GetPrimitiveHandle(p));
    EXPECT_EQ(nullptr, instance->GetMaterial(p));
    EXPECT_FALSE(instance->GetIsOccluder(p));
    EXPECT_EQ("", instance->GetSourceName(p));
    // Null would be accepted for a valid partition, so the refusal comes from the index alone.
    EXPECT_FALSE(instance->AssignMaterial(nullptr, p));
    EXPECT_FALSE(instance->AssignDisplayMaterial(nullptr, p));
    EXPECT_FALSE(instance->ApplyProgramAttributes(p));
    instance->SetSourceName("elsewhere", p);
    instance->SetIsOccluder(false, p);
  }
  for (int p = 0; p < 2; ++p) {
    // Shows that the setters above did not fall back to a neighbouring partition.
    EXPECT_TRUE(instance->GetIsOccluder(p));
    EXPECT_EQ(1, Info(p).occluder);
    EXPECT_NE("elsewhere", instance->GetSourceName(p));
  }
}

TEST_F(InstanceTest, SourceNamesBelongToTheirPartitionsPrimitive) {
  Make(2);
  instance->SetSourceName("Hull", 0);
  instance->SetSourceName("Sail", 1);
  EXPECT_EQ("Hull", instance->GetSourceName(0));
  EXPECT_EQ("Sail", instance->GetSourceName(1));
  // Read from the API's own record, so the name is stored on the primitive and not just in the
  // instance.
  EXPECT_STREQ("Sail", Info(1).name);
}

TEST_F(InstanceTest, TheSceneIDReachesTheServer) {
  Make(1);
  instance->SetSceneID(7);
  instance->SetSceneID(2);
  EXPECT_EQ(2, instance->GetSceneID());
  EXPECT_EQ((std::vector<int>{7, 2}), server->sceneIDs);
  // Without Init there is no server to tell, yet the id is still kept.
  PrimitiveInstance lone;
  lone.SetSceneID(4);
  EXPECT_EQ(4, lone.GetSceneID());
}

TEST_F(InstanceTest, VisibilityIsSentOnlyWhenItChanges) {
  Make(2);
  // Values set behind the instance's back show whether it called the API.
  SetDirectly(0, QV_PRIMITIVE_VISIBLE, 0);
  // SetDirectly leaves nothing bound, so this binding comes after it. It serves as a marker,
  // because a setter that reaches the API ends with 0 bound.
  qvBindPrimitive(QV_PRIMITIVE, instance->GetPrimitiveHandle(1));
  instance->SetIsVisible(true);
  // A new instance is already visible, so setting true changes nothing and the 0 written directly
  // survives.
  EXPECT_EQ(0, Info(0).visible);
  EXPECT_EQ(instance->GetPrimitiveHandle(1), Bound());

  instance->SetIsVisible(false);
  EXPECT_FALSE(instance->GetIsVisible());
  // This time the value changed: each partition's primitive was written and the marker binding is
  // gone.
  EXPECT_EQ(0u, Bound());
  for (int p = 0; p < 2; ++p) EXPECT_EQ(0, Info(p).visible);

  SetDirectly(1, QV_PRIMITIVE_VISIBLE, 1);
  // The instance still remembers false, so the direct 1 on partition 1 stays. Only the change to
  // true below writes both partitions again.
  instance->SetIsVisible(false);
  EXPECT_EQ(1, Info(1).visible);
  instance->SetIsVisible(true);
  for (int p = 0; p < 2; ++p) EXPECT_EQ(1, Info(p).visible);
}

TEST_F(InstanceTest, TheAnimationHintIsAlwaysSentToEveryPartition) {
  Make(2);
  struct Case {
    int hint;
    QVint sent;
  };
  // Hints 1 and 2 have their own API value, and the others tried here are sent as static. The
  // getter still returns what was passed: for 5 it answers 5 while the API holds static.
  for (const Case& c : {Case{1, QV_ANIMATION_MOVING}, Case{2, QV_ANIMATION_DEFORMING},
                        Case{0, QV_ANIMATION_STATIC}, Case{5, QV_ANIMATION_STATIC}, Case{-1, QV_ANIMATION_STATIC}}) {
    SCOPED_TRACE(c.hint);
    const auto hint = static_cast<IPrimitiveInstance::AnimationHint>(c.hint);
    instance->SetAnimationHint(hint);
    EXPECT_EQ(hint, instance->GetAnimationHint());
    EXPECT_EQ(0u, Bound());
    for (int p = 0; p < 2; ++p) EXPECT_EQ(c.sent, Info(p).animationHint);
    // The same hint once more still reaches the API.
    SetDirectly(1, QV_PRIMITIVE_ANIMATION_HINT, c.sent == QV_ANIMATION_MOVING ? QV_ANIMATION_STATIC : QV_ANIMATION_MOVING);
    // SetDirectly has just put a different value on partition 1, so finding the expected one again
    // proves a second send. Unlike visibility, the hint is not compared with the old value.
    instance->SetAnimationHint(hint);
    EXPECT_EQ(c.sent, Info(1).animationHint);
  }
}

TEST_F(InstanceTest, TheOccluderBitBelongsToOnePartition) {
  Make(3);
  instance->SetIsOccluder(false, 1);
  EXPECT_EQ(0u, Bound());
  for (int p = 0; p < 3; ++p) {
    // Both the instance's answer and the API's record change for partition 1 alone.
    EXPECT_EQ(p != 1, instance->GetIsOccluder(p)) << p;
    EXPECT_EQ(p != 1 ? 1 : 0, Info(p).occluder) << p;
  }
  instance->SetIsOccluder(true, 1);
  EXPECT_TRUE(instance->GetIsOccluder(1));
  EXPECT_EQ(1, Info(1).occluder);
}

struct TransformCase {
  const char* name;
  Matrix34f matrix;
  bool mirrored;
};

// A diagonal scale with a fixed translation in the fourth row. The handedness follows the sign of
// x * y * z, and the translation has no part in it.
Matrix34f Scaled(float x, float y, float z) {
  return Matrix34f(x, 0, 0, 0, y, 0, 0, 0, z, 3, -2, 0.5f);
}

// The turn about a skew axis gives unequal entries across the diagonal, so a transposed matrix
// would show, which the scaled cases can't reveal in their upper three rows.
Matrix34f Turned() {
  Matrix34f m;
  m.CreateRotateAboutAxisByAngle(Vector3f(1, 2, 3), 0.7f);
  m.At(3, 0) = 10;
  m.At(3, 2) = -4;
  return m;
}

class TransformTest : public InstanceTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformTest, TheServersMatrixAndItsHandednessReachEveryPartition) {
  Make(2);
  // The instance takes its matrix from the server, so the test moves the server and not the
  // instance.
  server->SetObjToWorldMatrix(GetParam().matrix);
  // Nothing reaches the API before UpdateTransform.
  const Matrix34f identity;
  for (int p = 0; p < 2; ++p) {
    const QuarvelTestPrimitiveInfo info = Info(p);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 3; ++column)
        EXPECT_EQ(identity.At(row, column), info.transform[3 * row + column]);
  }
  qvBindPrimitive(QV_PRIMITIVE, instance->GetPrimitiveHandle(1));
  ASSERT_TRUE(instance->UpdateTransform());
  // UpdateTransform leaves the caller's binding as it was, whereas the visibility and hint setters
  // end with 0 bound.
  EXPECT_EQ(instance->GetPrimitiveHandle(1), Bound());
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const QuarvelTestPrimitiveInfo info = Info(p);
    // A mirroring matrix reverses the winding of the triangles, so the front face has to turn
    // clockwise with it.
    EXPECT_EQ(GetParam().mirrored ? QV_CW : QV_CCW, info.frontFace);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 3; ++column)
        EXPECT_EQ(GetParam().matrix.At(row, column), info.transform[3 * row + column]) << row << column;
  }
  EXPECT_FALSE(m_context->CheckError());
}

// An odd number of negative scales mirrors: (-1, -2, -1) gives -2 and expects clockwise, while
// (-1, -1, 1) gives 1 and stays counter-clockwise. The names become part of the test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Matrices, TransformTest,
                         ::testing::Values(TransformCase{"Identity", Matrix34f(), false},
                                           TransformCase{"Scaled", Scaled(2, 3, 4), false},
                                           TransformCase{"MirroredInX", Scaled(-1, 1, 1), true},
                                           TransformCase{"MirroredInAll", Scaled(-1, -2, -1), true},
                                           TransformCase{"TwiceMirrored", Scaled(-1, -1, 1), false},
                                           TransformCase{"Turned", Turned(), false}),
                         [](const ::testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

TEST_F(InstanceTest, AMovedServerMatrixWaitsForUpdate) {
  Make(1);
  server->SetObjToWorldMatrix(Scaled(-1, 1, 1));
  ASSERT_TRUE(instance->UpdateTransform());
  server->SetObjToWorldMatrix(Scaled(1, 1, 1));
  // The primitive keeps the mirrored state of the last UpdateTransform, although the server
  // already holds the plain matrix.
  EXPECT_EQ(QV_CW, Info(0).frontFace);
  EXPECT_EQ(-1.0f, Info(0).transform[0]);
  // Update stops at the partition without a material, before the transform.
  EXPECT_FALSE(instance->Update());
  EXPECT_EQ(QV_CW, Info(0).frontFace);
  ASSERT_TRUE(instance->UpdateTransform());
  EXPECT_EQ(QV_CCW, Info(0).frontFace);
  EXPECT_EQ(1.0f, Info(0).transform[0]);
}

TEST_F(InstanceTest, ApplyingPrimitivesDrawsEachPartitionIntoItsOwnPrimitive) {
  Make(2);
  // Refused because no mesh has been set yet.
  EXPECT_FALSE(instance->ApplyPrimitives());
  const MeshData data = TwoPartitionMesh();
  MeshPrimitive mesh;
  ASSERT_TRUE(mesh.Init(m_context, new TestMeshServer(data), true));
  // The buffers are built before the mesh is drawn into the primitives.
  ASSERT_TRUE(mesh.BuildBuffers());
  instance->SetIMeshPrimitive(&mesh);
  EXPECT_EQ(&mesh, instance->GetIMeshPrimitive());
  ASSERT_TRUE(instance->ApplyPrimitives());
  // Three indices for each triangle, taken from the partition's own face list, so a partition
  // drawn with the other's faces shows when the lists differ in length.
  for (int p = 0; p < 2; ++p) EXPECT_EQ(static_cast<QVsizei>(3 * data.faces[p].size()), Info(p).drawCount) << p;
  instance->Shutdown();
}

TEST_F(InstanceTest, ShutdownDestroysThePrimitivesAndResetsTheSwitchesButKeepsServerAndMesh) {
  const int before = LivePrimitives();
  Make(2);
  MeshPrimitive mesh;
  instance->SetIMeshPrimitive(&mesh);
  instance->SetIsVisible(false);
  instance->SetAnimationHint(IPrimitiveInstance::kAnimation_Moving);
  instance->Shutdown();
  EXPECT_EQ(before, LivePrimitives());
  EXPECT_EQ(0, instance->GetPartitionCount());
  EXPECT_EQ(nullptr, instance->GetIQVPrimitive(0));
  // Visibility and hint return to their starting values, so the instance does not carry the old
  // switches into its next Init.
  EXPECT_TRUE(instance->GetIsVisible());
  EXPECT_EQ(IPrimitiveInstance::kAnimation_Static, instance->GetAnimationHint());
  // Partition 0 no longer exists, and an index out of range answers false.
  EXPECT_FALSE(instance->GetIsOccluder(0));
  EXPECT_EQ(server, instance->GetPrimitiveInstanceServer());
  EXPECT_EQ(&mesh, instance->GetIMeshPrimitive());
  // A second Shutdown has nothing left to destroy and leaves the count alone.
  instance->Shutdown();
  EXPECT_EQ(before, LivePrimitives());
  // Init works again after Shutdown, here with the same owned server. Passing the pointer it
  // already holds must not delete it, which the count of 0 confirms.
  ASSERT_TRUE(instance->Init(m_context, server, true, 1));
  EXPECT_EQ(before + 1, LivePrimitives());
  EXPECT_EQ(0, serverDeletions);
}

TEST_F(InstanceTest, DestructionDeletesOnlyAnOwnedServer) {
  const int before = LivePrimitives();
  Make(2);
  // Takes the owned server along, so the fixture's server pointer must not be used after this.
  instance.reset();
  EXPECT_EQ(1, serverDeletions);
  EXPECT_EQ(before, LivePrimitives());

  int kept = 0;
  // Declared after its counter and before the borrowing instance: it outlives the instance, and
  // its own destructor can still write the counter at the end of the test.
  RecordingServer standing(&kept);
  {
    PrimitiveInstance borrowing;
    ASSERT_TRUE(borrowing.Init(m_context, &standing, false, 1));
  }
  EXPECT_EQ(0, kept);
  EXPECT_EQ(before, LivePrimitives());
}

}  // namespace
