// The change queue's records: what each setter keeps, the material cache,
// and ApplyChanges, which runs the appliers and empties the queue.
#include "Scene/TolvekChangeQueue.h"

#include <vector>

#include <ulvane/KvMaterial.h>
#include <ulvane/KvMesh.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxPlugIn.h>

#include <Orvex/Effects/CompileRun.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/IMgrConsole.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Base/TolvekRenderSettings.h"
#include "Base/TolvekSceneCRC.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekUuid.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekPelkLightData.h"
#include "Scene/TolvekPelkLightDomeData.h"
#include "Scene/TolvekPelkViewData.h"
#include "Scene/TolvekWorldStorage.h"
#include "Textures/TolvekEnvironmentSettings.h"

namespace {

// The compile run of the session's effects manager, or null.
Orvex::Effects::CompileRun* CompileRunOf(CTolvekDocumentSceneServer* sceneServer) {
  CTolvekPalvio* session = sceneServer != nullptr ? sceneServer->GetSession() : nullptr;
  Orvex::Effects::IMgrEffects* effects = session != nullptr ? session->GetMgrEffects() : nullptr;
  return effects != nullptr ? effects->GetCompileRun() : nullptr;
}

// Destroys every value of a map of owned pointers and empties it.
template <typename Key, typename Value>
void DeleteAll(CTolvekHashMap<Key, Value*>& map) {
  map.ForEach([](const Key&, Value* value) { delete value; });
  map.RemoveAll();
}

// Replaces the owned value under the key.
template <typename Key, typename Value>
void Replace(CTolvekHashMap<Key, Value*>& map, const Key& key, Value* value) {
  if (Value** held = map.Find(key)) {
    delete *held;
    *held = value;
    return;
  }
  map.SetAt(key, value);
}

// False when the key held nothing.
template <typename Key, typename Value>
bool DeleteEntry(CTolvekHashMap<Key, Value*>& map, const Key& key) {
  Value* held = nullptr;
  if (!map.Lookup(key, held)) return false;
  delete held;
  map.RemoveKey(key);
  return true;
}

}  // namespace

CTolvekChangeQueue::CTolvekChangeQueue(CTolvekDocumentSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}

CTolvekChangeQueue::~CTolvekChangeQueue() { ApplyChanges(false); }

void CTolvekChangeQueue::Lock() { m_lock.Lock(); }

void CTolvekChangeQueue::Unlock() { m_lock.Unlock(); }

CTolvekChangeQueue::CPendingMeshes& CTolvekChangeQueue::MeshListOf(const UUID& object) {
  CPendingMeshes* list = nullptr;
  if (!m_mapMeshesAdded.Lookup(object, list)) {
    list = new CPendingMeshes;
    m_mapMeshesAdded.SetAt(object, list);
  }
  return *list;
}

void CTolvekChangeQueue::SetMeshAdded(const UUID& object, const KV_SimpleArray<const KV_Mesh*>& meshes,
                                      const UUID& mapping, bool surfaceMapping) {
  CTolvekScopedLock lock(*this);
  auto* list = new CPendingMeshes;
  list->mapping = surfaceMapping ? QFTUuidNil() : mapping;
  KV_TextureMapping surface;
  if (surfaceMapping) surface.SetSurfaceParameterMapping();
  for (const KV_Mesh* mesh : meshes) {
    if (!mesh) continue;
    auto copy = std::make_unique<KV_Mesh>(*mesh);
    if (surfaceMapping && !copy->SetTextureCoordinates(surface, nullptr, true))
      PrintWarning("SetMeshAdded could not set texture mapping to surface mapping\n");
    list->meshes.push_back(std::move(copy));
  }
  Replace(m_mapMeshesAdded, object, list);
}

void CTolvekChangeQueue::SetMeshAdded(const UUID& object, const KV_Mesh& mesh, int index) {
  if (index < 0) return;
  CTolvekScopedLock lock(*this);
  CPendingMeshes& list = MeshListOf(object);
  if (list.meshes.size() <= static_cast<size_t>(index)) list.meshes.resize(static_cast<size_t>(index) + 1);
  list.meshes[static_cast<size_t>(index)] = std::make_unique<KV_Mesh>(mesh);
}

void CTolvekChangeQueue::DropInstancesOfObject(const UUID& object) {
  KV_SimpleArray<uint32_t> dropped;
  m_mapInstancesAdded.ForEach([&](uint32_t key, CPendingInstance* pending) {
    if (QFTUuidIsEqual(pending->path.GetLast(), object)) dropped.Append(key);
  });
  for (uint32_t key : dropped) DeleteEntry(m_mapInstancesAdded, key);
  if (dropped.Count() > 0) m_bInstancesTakenBack = true;
}

