// The document scene server's events, change runs and dynamic edits.
#include "Scene/TolvekDocumentSceneServer.h"

void CTolvekDocumentSceneServer::AddDynamicMesh(const KV_Mesh& mesh, const KV_Material& material) {
  (void)mesh, (void)material;
}

void CTolvekDocumentSceneServer::ApplyDynamicMeshes() {}

void CTolvekDocumentSceneServer::RemoveDynamicMeshes() {}

void CTolvekDocumentSceneServer::OnObjectsChanged(CTolvekHashMap<UUID, KV_Xform>& moved) { (void)moved; }

void CTolvekDocumentSceneServer::OnDynamicLightChanged(const KV_SimpleArray<const CUlvaneLight*>& lights) {
  (void)lights;
}

void CTolvekDocumentSceneServer::OnObjectsMoved(CTolvekHashMap<UUID, unsigned int>& grips) { (void)grips; }
