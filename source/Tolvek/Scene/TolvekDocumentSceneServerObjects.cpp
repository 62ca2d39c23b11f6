// The document scene server's objects, meshes and instances.
#include "Scene/TolvekDocumentSceneServer.h"

bool CTolvekDocumentSceneServer::AddAllObjects() { return true; }

void CTolvekDocumentSceneServer::ForgetAllObjects() { m_mapObjectAttributes.RemoveAll(); }
