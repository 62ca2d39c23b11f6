// The document scene server's display attributes, render settings and the
// older renderer's document settings.
#include "Scene/TolvekDocumentSceneServer.h"

void CTolvekDocumentSceneServer::OnDisplayAttributesChanged(const CDisplayPipelineAttributes* attributes) {
  m_pDisplayAttributes = CopyOfAttributes(attributes);
}

void CTolvekDocumentSceneServer::UpdateRenderSettings(const CTolvekRenderSettings& settings, bool& restart) {
  (void)settings;
  restart = false;
}

void CTolvekDocumentSceneServer::OnPelkDocumentDataChanged(const CTolvekPelkDocumentData& data) { (void)data; }
