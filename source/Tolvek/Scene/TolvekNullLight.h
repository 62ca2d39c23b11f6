#pragma once
// The scene's empty light: a bare "LightInstanceStandard" with its class
// defaults, for a light manager that has no light to show.

#include "Scene/TolvekLightWrapper.h"

class CTolvekNullLight : public CTolvekLightWrapper {
 public:
  explicit CTolvekNullLight(ITolvekSceneServer* sceneServer);

  // Makes the instance shader (a previous one is given back first); false
  // when the class cannot be created.
  virtual bool Create();
  virtual bool Refresh() { return true; }
  // Gives the shader back (the scene's lights are cleared).
  void Release() { ReleaseInstanceShader(); }
};
