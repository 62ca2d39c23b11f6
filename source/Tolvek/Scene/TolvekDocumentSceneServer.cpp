// The document scene server's life cycle, its guarded blocks and its
// simple accessors.
#include "Scene/TolvekDocumentSceneServer.h"

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDisplayAttrs.h>

#include "Base/TolvekPalvio.h"
#include "Materials/ContentManager.h"
#include "Scene/TolvekRenderer.h"
#include "Textures/TolvekNoiseTables.h"
#include "Textures/TolvekSamplePatternCache.h"

// Static, so the constructor's initializer list can call it before the members exist; null in
// gives null out.
std::unique_ptr<CDisplayPipelineAttributes> CTolvekDocumentSceneServer::CopyOfAttributes(
    const CDisplayPipelineAttributes* attributes) {
  if (!attributes) return nullptr;
  auto copy = std::make_unique<CDisplayPipelineAttributes>();
  copy->CopySettingsFrom(*attributes);
  return copy;
}

CTolvekDocumentSceneServer::CTolvekDocumentSceneServer(CUlvaneDoc* document, const KV_3dmView& view,
                                                       CTolvekPalvio* session,
                                                       const CDisplayPipelineAttributes* attributes)
    : CTolvekSceneServer(session), m_pDocument(document), m_view(view), m_pDisplayAttributes(CopyOfAttributes(attributes)) {}

CTolvekDocumentSceneServer::~CTolvekDocumentSceneServer() {
  // The watcher loses its handler before it is destroyed, so it cannot report a view change to a
  // server that is being torn down.
  if (m_pViewWatcher) m_pViewWatcher->SetHandler(nullptr);
  m_pViewWatcher.reset();
  m_pNoiseTables.reset();
  m_pDisplayAttributes.reset();
  // Virtual dispatch stops at this class inside a destructor, and the qualified name makes that
  // plain.
  CTolvekDocumentSceneServer::Shutdown();
  // The array holds plain pointers, so the meshes are deleted before it is emptied.
  for (CDynamicMeshData* kept : m_aDynamicMeshes) delete kept;
  m_aDynamicMeshes.Empty();
  // The change queue, the last member, goes first and drops what is pending.
}

bool CTolvekDocumentSceneServer::InitDocument() {
  m_pViewWatcher = std::make_unique<CTolvekViewEventWatcher>(m_view);
  m_pViewWatcher->SetHandler(this);
  {
    // Each block is filled in a scope of its own, so no two of these locks are held together and
    // their order does not matter here.
    CSingleLock lock(&m_csPelkDocumentData, TRUE);
    m_pelkDocumentData.Read();
  }
  {
    CSingleLock lock(&m_csPelkViewData, TRUE);
    m_pelkViewData.Read(m_view.m_vp);
  }
  {
    CSingleLock lock(&m_csRenderSettings, TRUE);
    m_renderSettings.Set(m_pDisplayAttributes.get());
  }
  if (!m_pNoiseTables) m_pNoiseTables = std::make_unique<CTolvekNoiseTables>(this);
  CreateSamplePatternCache();
  return true;
}

void CTolvekDocumentSceneServer::Shutdown() {
  ReleaseGroundPlaneObject();
  ClearLights();
  ReleaseEnvironment();
  ContentManager& content = ContentManager::GetInstance();
  // A server the content manager refused must not empty the other scene's
  // caches, nor take the pattern cache the served scene's textures use.
  const bool served = content.GetSceneServer() == this;
  if (served) {
    content.ReleaseAllMaterials();
    content.ReleaseAllBitmapTextures();
  }
  ForgetAllObjects();
  m_mapMappingObjects.RemoveAll();
  m_mapPlanePrimitives.RemoveAll();
  m_mapDraggedLights.RemoveAll();
  // The map owns its paths through plain pointers: they are deleted before the entries go, and a
  // second Shutdown finds the map empty.
  m_mapDynamicPaths.ForEach([](uint32_t, CTolvekInstancePath* path) { delete path; });
  m_mapDynamicPaths.RemoveAll();
  // Comes after the textures were released above, since they use the patterns.
  if (served) DestroySamplePatternCache();
  CTolvekSceneServer::Shutdown();
}

