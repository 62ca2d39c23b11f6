#include "Textures/TolvekEnvironmentFactory.h"

#include <new>

#include "Textures/TolvekBasicEnvironment.h"

// The camera tracker's and the older renderer's environment types get rows
// of their own as their wrappers are written; until then the basic
// environment translates them, as it does any type it does not know.
CTolvekEnvironmentWrapper* CreateEnvironmentWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer) {
  (void)type;
  return new (std::nothrow) CTolvekBasicEnvironment(sceneServer);
}