void CTolvekChangeQueue::SetMeshDeleted(const UUID& object) {
  CTolvekScopedLock lock(*this);
  DeleteEntry(m_mapMeshesAdded, object);
  DropInstancesOfObject(object);
  m_mapMeshesDeleted.SetAt(object, 0);
}

void CTolvekChangeQueue::SetMeshInstanceAdded(const CTolvekInstancePath& path, const uint32_t& materialCRC,
                                              const KV_Xform& xform, bool castsShadows, bool receivesShadows,
                                              bool primary, bool indirect, bool reflect, bool refract) {
  CTolvekScopedLock lock(*this);
  if (!IsMaterialCached(materialCRC)) {
    PrintProgress("SetMeshInstanceAdded:: Material CRC was not found\n");
    return;
  }
  auto* pending = new CPendingInstance;
  pending->path = path;
  pending->xform = xform;
  pending->materialCRC = materialCRC;
  pending->receivesShadows = receivesShadows;
  pending->castsShadows = castsShadows;
  pending->primary = primary;
  pending->indirect = indirect;
  pending->reflect = reflect;
  pending->refract = refract;
  Replace(m_mapInstancesAdded, path.GetKey(), pending);
}

void CTolvekChangeQueue::SetMeshInstanceDeleted(const CTolvekInstancePath& path) {
  CTolvekScopedLock lock(*this);
  if (DeleteEntry(m_mapInstancesAdded, path.GetKey())) m_bInstancesTakenBack = true;
  Replace(m_mapInstancesDeleted, path.GetKey(), new CTolvekInstancePath(path));
}

void CTolvekChangeQueue::SetDynamicTransform(const CTolvekInstancePath& path, const KV_Xform& xform) {
  CTolvekScopedLock lock(*this);
  Replace(m_mapDynamicTransforms, path.GetKey(), new CPendingTransform{path, xform});
}

void CTolvekChangeQueue::SetMaterialChange(const CTolvekInstancePath& path, const uint32_t& materialCRC) {
  CTolvekScopedLock lock(*this);
  if (!IsMaterialCached(materialCRC)) {
    PrintError("SetMaterialChange:: Material CRC was not found\n");
    return;
  }
  // An instance still waiting to be added is made with the new material:
  // material changes are applied before additions and would find no
  // instance to change, so the addition would keep the old material (an
  // object copied and its material edited while the view is locked).
  CPendingInstance* pending = nullptr;
  if (m_mapInstancesAdded.Lookup(path.GetKey(), pending) && pending) pending->materialCRC = materialCRC;
  Replace(m_mapMaterialChanges, path.GetKey(), new CPendingMaterialChange{path, materialCRC});
}

void CTolvekChangeQueue::SetLightChange(const UUID& light, int kind, const CTolvekPelkLightData* data) {
  CTolvekScopedLock lock(*this);
  auto* change = new CPendingLightChange;
  change->kind = kind;
  if (data) change->data = std::make_unique<CTolvekPelkLightData>(*data);
  Replace(m_mapLightChanges, light, change);
  // A dome of the uuid queued earlier goes with it.
  if (kind == kLightDeleted) DeleteEntry(m_mapDomeLights, light);
}

void CTolvekChangeQueue::DropLightDeletion(const UUID& light) {
  CPendingLightChange* change = nullptr;
  if (m_mapLightChanges.Lookup(light, change) && change && change->kind == kLightDeleted)
    DeleteEntry(m_mapLightChanges, light);
}

bool CTolvekChangeQueue::HasPendingLightDeletion(const UUID& light) {
  CTolvekScopedLock lock(*this);
  CPendingLightChange* change = nullptr;
  return m_mapLightChanges.Lookup(light, change) && change && change->kind == kLightDeleted;
}

void CTolvekChangeQueue::DeletePendingLights() {
  CTolvekScopedLock lock(*this);
  std::vector<UUID> pending;
  m_mapLightChanges.ForEach([&pending](const UUID& light, CPendingLightChange*) { pending.push_back(light); });
  m_mapDomeLights.ForEach([&pending](const UUID& dome, CTolvekPelkLightDomeData*) { pending.push_back(dome); });
  // A pending sun is still applied (the scene holds its data), and the
  // lights step then takes it out again.
  if (m_pSun) pending.push_back(TolvekUuid(m_pSun->Light().m_light_id));
  for (const UUID& light : pending) SetLightChange(light, kLightDeleted, nullptr);
}

void CTolvekChangeQueue::SetDynamicLight(const UUID& light, const CTolvekPelkLightData& data) {
  CTolvekScopedLock lock(*this);
  Replace(m_mapDynamicLights, light, new CTolvekPelkLightData(data));
}