// Returns with the lock held. The caller must pair it with UnlockPelkViewData on the same thread
// and use the pointer only in between; the other Lock and Unlock pairs below work the same way.
CTolvekPelkViewData* CTolvekDocumentSceneServer::LockPelkViewData() {
  m_csPelkViewData.Lock();
  return &m_pelkViewData;
}

void CTolvekDocumentSceneServer::UnlockPelkViewData() { m_csPelkViewData.Unlock(); }

CTolvekPelkDocumentData* CTolvekDocumentSceneServer::LockPelkDocumentData() {
  m_csPelkDocumentData.Lock();
  return &m_pelkDocumentData;
}

void CTolvekDocumentSceneServer::UnlockPelkDocumentData() { m_csPelkDocumentData.Unlock(); }

CTolvekRenderSettings* CTolvekDocumentSceneServer::LockRenderSettings() {
  m_csRenderSettings.Lock();
  return &m_renderSettings;
}

void CTolvekDocumentSceneServer::UnlockRenderSettings() { m_csRenderSettings.Unlock(); }

CTolvekPelkSunLightData* CTolvekDocumentSceneServer::LockSunLightData() {
  m_csSun.Lock();
  return &m_sunLightData;
}

void CTolvekDocumentSceneServer::UnlockSunLightData() { m_csSun.Unlock(); }

void CTolvekDocumentSceneServer::SetSunLightData(const CTolvekPelkSunLightData& data) {
  *LockSunLightData() = data;
  UnlockSunLightData();
}

KV_BoundingBox CTolvekDocumentSceneServer::GetSceneBoundingBox() {
  CSingleLock lock(&m_csSceneBounds, TRUE);
  // The copy is made before the lock's destructor runs.
  return m_bbScene;
}

Orvex::Effects::IShader* CTolvekDocumentSceneServer::Atmosphere() {
  Orvex::Effects::IShader* atmosphere = EnvironmentAtmosphere();
  if (!atmosphere) atmosphere = CTolvekSceneServer::Atmosphere();
  if (!atmosphere && GetSession()) {
    GetSession()->Print(CQFTString("DocumentSceneServer::Atmosphere: Returning NULL from Atmosphere()\n"));
  }
  return atmosphere;
}

void CTolvekDocumentSceneServer::UpdateMaterialsView() { ContentManager::GetInstance().UpdateMaterialsView(); }

void CTolvekDocumentSceneServer::ApplyRenderRegion() {
  CTolvekRenderer* renderer = GetRenderer();
  if (!renderer) return;
  renderer->OnBeginChanges();
  KV_Xform tile;
  static_assert(sizeof tile == 128, "a tile transform is 4 x 4 doubles");
  if (renderer->GetCaptureData(&tile)) {
    // The tile and its flag change under the lock that ApplyChanges takes, so the render thread
    // cannot see one without the other. The scope ends before the restart calls below, which must
    // not be made with this lock held.
    CTolvekScopedLock lock(m_changeQueue);
    m_queuedTile = tile;
    m_bTileQueued = true;
    m_changeQueue.SetViewChanged();
  }
  if (!renderer->IsCompleted()) renderer->UpdateAndRestart(true);
  // With a completed frame and a running command, nothing restarts here and only the mark is set.
  // With an unfinished frame, the forced restart above has already happened and the mark still
  // asks for another.
  if (UlvaneApp().InCommand(0)) {
    m_bRestartAfterCommand = true;
  } else {
    // Clears a mark left by an earlier run, since the request below covers it.
    m_bRestartAfterCommand = false;
    renderer->RequestRestart();
  }
}

bool CTolvekDocumentSceneServer::HasViewChanged() { return m_changeQueue.HasViewChanged(); }

void CTolvekDocumentSceneServer::ApplyChanges() {
  CTolvekScopedLock lock(m_changeQueue);
  // The tile moves over before the queue is applied, under the same lock, so it is current while
  // the view change is handled. If two runs queue tiles A and then B before this call, B has
  // overwritten A and only B is used.
  if (m_bTileQueued) {
    m_tile = m_queuedTile;
    m_bHasTile = true;
    m_bTileQueued = false;
  }
  m_changeQueue.ApplyChanges(true);
}

bool CTolvekDocumentSceneServer::GetTileTransform(KV_Xform& out) {
  CTolvekScopedLock lock(m_changeQueue);
  // Without an applied tile, out is left as the caller passed it.
  if (m_bHasTile) out = m_tile;
  return m_bHasTile;
}
