#pragma once
// The host application's default light as the scene's fallback light: it
// keeps the direction it has relative to the camera, so it turns with the
// view, and stands outside the scene on the side it shines from.

#include <Orvex/Vector.h>

#include "Scene/TolvekLightWrapper.h"
#include "Scene/TolvekPelkLightData.h"

class CTolvekDefaultLightWrapper : public CTolvekLightWrapper {
 public:
  explicit CTolvekDefaultLightWrapper(ITolvekSceneServer* sceneServer);

  // Takes the application's default light (its direction is the one in
  // camera space), places it and builds the whole light.
  virtual bool Create();
  // Places the light again from the current camera and scene bounds and
  // updates it.
  virtual bool Refresh();

  const CTolvekPelkDefaultLightData& Data() const { return m_data; }
  const Orvex::Vector3f& CameraDirection() const { return m_cameraDirection; }

 private:
  CTolvekPelkDefaultLightData m_data;
  Orvex::Vector3f m_cameraDirection;
};
