#include "TestSceneServer.h"

CTolvekTestSceneServer::CTolvekTestSceneServer(CTolvekPalvio* session) : CTolvekSceneServer(session) {
  for (int row = 0; row < CTolvekPelkDocumentData::kRowCount; ++row) {
    const auto r = static_cast<CTolvekPelkDocumentData::Row>(row);
    CTolvekPelkDocumentData::GetDefault(CTolvekPelkDocumentData::Key(r), m_documentData.Value(r));
  }
  for (int index = 0; index < CTolvekPelkViewData::kValueCount; ++index)
    CTolvekPelkViewData::GetDefault(CTolvekPelkViewData::Key(index), *m_viewData.Find(CTolvekPelkViewData::Key(index)));
  m_renderSettings.Set(nullptr);
}

// The base's scene-wide shaders and the noise tables go back to the session
// with the server.
CTolvekTestSceneServer::~CTolvekTestSceneServer() {
  m_noiseTables.Release();
  Shutdown();
}
