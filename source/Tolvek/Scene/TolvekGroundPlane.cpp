/*
 * Keeps one large horizontal square in the render scene in step with a settings record. Update is
 * the way in: it sizes the square from the scene's bounds and compares a CRC of that size and the
 * texture settings to choose between Rebuild and keeping the mesh. It then settles the material,
 * either the plane's own matte or one from the content manager, and creates the single instance or
 * moves the existing one. Clear unregisters and deletes instance and primitive; switching off and
 * rebuilding both go through it. The matte outlives Clear, so a rebuilt plane can wear it again.
 */
#include "Scene/TolvekGroundPlane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <ulvane/KvMesh.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/KvXform.h>
#include <ulvane/MpxContent.h>
#include <ulvane/UlvaneMeshing.h>

#include <Orvex/Entities/MeshPrimitive.h>

#include "Base/TolvekPalvio.h"
#include "Materials/ContentManager.h"
#include "Materials/TolvekShadowMatte.h"
#include "Scene/TolvekGroundPlaneRecord.h"
#include "Scene/TolvekInstancePath.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "Scene/TolvekSceneServer.h"
#include "Scene/TolvekWorldStorage.h"
#include "Utilities/QFTServices.h"
#include "Utilities/QFTUuid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The plane runs this many scene extents across.
constexpr double kSizePerExtent = 100.0;
// One more subdivision per this much size, at most kMaxSubdivisions in all.
constexpr double kSizePerSubdivision = 15000.0;
constexpr int kMaxSubdivisions = 50;

// Works on the raw bytes, so the comparison is exact: a change in the last bit counts, and 0.0 and
// -0.0 give different results.
uint32_t ChainDouble(uint32_t crc, double value) {
  unsigned char bytes[sizeof(double)];
  std::memcpy(bytes, &value, sizeof bytes);
  return KV_CRC32(crc, sizeof bytes, bytes);
}

// Covers what shapes the mesh or its texture coordinates. Altitude and material stay out because
// Update applies them without a rebuild; a new setting read by PlaneMapping has to join this list,
// or changing it alone would leave the old mesh in place.
uint32_t GeometryCRC(const CTolvekGroundPlaneRecord& record, double size) {
  uint32_t crc = 0xBAEBBAEBu;
  for (double value : {record.textureRotation, record.textureOffset[0], record.textureOffset[1],
                       record.textureSize[0], record.textureSize[1], size})
    crc = ChainDouble(crc, value);
  return crc;
}

// Two, plus one for each whole kSizePerSubdivision. A size of 40000 gives trunc(2.67) = 2 and so
// 4; from 720000 on, the extra part stays at 48 and the result at 50.
int Subdivisions(double size) {
  // Compared in doubles first: a huge size must not overflow the integer.
  const double extra = std::min(std::trunc(size / kSizePerSubdivision), static_cast<double>(kMaxSubdivisions - 2));
  return 2 + static_cast<int>(std::max(extra, 0.0));
}

// The plane's texture coordinates: a planar mapping over the texture size,
// turned by the rotation and moved by the offset.
KV_TextureMapping PlaneMapping(const CTolvekGroundPlaneRecord& record) {
  KV_TextureMapping mapping;
  mapping.m_type = KV_TextureMapping::planar_mapping;
  KV_Plane plane = KV_Plane::WorldXY();
  plane.Transform(
      KV_Xform::Rotation(-(record.textureRotation * kPi / 180.0), KV_3dVector(0, 0, 1), KV_3dPoint(0, 0, 0)));
  // Applied after the turn, so the offset runs along the world axes and not along the rotated
  // ones. With no rotation, an offset of (2, 0) puts the mapping's origin at (-2, 0), and the
  // world origin then lies 2 units into the texture.
  plane.Transform(KV_Xform::Translation(KV_3dVector(-record.textureOffset[0], -record.textureOffset[1], 0)));
  mapping.m_plane = plane;
  mapping.m_x_interval = KV_Interval(0.0, record.textureSize[0]);
  mapping.m_y_interval = KV_Interval(0.0, record.textureSize[1]);
  mapping.m_z_interval = KV_Interval(-1.0, 1.0);
  return mapping;
}

void PrintError(ITolvekSceneServer* sceneServer, const char* text) {
  if (CTolvekPalvio* session = sceneServer->GetSession()) session->Print(CQFTString(text));
}

}  // namespace

