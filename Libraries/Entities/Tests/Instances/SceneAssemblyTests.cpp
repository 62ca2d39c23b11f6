// An instance added to a scene in the plug-in's order of calls, over world
// storage, a two-partition mesh and a material of a fixture surface class,
// then updated and removed again; what each partition's primitive holds is
// read back from the stand-in.

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Entities/MaterialEffect.h>
#include <Orvex/Entities/MeshPrimitive.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Entities/PrimitiveInstanceServerBase.h>
#include <Orvex/Entities/WorldStorageBase.h>
#include <quarvel/quarvel_test.h>

#include "../../../Effects/Tests/Prototypes/PrototypeFixture.h"
#include "TwoPartitionMesh.h"

using namespace Orvex;
using namespace Orvex::Entities;
using namespace Orvex::Entities::Testing;

namespace {

// The coordinate is read through the varying "Coord", so the effect's own
// vertex program declares "a_Coord" (as a vec2) besides position and normal.
const char kLibrary[] =
    "class Matte { input float gain = 1.0; coord vec2 uv; void Shade() { color = vec3(uv, gain); } }\n";

// Assembles real parts instead of doubles. The shader is made first, the material is initialised
// from it, and the mesh has its buffers before an instance is added. TearDown takes the parts away
// from the instances inwards.
class SceneAssemblyTest : public PrototypeFixture {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    PrototypeFixture::SetUp();
    Add("Surfaces.orfx", kLibrary);
    context = manager.GetQuarvelContext();
    root = manager.CreateShader("Matte");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->SetCoord(nullptr, "uv", "Coord"));
    // The value differs from the default in the class source, so reading it back proves that the
    // parameter was carried through.
    ASSERT_TRUE(root->SetParameter(nullptr, "gain", kGain));
    ASSERT_TRUE(material.Init(&manager, root, "Matte"));
    ASSERT_TRUE(mesh.Init(context, new TestMeshServer(data), true));
    ASSERT_TRUE(mesh.BuildBuffers());
  }
  void TearDown() override {
    // Instances a test has left go first, while the material and mesh they refer to still work.
    // The material is shut down before the shader it was initialised with is destroyed.
    storage.DestroyPrimitiveInstances();
    material.Shutdown();
    mesh.Shutdown();
    manager.DestroyShader(root);
    QuarvelTestReset();
    PrototypeFixture::TearDown();
  }
  QVcontext Api() const { return static_cast<QuarvelContextImp*>(context)->GetApiContext(); }

  // The plug-in's road for a new instance, with every partition of the mesh.
  PrimitiveInstance* AddInstance(const Matrix34f& matrix) {
    auto* instance = new PrimitiveInstance();
    auto* server = new PrimitiveInstanceServerBase();
    server->SetObjToWorldMatrix(matrix);
    instance->SetIMeshPrimitive(&mesh);
    const int partitions = mesh.GetPartitionCount();
    // The instance owns the server from here on, so the fixture never deletes it.
    EXPECT_TRUE(instance->Init(context, server, true, partitions));
    EXPECT_TRUE(storage.AddPrimitiveInstance(instance));
    mesh.AddPrimitiveInstanceReference(instance);
    for (int p = 0; p < partitions; ++p) {
      EXPECT_TRUE(instance->AssignMaterial(&material, p));
      // Assigning already registers the pair of instance and partition, and this call names the
      // same pair again. It still counts once, as the reference counts in the tests show.
      EXPECT_TRUE(material.AddPrimitiveInstanceReference(instance, p));
      // A partition blocks shadow rays only if its material is an occluder and does not let such
      // rays through. The flag is set per partition, since materials may differ between them.
      instance->SetIsOccluder(material.GetIsOccluder() && !material.LetsShadowRaysThrough(), p);
    }
    // The matrix was given to the server earlier, but it reaches the primitives only here.
    EXPECT_TRUE(instance->UpdateTransform());
    for (int p = 0; p < partitions; ++p) EXPECT_TRUE(material.Apply(instance, p));
    instance->SetAnimationHint(IPrimitiveInstance::kAnimation_Static);
    EXPECT_TRUE(instance->ApplyPrimitives());
    EXPECT_TRUE(instance->ApplyMaterials());
    for (int p = 0; p < partitions; ++p) EXPECT_TRUE(instance->ApplyProgramAttributes(p));
    return instance;
  }
  // The plug-in's road for removing one.
  void RemoveInstance(PrimitiveInstance* instance) {
    // Empties the slots while the instance is still whole, so the material drops its references
    // before the instance is deleted.
    for (int p = 0; p < instance->GetPartitionCount(); ++p) EXPECT_TRUE(instance->AssignMaterial(nullptr, p));
    mesh.RemovePrimitiveInstanceReference(instance);
    // Removal gives up the storage's hold without deleting, which is why the delete follows here.
    EXPECT_TRUE(storage.RemovePrimitiveInstance(instance));
    delete instance;
  }
  // Instances the storage holds (a removed one leaves a free slot).
  int Stored() const {
    int stored = 0;
    // Adds 1 for each slot that is filled. The count alone would include the free slots.
    for (int i = 0; i < storage.GetPrimitiveInstanceCount(); ++i) stored += storage.GetPrimitiveInstanceByIndex(i) != nullptr;
    return stored;
  }
  float GainOn(QVprimitive primitive) {
    // The uniform carries the parameter's mangled name, so looking up plain "gain" would not be
    // the same request.
    auto* parameter = static_cast<Effects::ParameterValue*>(root->GetParameter("gain"));
    const int location = Program()->GetUniformLocation(parameter->GetNameMangled().c_str());
    float value = 0;
    // A read that does not return exactly the size of a float gives -1, which can't be mistaken
    // for the expected gain.
    return QuarvelTestGetUniform(Api(), primitive, location, &value, sizeof value) == sizeof value ? value : -1;
  }
  IQVProgram* Program() { return material.GetEffect()->GetQVProgram(); }

  // Three eighths is exact in binary floating point, so the value can be compared for equality
  // after its way through the API.
  static constexpr float kGain = 0.375f;
  const MeshData data = TwoPartitionMesh();
  IQuarvelContext* context = nullptr;
  Effects::IShader* root = nullptr;
  MaterialEffect material;
  MeshPrimitive mesh;
  WorldStorageBase storage;
};

