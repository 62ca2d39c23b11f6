#pragma once
// The document's background as one texture for camera rays, reflections and
// global illumination alike: the render settings' solid colour, wallpaper
// (the view's picture through the content manager) or two-colour gradient,
// or, with an environment in use, the basic environment's background
// texture or colour (any other environment type through its simulation).
// Every background that fails falls back to the solid colour; red shows a
// background that was never made.

#include "Textures/TolvekEnvironmentWrapper.h"
#include "Textures/TolvekSharedBitmap.h"

class CUlMpxColor;

class CTolvekBasicEnvironment : public CTolvekEnvironmentWrapper {
 public:
  // What the background is.
  enum Kind { kColour = 0, kWallpaper = 1, kGradient = 2, kEnvironmentTexture = 3, kFallback = 4, kKinds };
  // The override slot of the environment's background texture.
  static constexpr int kBackgroundSlot = kBaseSlots;

  explicit CTolvekBasicEnvironment(ITolvekSceneServer* sceneServer);
  ~CTolvekBasicEnvironment() override;

  IShader* GetBackgroundTexture() override;
  IShader* GetReflectionTexture() override { return GetBackgroundTexture(); }
  IShader* GetGITexture() override { return GetBackgroundTexture(); }
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // "background" and the base's names.
  int GetOverrideSlotIndex(const std::wstring& name) override;

  int BackgroundKind() const { return m_iBackgroundKind; }

 private:
  bool CreateEnvironment(const CTolvekEnvironmentSettings& settings, IParameter* input);
  bool CreateHDREnvironment(const CTolvekEnvironmentSettings& settings, IParameter* input);
  bool SetBackgroundColor(const CUlMpxColor& colour, IParameter* input);
  bool SetBackgroundGradient(const CTolvekEnvironmentSettings& settings, IParameter* input);
  bool SetBackgroundWallpaper(const CTolvekEnvironmentSettings& settings, IParameter* input);

  int m_iBackgroundKind = kFallback;
  CTolvekSharedBitmap m_wallpaperImage;
  IShader* m_pGradientTop = nullptr;
  IShader* m_pGradientBottom = nullptr;
  IShader* m_pGradientMiddle = nullptr;
  IShader* m_pEnvironmentCoordGen = nullptr;
  IShader* m_pBackgrounds[kKinds] = {};
};

// The basic environment's number of a background projection name:
// planar 0, spherical 1, emap 2, box 3, automatic 4, lightprobe 5,
// cubemap 6, vertical-cross-cubemap 7, horizontal-cross-cubemap 8,
// hemispherical 9; any other name 0.
int TolvekBackgroundProjection(const std::wstring& name);
