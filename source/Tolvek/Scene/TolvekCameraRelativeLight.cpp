/*
 * Turns the camera-space direction into a world direction, then steps back from the world origin
 * against it to place the light.
 */
#include "Scene/TolvekCameraRelativeLight.h"

#include <ulvane/KvViewport.h>

#include <Orvex/Matrix.h>

#include "Base/ITolvekSceneServer.h"

void TolvekPlaceLightFromCamera(ITolvekSceneServer& sceneServer, const Orvex::Vector3f& cameraDirection,
                                KV_Light& light) {
  Orvex::Matrix34f cameraToWorld(Orvex::Matrix44f(sceneServer.GetWorldToCamera()));
  cameraToWorld.Invert();
  const Orvex::Vector3f world = cameraToWorld.TransformVector(cameraDirection);
  const KV_3dVector direction(world.x, world.y, world.z);
  light.m_direction = direction;

  KV_BoundingBox box = sceneServer.GetSceneBoundingBox();
  const KV_3dPoint camera = sceneServer.GetView()->m_vp.CameraLocation();
  // The camera counts as a box with sides of 0.5, so the grown scene box reaches slightly past it.
  const KV_BoundingBox cameraBox(camera, camera + KV_3dVector(0.5, 0.5, 0.5));
  if (!box.Includes(cameraBox)) box.Union(cameraBox);
  const double radius = box.MaximumDistanceTo(KV_3dPoint(0, 0, 0));
  // With radius 10 and direction (0, 0, -1) the light stands at (0, 0, 20).
  light.m_location = KV_3dPoint(0, 0, 0) + direction * (-2.0 * radius);
}
