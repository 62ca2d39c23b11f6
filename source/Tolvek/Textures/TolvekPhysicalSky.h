#pragma once
// The older renderer's physical sky: the analytic daylight model evaluated
// for the sun of the document or of a place, date and time, handed to one
// "TexturePhysicalSky" that camera, reflection and GI rays all see.

#include "Textures/TolvekEnvironmentWrapper.h"

namespace Orvex::Render {
class PhysicalSky;
}

class CTolvekPhysicalSky : public CTolvekEnvironmentWrapper {
 public:
  // The smallest "energy-scale" taken; below it the colour scale would
  // grow without bound.
  static constexpr float kMinEnergyScale = 1e-3f;

  explicit CTolvekPhysicalSky(ITolvekSceneServer* sceneServer);
  ~CTolvekPhysicalSky() override;

  IShader* GetBackgroundTexture() override { return m_pSky; }
  IShader* GetReflectionTexture() override { return GetBackgroundTexture(); }
  IShader* GetGITexture() override { return GetBackgroundTexture(); }
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // Evaluates the sky model for the settings, fills the sky shader and
  // sets it into the input.
  bool SetSkyParameter(const CTolvekEnvironmentSettings& settings, IParameter* parameter);

 private:
  Orvex::Render::PhysicalSky* m_pModel = nullptr;
  IShader* m_pSky = nullptr;
};

// The time zone of a standard meridian (degrees) with daylight saving's
// minutes added when it is on, in hours.
double TolvekSkyTimeZone(float standardMeridian, bool daylightOn, int daylightMinutes);
