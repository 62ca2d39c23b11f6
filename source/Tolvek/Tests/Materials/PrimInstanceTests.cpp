// The scene server's primitive-instance factory: what a new instance gets
// from its material and mask, what a failure halfway leaves (nothing), and
// the material reference its removal from the world storage gives back.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/KvMesh.h>
#include <ulvane/KvXform.h>

#include "Materials/ContentManager.h"
#include "InstanceValues.h"
#include "MaterialFixture.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "Scene/TolvekWorldStorage.h"
#include "Base/TolvekPalvio.h"
#include "Utilities/QFTUuid.h"

namespace {

// Used for the mesh server, for the instance path and for the storage lookups, which therefore all
// mean the same object.
const UUID kObject = QFTUuidFromString(L"0A0B0C0D-3333-4000-8000-000000000003");

// A test material whose instance references can be made to fail.
class RefusingMaterial : public CTestMaterial {
 public:
  using CTestMaterial::CTestMaterial;
  // The refusal comes before the base class is called, so a refused reference leaves nothing
  // registered in the material. The factory sees a plain false.
  bool AddPrimitiveInstanceReference(Orvex::Entities::IPrimitiveInstance* instance, int partition) override {
    return !m_bRefuse && CTestMaterial::AddPrimitiveInstanceReference(instance, partition);
  }
  bool m_bRefuse = false;
};

// Each test starts with one unit square stored as a mesh primitive and a path that names it, but
// with no instance.
class PrimInstance : public MaterialTest {
 protected:
  void SetUp() override {
    MaterialTest::SetUp();
    ASSERT_TRUE(Server().Init());
    KV_Mesh mesh;
    const KV_3dPoint corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i) mesh.SetVertex(i, corners[i]);
    mesh.SetQuad(0, 0, 1, 2, 3);
    // Both objects are handed on: the mesh server to the primitive, the primitive to the world
    // storage. The fixture keeps plain pointers for its checks and deletes neither. The last test
    // shows the storage dropping the primitive when garbage is collected.
    m_meshServer = new CTolvekMeshServer(mesh, kObject, QFTUuidNil(), 0);
    m_primitive = new CTolvekMeshPrimitive;
    m_primitive->Init(Session()->GetQuarvelContext(), m_meshServer, true);
    ASSERT_TRUE(Storage().AddMeshPrimitive(m_primitive));
    // Object id and mesh index 0 are the same pair that GetMeshPrimitive is asked for in the tests
    // below.
    m_path.Append(kObject);
    m_path.SetMeshIndex(0);
  }
  CTolvekWorldStorage& Storage() { return *Server().GetWorldStorage(); }
  // The storage reports slots, not instances, and a slot may be empty after a removal or a failed
  // creation. Only filled ones are counted: three slots with one empty give 2.
  int StoredInstances() {
    int count = 0;
    for (int id = 0; id < Storage().GetPrimitiveInstanceCount(); ++id) count += Storage().GetPrimitiveInstanceByIndex(id) ? 1 : 0;
    return count;
  }

  CTolvekMeshServer* m_meshServer = nullptr;
  CTolvekMeshPrimitive* m_primitive = nullptr;
  CTolvekInstancePath m_path;
};

// An instance occludes when its material does not refract and bit 3 of its mask is set. The mask
// -1 has every bit, so -1 & 8 is 8 and the opaque case occludes. The mask ~(1 << 3) lacks just
// that bit, so it does not. The refractive cases stay false even with the bit set. Receiving
// shadows plays no part in the rule.
TEST_F(PrimInstance, OccludesOnlyForShadowRaysThroughANonRefractiveMaterial) {
  const struct {
    const char* name;
    bool refractive;
    int mask;
    bool receivesShadows;
  } cases[] = {{"opaque, every ray", false, -1, true},
               {"opaque, no shadow rays", false, ~(1 << 3), false},
               {"refractive, every ray", true, -1, true},
               {"refractive, shadow rays only", true, 1 << 3, false}};
  for (const auto& c : cases) {
    TestMaterialOptions options;
    options.refractionOn = c.refractive;
    auto material = std::make_unique<CTestMaterial>(&Server(), options);
    ASSERT_TRUE(material->Create(Content())) << c.name;
    ASSERT_EQ(material->IsRefractive(), c.refractive) << c.name;
    // Set beforehand so that the comparison with HasBump below shows the factory writing the
    // material's own value, not a flag that happened to match.
    m_meshServer->SetMaterialHasBump(true);

    CTolvekMeshPrimitiveInstance* instance = Server().CreatePrimInstance(
        m_path, m_primitive, KV_Xform::Translation(KV_3dVector(3, 0, 0)), material.get(), c.mask, c.receivesShadows);
    ASSERT_NE(instance, nullptr) << c.name;
    EXPECT_EQ(instance->GetIsOccluder(0), !c.refractive && (c.mask & 8) != 0) << c.name;
    EXPECT_EQ(instance->GetMaterial(0), material.get()) << c.name;
    EXPECT_EQ(instance->GetIMeshPrimitive(), m_primitive) << c.name;
    EXPECT_EQ(instance->GetPath().GetKey(), m_path.GetKey()) << c.name;
    EXPECT_EQ(Storage().FindPrimitiveInstance(m_path), instance) << c.name;
    // The count is 1 in every pass, not rising, because the previous pass removed and deleted its
    // instance.
    EXPECT_EQ(m_primitive->GetReferenceCount(), 1) << c.name;
    EXPECT_EQ(m_meshServer->MaterialHasBump(), material->HasBump()) << c.name;
    // The shadow flag and the mask are read back as values the material keeps for this instance,
    // so both factory arguments are followed to where they are stored.
    EXPECT_EQ(InstanceValue<bool>(*material, instance, "m_bReceiveShadows"), c.receivesShadows) << c.name;
    EXPECT_EQ(InstanceValue<int>(*material, instance, "m_iRayClassVisMask"), c.mask) << c.name;
    auto* server = dynamic_cast<CTolvekMeshPrimitiveInstanceServer*>(instance->GetPrimitiveInstanceServer());
    ASSERT_NE(server, nullptr) << c.name;
    EXPECT_EQ(server->GetObjectToWorld(), KV_Xform::Translation(KV_3dVector(3, 0, 0))) << c.name;

    // Removal takes the instance out of the storage but does not delete it, which is left to the
    // caller. Both happen before the material, owned by this pass, is destroyed.
    Storage().RemovePrimitiveInstance(instance);
    delete instance;
  }
}

