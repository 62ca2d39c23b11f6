#pragma once
// The older renderer's global fog: a flat background colour for camera,
// reflection and GI rays, and a depth fog ("TolvekAtmosphereFog") that the
// environment owns and the scene hands out as its atmosphere. The fog also
// covers the background when the content's "fog-background-on" says so.

#include "Textures/TolvekEnvironmentWrapper.h"

class CTolvekGlobalFogEnvironment : public CTolvekEnvironmentWrapper {
 public:
  explicit CTolvekGlobalFogEnvironment(ITolvekSceneServer* sceneServer);
  ~CTolvekGlobalFogEnvironment() override;

  // Makes the fog shader, fills its inputs, then the base's update.
  bool Update(const CTolvekEnvironmentSettings& settings) override;
  IShader* GetBackgroundTexture() override { return m_pBackground; }
  IShader* GetReflectionTexture() override { return GetBackgroundTexture(); }
  IShader* GetGITexture() override { return GetBackgroundTexture(); }
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // With the fog as the scene's atmosphere: whether it covers the background.
  bool SetDoAtmosphere(IParameter* parameter) override;
  // One input of the fog shader.
  virtual bool VisitAtmosphereParameter(const std::string& name, IParameter* parameter);

 private:
  bool SetBackground(IParameter* input);

  IShader* m_pBackground = nullptr;
  bool m_bFogOnBackground = false;
};
