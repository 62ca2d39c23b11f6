// The document's ground plane in the scene: its size and subdivisions from
// the scene's extent, its texture coordinates, what rebuilds the mesh and
// what only moves or re-materials the instance, the shadow catcher's own
// matte material against the content manager's shared ones, and the
// server's clearing of a plane whose update failed.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneDoc.h>

#include <Orvex/Effects/IShader.h>

#include <Orvex/Entities/MeshPrimitive.h>

#include "DocumentSceneFixture.h"
#include "Materials/ContentManager.h"
#include "Materials/TolvekShadowMatte.h"
#include "Scene/TolvekGroundPlane.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "Utilities/QFTUuid.h"

namespace {

// Most tests hand records straight to the server and then compare three views of the result: the
// plane object, the world storage and the content manager's reference counts. The last test goes
// through the change queue instead.
class GroundPlane : public DocumentSceneTest {
 protected:
  void SetUp() override {
    DocumentSceneTest::SetUp();
    m_basic.SetInstanceName(L"ground");
  }
  // The record keeps only a pointer to the material, so the content must outlive the update that
  // reads it.
  CTolvekGroundPlaneRecord Record(const CUlMpxContent* material) {
    CTolvekGroundPlaneRecord record;
    record.on = true;
    record.material = material;
    return record;
  }
  // Grows the scene's bounds by a box centred on the origin.
  void GrowBounds(double width, double depth) {
    // The bounds take in this box and never shrink to it, so a call has an effect only where the
    // box reaches past what earlier calls left.
    Scene().UpdateBoundsAndSun(KV_BoundingBox({-width / 2, -depth / 2, 0}, {width / 2, depth / 2, 0}));
  }
  CTolvekGroundPlane* Plane() { return Scene().GetGroundPlaneObject(); }
  // Needs a plane that is on, since neither the primitive nor the cast is checked here. Fetch the
  // mesh again after an update, because a rebuild replaces the primitive it belongs to.
  const KV_Mesh& Mesh() {
    return dynamic_cast<CTolvekMeshServer*>(Plane()->GetPrimitive()->GetMeshPrimitiveServer())->GetMesh();
  }
  CTolvekMaterialWrapper* InstanceMaterial() {
    return dynamic_cast<CTolvekMaterialWrapper*>(Plane()->GetInstance()->GetMaterial(0));
  }
  static CTolvekInstancePath PlanePath() { return PathOf({TolvekGroundPlaneUuid()}, 0); }
  // Sets the two parameters that decide whether a material catches shadows. The tests also pass
  // values that must not make a catcher.
  static void MakeCatcher(CUlMpxBasicMaterial& content, double transparency, double ior) {
    content.SetParameter(L"transparency", CUlMpxVariant(transparency));
    content.SetParameter(L"ior", CUlMpxVariant(ior));
  }
  // The tests below expect 0 for a material that was taken and given back, and -1 for one the
  // content manager never took.
  int CountOf(const CUlMpxContent& content) {
    return ContentManager::GetInstance().GetMaterialCount(content.RenderCRC());
  }
  int WarningsWith(const std::string& text) const {
    int count = 0;
    for (const std::string& line : Lines(Orvex::IConsole::kWarning)) count += line.find(text) != std::string::npos;
    return count;
  }

