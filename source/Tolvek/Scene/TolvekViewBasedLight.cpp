/*
 * Turns a light given in camera space into a world-space one by placing a copy of its data and
 * passing that copy to the base class.
 */
#include "Scene/TolvekViewBasedLight.h"

#include "Base/ITolvekSceneServer.h"
#include "Scene/TolvekCameraRelativeLight.h"

CTolvekViewBasedLight::CTolvekViewBasedLight(ITolvekSceneServer* sceneServer) : CTolvekLightWrapper(sceneServer) {}

bool CTolvekViewBasedLight::Update(const CTolvekPelkLightData& data) {
  if (SceneServer() == nullptr) return false;
  CTolvekPelkLightData placed(data);
  // Read from the caller's data, because the placement below works on the light in the copy.
  const KV_3dVector& direction = data.Light().m_direction;
  const Orvex::Vector3f cameraDirection(static_cast<float>(direction.x), static_cast<float>(direction.y),
                                        static_cast<float>(direction.z));
  TolvekPlaceLightFromCamera(*SceneServer(), cameraDirection, placed.Light());
  return CTolvekLightWrapper::Update(placed);
}
