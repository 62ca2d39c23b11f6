#pragma once
// Lights that keep a fixed direction relative to the camera: the direction
// is given in camera space and turned into the world by the inverse of the
// scene's world-to-camera transform. The light stands outside the scene
// (twice as far from the world origin as the farthest point of the scene
// box, grown to hold the camera), on the side it shines from.

#include <ulvane/KvLight.h>

#include <Orvex/Vector.h>

class ITolvekSceneServer;

// Sets the light's direction and location from the camera-space direction.
void TolvekPlaceLightFromCamera(ITolvekSceneServer& sceneServer, const Orvex::Vector3f& cameraDirection,
                                KV_Light& light);