  // As a fixture member it is still alive during TearDown, when the scene that may be using it is
  // destroyed.
  CUlMpxBasicMaterial m_basic;
};

TEST_F(GroundPlane, SizeAndSubdivisionsFollowTheScenesLargerExtent) {
  // The plane's side is 100 times the larger extent: 200 gives 20000, so half is 10000. The larger
  // extent must rise from case to case because the bounds keep what they had; in the second case x
  // still spans 200 and the 300 in y decides.
  const struct {
    const char* name;
    double width, depth;  // the bounds grown to
    double half;          // half the plane's size
    int subdivisions;
  } cases[] = {{"200 by 100", 200, 100, 10000, 3},
               {"100 by 300", 100, 300, 15000, 4},
               {"extent 10,000", 10000, 100, 500000, 50}};
  for (const auto& c : cases) {
    GrowBounds(c.width, c.depth);
    ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&m_basic))) << c.name;
    ASSERT_NE(Plane(), nullptr) << c.name;
    ASSERT_NE(Plane()->GetPrimitive(), nullptr) << c.name;
    const KV_Mesh& mesh = Mesh();
    const int n = c.subdivisions;
    // A grid of n by n cells has n + 1 vertices along each side, so 3 subdivisions give 16
    // vertices and 50 give 2601.
    EXPECT_EQ(mesh.VertexCount(), (n + 1) * (n + 1)) << c.name;
    const KV_BoundingBox box = mesh.BoundingBox();
    EXPECT_DOUBLE_EQ(box.m_min.x, -c.half) << c.name;
    EXPECT_DOUBLE_EQ(box.m_max.x, c.half) << c.name;
    EXPECT_DOUBLE_EQ(box.m_min.y, -c.half) << c.name;
    EXPECT_DOUBLE_EQ(box.m_max.y, c.half) << c.name;
    EXPECT_DOUBLE_EQ(box.m_max.z, 0.0) << c.name;
    EXPECT_EQ(Storage().GetMeshPrimitive(TolvekGroundPlaneUuid(), 0), Plane()->GetPrimitive()) << c.name;
    EXPECT_EQ(Storage().FindPrimitiveInstance(PlanePath()), Plane()->GetInstance()) << c.name;
  }
  // Three sizes were built in turn, so a count of one shows that each rebuild took the previous
  // mesh and instance out of the storage.
  EXPECT_EQ(StoredPrimitives(TolvekGroundPlaneUuid()), 1);
  EXPECT_EQ(StoredInstances(), 1);
}

TEST_F(GroundPlane, TextureCoordinatesRunOverTheTextureSizeTurnedAndMoved) {
  GrowBounds(200, 100);  // vertices at -10000, 0 and 10000... in thirds
  CTolvekGroundPlaneRecord record = Record(&m_basic);
  record.textureSize[0] = 4.0;
  record.textureSize[1] = 8.0;
  record.textureOffset[0] = 1.0;
  record.textureOffset[1] = 2.0;
  record.textureRotation = 90.0;
  ASSERT_TRUE(Scene().UpdateGroundPlane(record));
  const KV_Mesh& mesh = Mesh();
  // One coordinate per vertex is required before the loop indexes m_T by vertex number.
  ASSERT_EQ(mesh.m_T.Count(), mesh.VertexCount());
  // The mapping's frame is turned by -90 degrees and moved to (-1, -2): a
  // point (x, y) has frame coordinates (-(y + 2), x + 1).
  for (int i = 0; i < mesh.VertexCount(); ++i) {
    // For the corner (10000, -10000) this gives u = -(-10000 + 2) / 4 = 2499.5 and v = (10000 + 1)
    // / 8 = 1250.125.
    const KV_3dPoint p = mesh.Vertex(i);
    EXPECT_NEAR(mesh.m_T[i].x, -(p.y + 2.0) / 4.0, 1e-2) << i;
    EXPECT_NEAR(mesh.m_T[i].y, (p.x + 1.0) / 8.0, 1e-2) << i;
  }
}

TEST_F(GroundPlane, AltitudeAloneMovesTheInstanceAndAShapingChangeRebuilds) {
  GrowBounds(200, 100);
  CTolvekGroundPlaneRecord record = Record(&m_basic);
  ASSERT_TRUE(Scene().UpdateGroundPlane(record));
  const uint32_t crc = Plane()->GetGeometryCRC();
  Orvex::Entities::MeshPrimitive* primitive = Plane()->GetPrimitive();
  CTolvekMeshPrimitiveInstance* instance = Plane()->GetInstance();
  EXPECT_NE(crc, 0u);

  // Altitude is not part of the geometry CRC, so the same primitive and instance must survive and
  // only the transform changes.
  record.altitude = -3.5;
  ASSERT_TRUE(Scene().UpdateGroundPlane(record));
  EXPECT_EQ(Plane()->GetGeometryCRC(), crc);
  EXPECT_EQ(Plane()->GetPrimitive(), primitive);
  EXPECT_EQ(Plane()->GetInstance(), instance);
  EXPECT_EQ(CountOf(m_basic), 1) << "the material taken again replaces the old reference";
  auto* server = dynamic_cast<CTolvekMeshPrimitiveInstanceServer*>(instance->GetPrimitiveInstanceServer());
  ASSERT_NE(server, nullptr);
  // The seed's offset stays; the altitude is added on top of it.
  const float z = server->GetObjToWorldMatrix().GetTranslation()[2];
  EXPECT_NEAR(z - static_cast<float>(server->GetOffset()[2][3]), -3.5f, 1e-3f);

  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and could not share one list. The changes add up in the record, so each
  // CRC is compared with the one just before it.
  for (const auto& change : {+[](CTolvekGroundPlaneRecord& r) { r.textureRotation = 10.0; },
                             +[](CTolvekGroundPlaneRecord& r) { r.textureOffset[1] = 0.5; },
                             +[](CTolvekGroundPlaneRecord& r) { r.textureSize[0] = 2.0; }}) {
    const uint32_t before = Plane()->GetGeometryCRC();
    change(record);
    ASSERT_TRUE(Scene().UpdateGroundPlane(record));
    EXPECT_NE(Plane()->GetGeometryCRC(), before);
    EXPECT_EQ(StoredPrimitives(TolvekGroundPlaneUuid()), 1);
    EXPECT_EQ(StoredInstances(), 1);
  }
  const uint32_t before = Plane()->GetGeometryCRC();
  // The record is unchanged here. The larger extent going from 200 to 400 is enough to change the
  // CRC, as it doubles the plane's size.
  GrowBounds(400, 100);  // the scene's extent
  ASSERT_TRUE(Scene().UpdateGroundPlane(record));
  EXPECT_NE(Plane()->GetGeometryCRC(), before);
}