TEST_F(SceneAssemblyTest, EachPartitionsPrimitiveHoldsProgramStreamsUniformsAndOneDraw) {
  PrimitiveInstance* instance = AddInstance(Matrix34f());
  // The pass's update compiles the effect and applies it through each
  // reference, which binds the instance's attributes; then the instance's own.
  Result result;
  // Must come before the program is read below, since this is the step that compiles the effect.
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  ASSERT_TRUE(instance->Update());
  ASSERT_TRUE(material.GetEffect()->IsCompiled());
  _QVprogram* program = Program()->GetQVProgram();
  ASSERT_NE(program, nullptr);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const QVprimitive handle = instance->GetPrimitiveHandle(p);
    QuarvelTestPrimitiveInfo info{};
    ASSERT_TRUE(QuarvelTestGetPrimitiveInfo(Api(), handle, &info));
    EXPECT_EQ(program, info.program);
    EXPECT_EQ(static_cast<QVsizei>(3 * data.faces[p].size()), info.drawCount);
    // Read for each primitive separately, because uniform values are held per primitive and not
    // just per program.
    EXPECT_EQ(kGain, GainOn(handle));
    for (const char* name : {"a_Position", "a_Normal", "a_Coord"}) {
      const int location = Program()->GetAttribLocation(name);
      ASSERT_GE(location, 0) << name;
      QuarvelTestVertexAttrib attrib{};
      ASSERT_TRUE(QuarvelTestGetVertexAttrib(Api(), handle, location, &attrib)) << name;
      EXPECT_FALSE(attrib.isConstant) << name;
      EXPECT_NE(nullptr, attrib.buffer) << name;
      EXPECT_NE(nullptr, attrib.indexBuffer) << name;
      // The streams supply three components, also for a_Coord, which the program declares with
      // two.
      EXPECT_EQ(3, attrib.size) << name;
    }
  }
  EXPECT_FALSE(context->CheckError());
  RemoveInstance(instance);
  // A removed instance leaves no filled slot in the storage and no reference in the mesh or the
  // material.
  EXPECT_EQ(0, Stored());
  EXPECT_EQ(0, mesh.GetReferenceCount());
  EXPECT_EQ(0, material.GetReferenceCount());
}

TEST_F(SceneAssemblyTest, AMaterialShuttingDownEmptiesTheSlotsOfEveryInstance) {
  PrimitiveInstance* first = AddInstance(Matrix34f());
  PrimitiveInstance* second = AddInstance(Matrix34f(-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));
  ASSERT_TRUE(first->AssignMaterial(nullptr, 0));
  // Two instances with two partitions make four references, and the one just released leaves
  // three.
  EXPECT_EQ(3, material.GetReferenceCount());
  // Reaches the slots of both instances, including the first one, where partition 0 is empty
  // already.
  material.Shutdown();
  for (PrimitiveInstance* instance : {first, second})
    for (int p = 0; p < 2; ++p) EXPECT_EQ(nullptr, instance->GetMaterial(p));
  EXPECT_FALSE(second->UpdateMaterials());
  // The slots are empty by now, and assigning null to them again still answers true inside
  // RemoveInstance.
  RemoveInstance(first);
  RemoveInstance(second);
  EXPECT_EQ(0, Stored());
  EXPECT_EQ(0, mesh.GetReferenceCount());
}

}  // namespace
