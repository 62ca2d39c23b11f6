#pragma once
// The older renderer's gradient environment: two or three colour stops,
// each at an angle above or below the horizon, shown by one
// "TextureEnvironmentGradientColor" for camera, reflection and GI rays.

#include "Textures/TolvekEnvironmentWrapper.h"

class CTolvekPalvioGradientEnvironment : public CTolvekEnvironmentWrapper {
 public:
  static constexpr int kMaxStops = 3;
  struct Stop {
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float angle = 0.0f;
  };

  // stopCount is 2 or 3.
  CTolvekPalvioGradientEnvironment(ITolvekSceneServer* sceneServer, int stopCount);
  ~CTolvekPalvioGradientEnvironment() override;

  // Reads "color-1".."color-n" and "angle-1".."angle-n", sorted by angle.
  bool Update(const CTolvekEnvironmentSettings& settings) override;
  IShader* GetBackgroundTexture() override { return m_pGradient; }
  IShader* GetReflectionTexture() override { return GetBackgroundTexture(); }
  IShader* GetGITexture() override { return GetBackgroundTexture(); }
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // One input of the gradient shader.
  virtual bool VisitGradientParameter(const std::string& name, IParameter* parameter);

  int StopCount() const { return m_iStopCount; }
  const Stop& GetStop(int i) const { return m_stops[i]; }

 private:
  bool SetGradient(IParameter* input);

  IShader* m_pGradient = nullptr;
  int m_iStopCount;
  Stop m_stops[kMaxStops];
};