TEST_F(GroundPlane, OffClearsTheStorageAndResetsTheCrcSoOnRebuilds) {
  CTolvekGroundPlaneRecord record = Record(&m_basic);
  ASSERT_TRUE(Scene().UpdateGroundPlane(record));
  ASSERT_EQ(StoredInstances(), 1);
  // A default record is off. Switching off keeps the plane object, so it can still be asked for
  // its state, but empties it.
  CTolvekGroundPlaneRecord off;
  ASSERT_TRUE(Scene().UpdateGroundPlane(off));
  EXPECT_FALSE(Plane()->IsOn());
  EXPECT_EQ(Plane()->GetGeometryCRC(), 0u);
  EXPECT_EQ(Plane()->GetPrimitive(), nullptr);
  EXPECT_EQ(Plane()->GetInstance(), nullptr);
  EXPECT_EQ(StoredInstances(), 0);
  EXPECT_EQ(StoredPrimitives(TolvekGroundPlaneUuid()), 0);
  EXPECT_EQ(CountOf(m_basic), 0);
  // This is the same record as the first one. Had the old CRC been kept, the shape would look
  // unchanged and no mesh would be built again.
  ASSERT_TRUE(Scene().UpdateGroundPlane(record));
  EXPECT_NE(Plane()->GetGeometryCRC(), 0u);
  EXPECT_EQ(StoredInstances(), 1);
  EXPECT_EQ(CountOf(m_basic), 1);
}

TEST_F(GroundPlane, AFullyTransparentBasicMaterialWithoutRefractionCatchesShadows) {
  // The IOR bound is strict: 0.0009 still counts as zero, 0.001 does not. Transparency has no such
  // slack at 0.99.
  const struct {
    const char* name;
    double transparency, ior;
    bool catcher;
  } cases[] = {{"transparency 1, IOR 0", 1.0, 0.0, true},
               {"IOR within a thousandth of 0", 1.0, 0.0009, true},
               {"transparency 0.99", 0.99, 0.0, false},
               {"IOR 0.001", 1.0, 0.001, false},
               {"opaque", 0.0, 1.0, false}};
  for (const auto& c : cases) {
    CUlMpxBasicMaterial content;
    MakeCatcher(content, c.transparency, c.ior);
    EXPECT_EQ(TolvekIsShadowCatcher(&content), c.catcher) << c.name;
  }
  EXPECT_FALSE(TolvekIsShadowCatcher(nullptr));

  MakeCatcher(m_basic, 1.0, 0.0);
  ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&m_basic)));
  ASSERT_NE(Plane()->GetMatteMaterial(), nullptr);
  EXPECT_EQ(InstanceMaterial(), Plane()->GetMatteMaterial());
  EXPECT_EQ(std::string(InstanceMaterial()->GetSurfaceShader()->GetClassName()), "SurfaceTolvekShadowMatte");
  EXPECT_EQ(CountOf(m_basic), -1) << "the matte is not the content manager's";

  MakeCatcher(m_basic, 0.99, 0.0);
  ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&m_basic)));
  EXPECT_EQ(Plane()->GetMatteMaterial(), nullptr);
  EXPECT_EQ(InstanceMaterial(), ContentManager::GetInstance().GetMaterialByCRC(m_basic.RenderCRC()));
  // Without this release the count below would be 2, the plane's reference and this one.
  ContentManager::GetInstance().ReleaseMaterial(InstanceMaterial());  // the look-up's reference
  EXPECT_EQ(CountOf(m_basic), 1);
}