void CTolvekChangeQueue::SetDomeLightChange(const UUID& dome, const CTolvekPelkLightDomeData& data) {
  CTolvekScopedLock lock(*this);
  Replace(m_mapDomeLights, dome, new CTolvekPelkLightDomeData(data));
  DropLightDeletion(dome);
}

void CTolvekChangeQueue::SetSunLightData(const CTolvekPelkSunLightData& data) {
  CTolvekScopedLock lock(*this);
  m_pSun = std::make_unique<CTolvekPelkSunLightData>(data);
  DropLightDeletion(TolvekUuid(data.Light().m_light_id));
}

void CTolvekChangeQueue::SetPelkDocumentData(const CTolvekPelkDocumentData& data) {
  CTolvekScopedLock lock(*this);
  m_pPelkDocumentData = std::make_unique<CTolvekPelkDocumentData>(data);
}

void CTolvekChangeQueue::SetPelkViewData(const CTolvekPelkViewData& data) {
  CTolvekScopedLock lock(*this);
  m_pPelkViewData = std::make_unique<CTolvekPelkViewData>(data);
}

void CTolvekChangeQueue::SetRenderSettings(const CTolvekRenderSettings& settings) {
  CTolvekScopedLock lock(*this);
  m_pRenderSettings = std::make_unique<CTolvekRenderSettings>(settings);
}

void CTolvekChangeQueue::SetEnvironment(CTolvekEnvironmentSettings* settings) {
  CTolvekScopedLock lock(*this);
  m_pEnvironmentSettings.reset(settings);
}

void CTolvekChangeQueue::SetDocumentSettings(const CTolvekDocument& previous, const CTolvekDocument& current) {
  CTolvekScopedLock lock(*this);
  m_pOldDocumentSettings = std::make_unique<CTolvekDocumentRenderSettings>();
  previous.GetRenderSettings(*m_pOldDocumentSettings);
  m_pNewDocumentSettings = std::make_unique<CTolvekDocumentRenderSettings>();
  current.GetRenderSettings(*m_pNewDocumentSettings);
}

void CTolvekChangeQueue::SetGroundPlane() {
  CTolvekScopedLock lock(*this);
  const CUlMpxGroundPlane groundPlane;
  auto record = std::make_unique<CTolvekGroundPlaneRecord>();
  record->on = groundPlane.On();
  if (record->on) {
    const CUlMpxContent* material = UlMpxFindContentInstance(groundPlane.MaterialInstanceId());
    record->materialCRC = material ? CacheMaterial(*material) : CacheMaterial(KV_Material());
    record->textureOffset[0] = groundPlane.TextureOffsetX();
    record->textureOffset[1] = groundPlane.TextureOffsetY();
    record->textureSize[0] = groundPlane.TextureSizeX();
    record->textureSize[1] = groundPlane.TextureSizeY();
    record->altitude = groundPlane.Altitude();
    record->textureRotation = groundPlane.TextureRotation();
    record->showUnderside = groundPlane.ShowUnderside();
  }
  m_pGroundPlane = std::move(record);
}

void CTolvekChangeQueue::SetViewChanged() {
  CTolvekScopedLock lock(*this);
  m_bViewChanged = true;
}

bool CTolvekChangeQueue::HasViewChanged() {
  CTolvekScopedLock lock(*this);
  return m_bViewChanged;
}

bool CTolvekChangeQueue::HasPendingPelkDocumentData() {
  CTolvekScopedLock lock(*this);
  return m_pPelkDocumentData != nullptr;
}

bool CTolvekChangeQueue::HasPendingPelkViewData() {
  CTolvekScopedLock lock(*this);
  return m_pPelkViewData != nullptr;
}

bool CTolvekChangeQueue::HasPendingSun() {
  // Under the lock like the other slots: the render thread replaces it.
  CTolvekScopedLock lock(*this);
  return m_pSun != nullptr;
}

int CTolvekChangeQueue::GetPendingMeshCount(const UUID& object) {
  CTolvekScopedLock lock(*this);
  CPendingMeshes* list = nullptr;
  return m_mapMeshesAdded.Lookup(object, list) ? static_cast<int>(list->meshes.size()) : 0;
}

uint32_t CTolvekChangeQueue::CacheMaterial(const CUlMpxContent& material) {
  CTolvekScopedLock lock(*this);
  const uint32_t crc = material.RenderCRC();
  if (!IsMaterialCached(crc)) {
    if (CUlMpxContent* copy = material.MakeCopy()) m_mapMaterialCache.SetAt(crc, copy);
  }
  return crc;
}