const UUID& TolvekGroundPlaneUuid() {
  static const UUID uuid = QFTUuidFromString(L"6C4F2A1E-8B3D-4E57-A9C0-5D7E1F2B3A48");
  return uuid;
}

bool TolvekIsShadowCatcher(const CUlMpxContent* content) {
  if (content == nullptr || content->TypeId() != uuidBasicMaterialType) return false;
  return QFTIsFuzzyEqual(content->GetParameter(L"ior").AsDouble(), 0.0, 3) &&
         QFTIsFuzzyEqual(content->GetParameter(L"transparency").AsDouble(), 1.0);
}

CTolvekGroundPlane::CTolvekGroundPlane(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}

CTolvekGroundPlane::~CTolvekGroundPlane() { DeleteMatte(); }

// The instance must no longer wear the matte when this runs; Update sees to that first, through
// DetachMaterial or through the Clear inside Rebuild.
void CTolvekGroundPlane::DeleteMatte() {
  delete m_pMatteMaterial;
  m_pMatteMaterial = nullptr;
}

void CTolvekGroundPlane::DetachMaterial() {
  if (m_pInstance == nullptr) return;
  auto* material = dynamic_cast<CTolvekMaterialWrapper*>(m_pInstance->GetMaterial(0));
  if (material == nullptr) return;
  // The slot is emptied before the release, so the instance does not hold on to a material that
  // has already been given back.
  m_pInstance->AssignMaterial(nullptr, 0);
  if (material != m_pMatteMaterial) ContentManager::GetInstance().ReleaseMaterial(material);
}

void CTolvekGroundPlane::Clear(CTolvekWorldStorage* storage) {
  // The instance goes before the primitive it was created on. Both pointers end up null, which
  // makes a second call harmless; with a null storage the objects are deleted without being
  // unregistered.
  if (m_pInstance != nullptr) {
    // The storage gives an instance's material back to the content manager;
    // the matte is not the manager's, so it leaves the instance first.
    if (m_pMatteMaterial != nullptr && m_pInstance->GetMaterial(0) == m_pMatteMaterial)
      m_pInstance->AssignMaterial(nullptr, 0);
    if (storage != nullptr) storage->RemovePrimitiveInstance(m_pInstance);
    delete m_pInstance;
    m_pInstance = nullptr;
  }
  if (m_pPrimitive != nullptr) {
    if (storage != nullptr) storage->RemoveMeshPrimitive(m_pPrimitive);
    m_pPrimitive->Shutdown();
    delete m_pPrimitive;
    m_pPrimitive = nullptr;
  }
}

void CTolvekGroundPlane::RefreshMaterial() {
  if (m_pMatteMaterial == nullptr) return;
  m_pMatteMaterial->UpdateRayProbes();
  m_pMatteMaterial->UpdateBackground();
}

bool CTolvekGroundPlane::Rebuild(const CTolvekGroundPlaneRecord& record, double size, uint32_t crc,
                                 CTolvekSceneServer& sceneServer) {
  Clear(sceneServer.GetWorldStorage());
  // Stored before the steps that can fail. That does not hide a failure, because m_pPrimitive is
  // null after Clear and Update rebuilds on a null primitive whatever the CRC says.
  m_uGeometryCRC = crc;
  const int n = Subdivisions(size);
  // Centred on the world origin, not on the scene's box: an extent of 400 makes a size of 40000,
  // from -20000 to 20000 on both axes.
  const KV_Interval x(-size / 2, size / 2), y(size / 2, -size / 2);
  std::unique_ptr<KV_Mesh> mesh(UlvaneMeshPlane(KV_Plane::WorldXY(), x, y, n, n));
  if (!mesh) {
    // An empty or unbounded scene gives no size to mesh.
    PrintError(m_pSceneServer, "Could not mesh the ground plane\n");
    return false;
  }
  mesh->SetTextureCoordinates(PlaneMapping(record), nullptr, true);
  auto* server = new CTolvekMeshServer(*mesh, TolvekGroundPlaneUuid(), QFTUuidNil(), 0);
  mesh.reset();  // the server holds its own copy
  auto* primitive = new Orvex::Entities::MeshPrimitive;
  CTolvekPalvio* session = sceneServer.GetSession();
  // The primitive owns the server from here on, also when Init fails.
  if (!primitive->Init(session ? session->GetQuarvelContext() : nullptr, server, true)) {
    delete primitive;
    return false;
  }
  CTolvekWorldStorage* storage = sceneServer.GetWorldStorage();
  if (storage == nullptr || !storage->AddMeshPrimitive(primitive)) {
    primitive->Shutdown();
    delete primitive;
    return false;
  }
  // Set only once the storage has accepted the primitive, so Clear never tries to unregister one
  // that was not added; the failure paths above delete theirs themselves.
  m_pPrimitive = primitive;
  primitive->BuildBuffers();
  primitive->DependentsApplyPrimitive();
  return true;
}

