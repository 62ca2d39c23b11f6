/*
 * Builds the scene server that translators read in tests, and a scope that gives it a document
 * other than the active one. The snapshots start at their defaults, so a test sets only what it
 * depends on. The scope must not outlive its server, because its destructor calls back into it.
 */
#include "TestSceneServer.h"

#include <ulvane/UlvaneApp.h>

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

CTolvekOtherDocumentActive::CTolvekOtherDocumentActive(CTolvekTestSceneServer& server, UlvaneUnitSystem own,
                                                       UlvaneUnitSystem active)
    : m_server(server), m_pOwn(UlvaneApp().NewDocument()), m_pActive(UlvaneApp().NewDocument()) {
  m_pOwn->Properties().m_model_units = own;
  m_pActive->Properties().m_model_units = active;
  UlvaneApp().SetActiveDoc(m_pActive);
  m_server.SetDocument(m_pOwn);
}

CTolvekOtherDocumentActive::~CTolvekOtherDocumentActive() {
  // The server lets go of its document before that document is closed, so it never answers a
  // pointer to a closed one.
  m_server.SetDocument(nullptr);
  UlvaneApp().CloseDocument(m_pActive);
  UlvaneApp().CloseDocument(m_pOwn);
}
