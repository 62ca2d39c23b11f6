#include "Scene/TolvekDocumentSceneServer.h"

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDisplayAttrs.h>

#include "Shell/TolvekPalvio.h"
#include "Shell/TolvekRenderer.h"

namespace {

std::unique_ptr<CDisplayPipelineAttributes> CopyOf(const CDisplayPipelineAttributes* attributes) {
  if (!attributes) return nullptr;
  auto copy = std::make_unique<CDisplayPipelineAttributes>();
  copy->CopySettingsFrom(*attributes);
  return copy;
}

}  // namespace

CTolvekDocumentSceneServer::CTolvekDocumentSceneServer(CUlvaneDoc* document, const KV_3dmView& view,
                                                       CTolvekPalvio* session,
                                                       const CDisplayPipelineAttributes* attributes)
    : CTolvekSceneServer(session), m_pDocument(document), m_view(view), m_pDisplayAttributes(CopyOf(attributes)) {}

CTolvekDocumentSceneServer::~CTolvekDocumentSceneServer() {
  if (m_pViewWatcher) m_pViewWatcher->SetHandler(nullptr);
  m_pViewWatcher.reset();
  m_pDisplayAttributes.reset();
  CTolvekDocumentSceneServer::Shutdown();
}

bool CTolvekDocumentSceneServer::InitDocument() {
  m_pViewWatcher = std::make_unique<CTolvekViewEventWatcher>(m_view);
  m_pViewWatcher->SetHandler(this);
  CSingleLock lock(&m_csPelkViewData, TRUE);
  m_pelkViewData.Read(m_view.m_vp);
  return true;
}

void CTolvekDocumentSceneServer::Shutdown() { CTolvekSceneServer::Shutdown(); }

CTolvekPelkViewData* CTolvekDocumentSceneServer::LockPelkViewData() {
  m_csPelkViewData.Lock();
  return &m_pelkViewData;
}

void CTolvekDocumentSceneServer::UnlockPelkViewData() { m_csPelkViewData.Unlock(); }

CTolvekPelkDocumentData* CTolvekDocumentSceneServer::LockPelkDocumentData() {
  m_csPelkDocumentData.Lock();
  return nullptr;
}

void CTolvekDocumentSceneServer::UnlockPelkDocumentData() { m_csPelkDocumentData.Unlock(); }

CTolvekRenderSettings* CTolvekDocumentSceneServer::LockRenderSettings() {
  m_csRenderSettings.Lock();
  return nullptr;
}

void CTolvekDocumentSceneServer::UnlockRenderSettings() { m_csRenderSettings.Unlock(); }

KV_BoundingBox CTolvekDocumentSceneServer::GetSceneBoundingBox() {
  CSingleLock lock(&m_csSceneBounds, TRUE);
  return m_bbScene;
}

Orvex::Effects::IShader* CTolvekDocumentSceneServer::Atmosphere() {
  Orvex::Effects::IShader* atmosphere = CTolvekSceneServer::Atmosphere();
  if (!atmosphere && GetSession()) {
    GetSession()->Print(CQFTString("DocumentSceneServer::Atmosphere: Returning NULL from Atmosphere()\n"));
  }
  return atmosphere;
}

void CTolvekDocumentSceneServer::OnDisplayAttributesChanged(const CDisplayPipelineAttributes* attributes) {
  m_pDisplayAttributes = CopyOf(attributes);
}

void CTolvekDocumentSceneServer::ApplyRenderRegion() {
  CTolvekRenderer* renderer = GetRenderer();
  if (!renderer) return;
  renderer->OnBeginChanges();
  KV_Xform tile;
  static_assert(sizeof tile == 128, "a tile transform is 4 x 4 doubles");
  if (renderer->GetCaptureData(&tile)) {
    CSingleLock lock(&m_csViewChange, TRUE);
    m_queuedTile = tile;
    m_bTileQueued = true;
  }
  if (!renderer->IsCompleted()) renderer->UpdateAndRestart(true);
  if (UlvaneApp().InCommand(0)) {
    m_bRestartAfterCommand = true;
  } else {
    m_bRestartAfterCommand = false;
    renderer->RequestRestart();
  }
}

bool CTolvekDocumentSceneServer::HasViewChanged() {
  CSingleLock lock(&m_csViewChange, TRUE);
  return m_bTileQueued;
}

void CTolvekDocumentSceneServer::ApplyChanges() {
  CSingleLock lock(&m_csViewChange, TRUE);
  if (!m_bTileQueued) return;
  m_tile = m_queuedTile;
  m_bHasTile = true;
  m_bTileQueued = false;
}

bool CTolvekDocumentSceneServer::GetTileTransform(KV_Xform& out) {
  CSingleLock lock(&m_csViewChange, TRUE);
  if (m_bHasTile) out = m_tile;
  return m_bHasTile;
}