bool CTolvekGroundPlane::Update(const CTolvekGroundPlaneRecord& record, CTolvekSceneServer& sceneServer) {
  m_bOn = record.on;
  if (!m_bOn) {
    Clear(sceneServer.GetWorldStorage());
    m_uGeometryCRC = 0;
    return true;
  }
  // A copy taken under the scene-bounds lock alone.
  const KV_BoundingBox box = sceneServer.GetSceneBoundingBox();
  // An invalid box leaves the extent at 0, and Rebuild then has no size to mesh. Otherwise the
  // longer horizontal side counts; height plays no part.
  double extent = 0.0;
  if (box.IsValid()) extent = std::max(box.m_max.x - box.m_min.x, box.m_max.y - box.m_min.y);
  const double size = extent * kSizePerExtent;
  const uint32_t crc = GeometryCRC(record, size);
  if (crc != m_uGeometryCRC || m_pPrimitive == nullptr) {
    if (!Rebuild(record, size, crc, sceneServer)) return false;
  } else {
    // Must come before the matte is chosen below, which may delete the very matte the instance is
    // wearing. After a Rebuild there is no instance left to detach from.
    DetachMaterial();
  }

  const KV_Xform transform = KV_Xform::Translation(KV_3dVector(0, 0, record.altitude));
  if (TolvekIsShadowCatcher(record.material)) {
    const bool made = m_pMatteMaterial != nullptr;
    if (!made) m_pMatteMaterial = new CTolvekShadowMatteHack(m_pSceneServer);
    // An existing matte is updated in place and a new one is created from the content. If either
    // fails the matte is dropped, and the plane falls back to the content manager's material for
    // the same content.
    if (!(made ? m_pMatteMaterial->Update(*record.material) : m_pMatteMaterial->Create(*record.material)))
      DeleteMatte();
  } else {
    DeleteMatte();
  }
  CTolvekMaterialWrapper* material = m_pMatteMaterial;
  // A material obtained here has to be given back: the failure paths below release it, and later
  // DetachMaterial or the storage does. The matte is exempt each time.
  if (material == nullptr && record.material != nullptr)
    material = ContentManager::GetInstance().GetMaterial(*record.material, nullptr);
  if (material == nullptr) {
    PrintError(m_pSceneServer, "Could not get ground plane material\n");
    return false;
  }

  // Null on the first update, after a Rebuild and after the plane was off. Otherwise the instance
  // is kept, and only its transform and material are replaced.
  if (m_pInstance == nullptr) {
    CTolvekInstancePath path;
    path.Append(TolvekGroundPlaneUuid());
    path.SetMeshIndex(0);
    m_pInstance = sceneServer.CreatePrimInstance(path, m_pPrimitive, transform, material, -1, true);
    if (m_pInstance == nullptr) {
      PrintError(m_pSceneServer, "Could not create an instance of the ground plane mesh\n");
      if (material != m_pMatteMaterial) ContentManager::GetInstance().ReleaseMaterial(material);
      return false;
    }
  } else {
    auto* server = dynamic_cast<CTolvekMeshPrimitiveInstanceServer*>(m_pInstance->GetPrimitiveInstanceServer());
    if (server == nullptr) {
      if (CTolvekPalvio* session = sceneServer.GetSession())
        session->Print(CQFTString("ApplyDynamicObjectTransforms: Primitive instance server not found\n"));
      if (material != m_pMatteMaterial) ContentManager::GetInstance().ReleaseMaterial(material);
      return false;
    }
    server->SetTransform(transform);
    m_pInstance->AssignMaterial(material, 0);
  }
  m_pInstance->ApplyPrimitives();
  m_pInstance->ApplyMaterials();
  m_pInstance->ApplyProgramAttributes(0);
  m_pInstance->Update();
  return true;
}
