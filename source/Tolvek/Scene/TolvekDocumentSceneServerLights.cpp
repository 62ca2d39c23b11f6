// The document scene server's lights, sun, sky light and the light
// manager's slots.
#include "Scene/TolvekDocumentSceneServer.h"

bool CTolvekDocumentSceneServer::CreateLights() { return true; }

bool CTolvekDocumentSceneServer::RefreshLightManagerIndexes() { return true; }

void CTolvekDocumentSceneServer::UpdateDefaultLight() {}

void CTolvekDocumentSceneServer::ClearLights() {}
