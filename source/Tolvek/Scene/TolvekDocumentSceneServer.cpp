#include "Scene/TolvekDocumentSceneServer.h"

#include <ulvane/UlvaneDisplayAttrs.h>

#include "Shell/TolvekPalvio.h"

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
  m_pDisplayAttributes.reset();
  CTolvekDocumentSceneServer::Shutdown();
}

bool CTolvekDocumentSceneServer::InitDocument() {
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
