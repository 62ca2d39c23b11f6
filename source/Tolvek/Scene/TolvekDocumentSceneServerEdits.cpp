// The document scene server's object edits, materials and custom meshes.
#include "Scene/TolvekDocumentSceneServer.h"

void CTolvekDocumentSceneServer::OnMaterialsChanged(CUlvaneDoc& doc, CTolvekMaterialIndexMap& changed) {
  (void)doc, (void)changed;
}

void CTolvekDocumentSceneServer::UpdateCustomRenderMeshes() { m_bCustomMeshesDirty = false; }
