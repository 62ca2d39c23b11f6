/*
 * Picks the wrapper class for an environment type by comparing ids in turn and constructs it with
 * the scene server. The short form asks for the current renderer and leaves the choice to the long
 * one.
 */
#include "Textures/TolvekEnvironmentFactory.h"

#include <new>

#include <vispund/Vispund.h>

#include "Base/TolvekMaterialTypes.h"
#include "Textures/TolvekBasicEnvironment.h"
#include "Textures/TolvekGlobalFogEnvironment.h"
#include "Textures/TolvekPalvioGIEnvironment.h"
#include "Textures/TolvekPalvioGradientEnvironment.h"
#include "Textures/TolvekPhysicalSky.h"

CTolvekEnvironmentWrapper* CreateEnvironmentWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer) {
  return CreateEnvironmentWrapper(type, sceneServer, TolvekOlderRendererCurrent());
}

CTolvekEnvironmentWrapper* CreateEnvironmentWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer,
                                                    bool olderRendererCurrent) {
  // Tested ahead of the renderer flag, so this type gets its own wrapper whichever engine is
  // current.
  if (type == KV_UuidFromString(VISPUND_GI_ENVIRONMENT_TYPE_ID))
    return new (std::nothrow) CTolvekVispundGIEnvironment(sceneServer);
  if (olderRendererCurrent) {
    if (type == TolvekPalvioContentType(L"palvio-gi-environment"))
      return new (std::nothrow) CTolvekPalvioGIEnvironment(sceneServer);
    if (type == TolvekPalvioContentType(L"palvio-physical-sky")) return new (std::nothrow) CTolvekPhysicalSky(sceneServer);
    // Both gradient types share one class; the last argument, 2 or 3, tells them apart.
    if (type == TolvekPalvioContentType(L"palvio-gradient-2"))
      return new (std::nothrow) CTolvekPalvioGradientEnvironment(sceneServer, 2);
    if (type == TolvekPalvioContentType(L"palvio-gradient-3"))
      return new (std::nothrow) CTolvekPalvioGradientEnvironment(sceneServer, 3);
    if (type == TolvekPalvioContentType(L"palvio-global-fog"))
      return new (std::nothrow) CTolvekGlobalFogEnvironment(sceneServer);
  }
  // Also reached by the older renderer's types while another engine is current, so an unmatched
  // type never yields null by itself.
  return new (std::nothrow) CTolvekBasicEnvironment(sceneServer);
}
