#pragma once
// A host light whose direction is given in camera space (the display mode's
// own lights): every update turns it into the world by the current camera
// and places it outside the scene. The caller's data is left as it is, so
// the same data gives the same light for the same camera.

#include "Scene/TolvekLightWrapper.h"

class CTolvekViewBasedLight : public CTolvekLightWrapper {
 public:
  explicit CTolvekViewBasedLight(ITolvekSceneServer* sceneServer);

  bool Update(const CTolvekPelkLightData& data) override;
};
