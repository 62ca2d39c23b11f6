/*
 * Create has to run before Refresh, because it takes the default light's data and stores the unit
 * direction from which both of them place the light. Create then initialises the base wrapper,
 * while Refresh only updates it.
 */
#include "Scene/TolvekDefaultLightWrapper.h"

#include "Base/ITolvekSceneServer.h"
#include "Scene/TolvekCameraRelativeLight.h"

CTolvekDefaultLightWrapper::CTolvekDefaultLightWrapper(ITolvekSceneServer* sceneServer)
    : CTolvekLightWrapper(sceneServer) {}

bool CTolvekDefaultLightWrapper::Create() {
  if (SceneServer() == nullptr) return false;
  m_data.SetFromDefaultLight();
  KV_3dVector direction = m_data.Light().m_direction;
  direction.Unitize();
  m_cameraDirection = Orvex::Vector3f(static_cast<float>(direction.x), static_cast<float>(direction.y),
                                      static_cast<float>(direction.z));
  TolvekPlaceLightFromCamera(*SceneServer(), m_cameraDirection, m_data.Light());
  return Init(m_data);
}

bool CTolvekDefaultLightWrapper::Refresh() {
  if (SceneServer() == nullptr) return false;
  // Uses the stored camera-space direction, not the light's own.
  TolvekPlaceLightFromCamera(*SceneServer(), m_cameraDirection, m_data.Light());
  return Update(m_data);
}