TEST_F(GroundPlane, ASharedMaterialKeepsItsCountThroughMatteOnAndOffCycles) {
  // The object wears the transparent material the plane catches shadows
  // with; the plane's matte must never be given back in its place.
  CUlMpxBasicMaterial catcher;
  MakeCatcher(catcher, 1.0, 0.0);
  const UUID object = QFTUuidFromString(L"0A0B0C0D-6666-4000-8000-000000000006");
  ASSERT_NE(AddSquare(PathOf({object}, 0), Queue().CacheMaterial(catcher)), nullptr);
  ASSERT_EQ(CountOf(catcher), 1);
  // Repeating the cycle exposes a reference lost or gained on each round, which a single pass
  // might hide.
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&catcher))) << cycle;
    ASSERT_NE(Plane()->GetMatteMaterial(), nullptr) << cycle;
    // The one reference is the object's. The plane wears its own matte and takes none on the
    // shared material.
    EXPECT_EQ(CountOf(catcher), 1) << cycle;
    ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&m_basic))) << cycle;
    EXPECT_EQ(Plane()->GetMatteMaterial(), nullptr) << cycle;
    EXPECT_EQ(CountOf(catcher), 1) << cycle;
    EXPECT_EQ(CountOf(m_basic), 1) << cycle;
    CTolvekGroundPlaneRecord off;
    // Going straight from a shared material to the matte must give the shared one back, hence the
    // 0 for m_basic.
    ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&catcher))) << cycle;
    EXPECT_EQ(CountOf(m_basic), 0) << cycle;
    // Switching off while the matte is worn must drop the matte alone and leave the object's
    // reference in place.
    ASSERT_TRUE(Scene().UpdateGroundPlane(off)) << cycle;
    EXPECT_EQ(CountOf(catcher), 1) << cycle;
  }
  // The same basic material shared by the object and the plane.
  ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&m_basic)));
  ASSERT_NE(AddSquare(PathOf({object}, 1), Queue().CacheMaterial(m_basic)), nullptr);
  // One reference belongs to the object's second mesh and one to the plane; switching the plane
  // off gives back only its own.
  EXPECT_EQ(CountOf(m_basic), 2);
  CTolvekGroundPlaneRecord off;
  ASSERT_TRUE(Scene().UpdateGroundPlane(off));
  EXPECT_EQ(CountOf(m_basic), 1);
}

TEST_F(GroundPlane, AFailedUpdateIsClearedByTheServerAndTheNextRecordRebuilds) {
  ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&m_basic)));
  ASSERT_EQ(StoredInstances(), 1);
  ClearLines();
  // A plane without a material cannot be made.
  EXPECT_TRUE(Scene().UpdateGroundPlane(Record(nullptr)));
  EXPECT_EQ(WarningsWith("Groundplane update failed"), 1);
  // Unlike switching off, a failure removes the plane object too, so the next record starts from a
  // new one.
  EXPECT_EQ(Plane(), nullptr);
  EXPECT_EQ(StoredInstances(), 0);
  EXPECT_EQ(StoredPrimitives(TolvekGroundPlaneUuid()), 0);
  EXPECT_EQ(CountOf(m_basic), 0);

  ASSERT_TRUE(Scene().UpdateGroundPlane(Record(&m_basic)));
  ASSERT_NE(Plane(), nullptr);
  EXPECT_EQ(StoredInstances(), 1);
  EXPECT_EQ(Storage().FindPrimitiveInstance(PlanePath()), Plane()->GetInstance());
  EXPECT_EQ(Storage().GetMeshPrimitive(TolvekGroundPlaneUuid(), 0), Plane()->GetPrimitive());
}

TEST_F(GroundPlane, TheChangeQueueHandsTheDocumentsPlaneOver) {
  // The queue call takes no record, so the document's plane is set up before it. No material is
  // set here, yet an instance must come out.
  CUlMpxGroundPlane& plane = Document()->GroundPlane();
  plane.m_on = true;
  plane.m_altitude = 1.25;
  Queue().SetGroundPlane();
  Scene().ApplyChanges();
  ASSERT_NE(Plane(), nullptr);
  ASSERT_NE(Plane()->GetInstance(), nullptr);
  EXPECT_EQ(StoredInstances(), 1);
  plane.m_on = false;
  Queue().SetGroundPlane();
  Scene().ApplyChanges();
  EXPECT_EQ(StoredInstances(), 0);
}

}  // namespace
