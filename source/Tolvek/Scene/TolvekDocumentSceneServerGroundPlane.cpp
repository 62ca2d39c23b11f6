// The document scene server's ground plane: made by the first record, and
// cleared from the world storage and destroyed after a failed update (the
// next record builds a new one) and at shutdown.
#include <Orvex/IMgrConsole.h>

#include "Base/TolvekPalvio.h"
#include "Scene/TolvekDocumentSceneServer.h"
#include "Scene/TolvekGroundPlane.h"

bool CTolvekDocumentSceneServer::UpdateGroundPlane(const CTolvekGroundPlaneRecord& record) {
  if (m_pGroundPlaneObject == nullptr) m_pGroundPlaneObject = new CTolvekGroundPlane(this);
  if (m_pGroundPlaneObject->Update(record, *this)) return true;
  if (Orvex::IMgrConsole* console = GetSession() ? GetSession()->GetConsole() : nullptr)
    console->Warning("%s", "Groundplane update failed\n");
  ReleaseGroundPlaneObject();
  return true;
}

void CTolvekDocumentSceneServer::ReleaseGroundPlaneObject() {
  if (m_pGroundPlaneObject == nullptr) return;
  m_pGroundPlaneObject->Clear(GetWorldStorage());
  delete m_pGroundPlaneObject;
  m_pGroundPlaneObject = nullptr;
}
