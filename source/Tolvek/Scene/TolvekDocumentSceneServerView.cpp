// The document scene server's view, environment, ground plane and scene
// bounds.
#include "Scene/TolvekDocumentSceneServer.h"

void CTolvekDocumentSceneServer::OnViewChanged(const KV_3dmView& before, const KV_3dmView& now) {
  (void)before, (void)now;
}

void CTolvekDocumentSceneServer::OnPelkViewDataChanged(const CTolvekPelkViewData& data) { (void)data; }

void CTolvekDocumentSceneServer::RefreshCaptureEnvironment() {}

bool CTolvekDocumentSceneServer::QueueEnvironmentUpdate() { return true; }

void CTolvekDocumentSceneServer::OnEnvironmentChanged(CUlvaneDoc& doc, const KV_UUID& environment,
                                                      const CTolvekPelkDocumentData* documentData) {
  (void)doc, (void)environment, (void)documentData;
}

bool CTolvekDocumentSceneServer::UpdateEnvironment(CTolvekEnvironmentSettings* settings) {
  (void)settings;
  return true;
}

void CTolvekDocumentSceneServer::UpdateAtmosphere() {}

Orvex::Entities::DefaultPrimitive* CTolvekDocumentSceneServer::GetEnvironmentPrimitive() { return nullptr; }

Orvex::Effects::IShader* CTolvekDocumentSceneServer::GetEnvironmentTexture() { return nullptr; }

Orvex::Effects::IShader* CTolvekDocumentSceneServer::EnvironmentAtmosphere() { return nullptr; }

void CTolvekDocumentSceneServer::ReleaseEnvironment() {}

void CTolvekDocumentSceneServer::UpdateBoundsAndSun(const KV_BoundingBox& box) {
  // Only the box changes under the bounds lock; what follows from it must
  // run after the lock is left.
  CSingleLock lock(&m_csSceneBounds, TRUE);
  m_bbScene.Union(box);
}