uint32_t CTolvekChangeQueue::CacheMaterial(const KV_Material& material) {
  CTolvekScopedLock lock(*this);
  const uint32_t crc = TolvekMaterialCRC(material, true, false);
  if (!IsMaterialCached(crc)) {
    if (CUlMpxContent* basic = UlMpxNewBasicMaterial(material)) m_mapMaterialCache.SetAt(crc, basic);
  }
  return crc;
}

const CUlMpxContent* CTolvekChangeQueue::CachedMaterial(uint32_t crc) const {
  CUlMpxContent* content = nullptr;
  return m_mapMaterialCache.Lookup(crc, content) ? content : nullptr;
}

bool CTolvekChangeQueue::IsMaterialCached(uint32_t crc) const { return CachedMaterial(crc) != nullptr; }

void CTolvekChangeQueue::ApplyChanges(bool apply) {
  CTolvekScopedLock lock(*this);
  PrintProgress("Changequeue: Applying changes\n");
  if (apply) {
    // The effects of the materials made or changed here make their texts
    // one after another while their compiles run side by side; each whose
    // compile is done compiles its root, links and uploads as the next one
    // comes to wait (its native code starts meanwhile), the scope's end the
    // rest, before the collections and the frame.
    {
      // The bitmaps' texels are read on another thread meanwhile; the images
      // are given to their textures after the compile run, before the frame.
      ContentManager::TextureReadScope textureReads(ContentManager::GetInstance());
      Orvex::Effects::CompileRunScope compiles(CompileRunOf(m_pSceneServer), true);
      ApplyDocumentSettings();
      ApplyPelkDocumentData();
      ApplyRenderSettings();
      ApplyView();
      ApplyPelkViewData();
      ApplyDynamicObjectTransforms();
      ApplyDynamicLights();
      ApplyEnvironment();
      ApplyDomeLights();
      ApplySun();
      ApplyLights();
      ApplyMaterials();
      ApplyMeshes();
      ApplyMeshInstances();
      ApplyGroundPlaneChanges();
      // A mesh whose instances were queued and taken back before this
      // application (a block added and deleted, or hidden, while the view was
      // locked) was made without any: nothing would ever collect it.
      if (m_bInstancesTakenBack)
        if (CTolvekWorldStorage* storage = m_pSceneServer ? m_pSceneServer->GetWorldStorage() : nullptr)
          storage->CollectNewPrimitivesLeftWithoutInstances();
    }
    // A bitmap whose rows failed on the reads' thread left its users
    // without an image: they translate again and fall back as at a failed
    // request, or show the file when it reads now.
    ContentManager::GetInstance().AskAgainAfterLateReadFailures([this] { TranslateRunAgain(); });
  }
  Clear();
  if (apply) {
    ContentManager::GetInstance().CollectGarbage(false);
    if (CTolvekWorldStorage* storage = m_pSceneServer ? m_pSceneServer->GetWorldStorage() : nullptr)
      storage->CollectGarbage();
  }
  PrintProgress("Changequeue: Changes applied\n");
}

void CTolvekChangeQueue::Clear() {
  m_bViewChanged = false;
  DeleteAll(m_mapDynamicLights);
  DeleteAll(m_mapMeshesAdded);
  m_mapMeshesDeleted.RemoveAll();
  DeleteAll(m_mapInstancesAdded);
  DeleteAll(m_mapInstancesDeleted);
  DeleteAll(m_mapDynamicTransforms);
  DeleteAll(m_mapLightChanges);
  DeleteAll(m_mapDomeLights);
  m_pSun.reset();
  DeleteAll(m_mapMaterialChanges);
  DeleteAll(m_mapMaterialCache);
  m_pEnvironmentSettings.reset();
  m_pGroundPlane.reset();
  m_pOldDocumentSettings.reset();
  m_pNewDocumentSettings.reset();
  m_pPelkDocumentData.reset();
  m_pPelkViewData.reset();
  m_pRenderSettings.reset();
  m_bLightIndexesDirty = false;
  m_bInstancesTakenBack = false;
}

void CTolvekChangeQueue::PrintProgress(const char* text) const {
  TolvekPrintOnMainThread(m_pSceneServer ? m_pSceneServer->GetSession() : nullptr, CQFTString(text));
}

void CTolvekChangeQueue::PrintError(const char* text) const {
  if (CTolvekPalvio* session = m_pSceneServer ? m_pSceneServer->GetSession() : nullptr)
    session->Print(CQFTString(text));
}

void CTolvekChangeQueue::PrintWarning(const char* text) const {
  CTolvekPalvio* session = m_pSceneServer ? m_pSceneServer->GetSession() : nullptr;
  if (Orvex::IMgrConsole* console = session ? session->GetConsole() : nullptr) console->Warning("%s", text);
}