// The refusing material makes creation fail at the step where the instance registers with its
// material. The checks that follow compare slot contents, path lookup, primitive references and
// the garbage flag with the state before the call.
TEST_F(PrimInstance, AFailureHalfwayLeavesEverythingAsBefore) {
  auto material = std::make_unique<RefusingMaterial>(&Server());
  ASSERT_TRUE(material->Create(Content()));
  material->m_bRefuse = true;
  const int slots = Storage().GetPrimitiveInstanceCount();
  const bool garbage = Storage().IsGarbagePending();
  ClearLines();

  EXPECT_EQ(Server().CreatePrimInstance(m_path, m_primitive, KV_Xform::Identity(), material.get(), -1, true), nullptr);
  EXPECT_EQ(StoredInstances(), 0);
  EXPECT_EQ(Storage().FindPrimitiveInstance(m_path), nullptr);
  EXPECT_EQ(m_primitive->GetReferenceCount(), 0);
  // Removing a finished instance can leave garbage pending, as the last test shows. A creation
  // that was undone must not, or the primitive could be collected although nothing ever used it.
  EXPECT_EQ(Storage().IsGarbagePending(), garbage);
  EXPECT_EQ(Storage().GetMeshPrimitive(kObject, 0), m_primitive);
  // The failure is silent: the null return is the caller's only sign of it.
  EXPECT_TRUE(Errors().empty());

  // The freed slot serves the next instance, which succeeds.
  material->m_bRefuse = false;
  CTolvekMeshPrimitiveInstance* instance =
      Server().CreatePrimInstance(m_path, m_primitive, KV_Xform::Identity(), material.get(), -1, true);
  ASSERT_NE(instance, nullptr);
  // At most one slot more than before the failed attempt. Had that attempt kept its slot, the new
  // instance would need another and the count could reach slots + 2.
  EXPECT_LE(Storage().GetPrimitiveInstanceCount(), slots + 1);
  Storage().RemovePrimitiveInstance(instance);
  delete instance;
}

TEST_F(PrimInstance, ANullMaterialMakesNothing) {
  EXPECT_EQ(Server().CreatePrimInstance(m_path, m_primitive, KV_Xform::Identity(), nullptr, -1, true), nullptr);
  EXPECT_EQ(StoredInstances(), 0);
}

// A creator in the form the content manager expects. It ignores the content and the third
// argument, so each call makes a plain test material.
CTolvekMaterialWrapper* MakeTestMaterial(const CUlMpxContent&, ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper*) {
  return new CTestMaterial(sceneServer);
}

TEST_F(PrimInstance, RemovingTheInstanceGivesTheSharedMaterialBack) {
  ContentManager& manager = ContentManager::GetInstance();
  manager.SetMaterialCreatorForTests(MakeTestMaterial);
  CTolvekMaterialWrapper* material = manager.GetMaterial(Content(), nullptr);
  // The manager is a singleton that outlives this test. The creator is reset before the first
  // assertion that could leave the function early, so later tests do not inherit it.
  manager.SetMaterialCreatorForTests(nullptr);
  ASSERT_NE(material, nullptr);
  CTolvekMeshPrimitiveInstance* instance =
      Server().CreatePrimInstance(m_path, m_primitive, KV_Xform::Identity(), material, -1, true);
  ASSERT_NE(instance, nullptr);
  // Fetching the material and creating the instance leave a count of 1 together, not 2. The
  // instance takes over the reference that GetMaterial handed out, and its removal is what returns
  // it.
  EXPECT_EQ(manager.GetMaterialCount(material->GetCRC()), 1);

  Storage().RemovePrimitiveInstance(instance);
  EXPECT_EQ(manager.GetMaterialCount(material->GetCRC()), 0);
  EXPECT_EQ(instance->GetMaterial(0), nullptr);
  EXPECT_TRUE(Storage().IsGarbagePending());
  // The instance is deleted before collection runs. After that the primitive has no user left, and
  // the lookup below must find nothing.
  delete instance;
  Storage().CollectGarbage();
  EXPECT_EQ(Storage().GetMeshPrimitive(kObject, 0), nullptr);
}

}  // namespace
