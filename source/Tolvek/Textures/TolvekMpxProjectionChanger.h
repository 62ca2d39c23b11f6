#pragma once
// Textures seen through a change of environment projection
// ("TextureMpxProjectionChanger"): the source texture is re-projected from
// the content's input projection to its output projection and turned by its
// azimuth and altitude. The projection changer's source is its
// "input-texture" child (black without a usable one); the HDR and EXR
// textures' source is their own image (an HDR child translator) scaled by
// the content's "multiplier".

#include <string>

#include "Textures/TolvekTexture.h"

class CTolvekMpxProjectionChanger : public CTolvekTexture {
 public:
  CTolvekMpxProjectionChanger(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxProjectionChanger() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

  virtual bool SetSource(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetInputProjectionType(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetOutputProjectionType(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetAzimuthAltitudeNotZero(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetAzimuth(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetAltitude(const CUlMpxContent& content, IParameter* parameter);

 protected:
  CTolvekMpxProjectionChanger(ITolvekSceneServer* sceneServer, void* parent, const KV_UUID& type);

 private:
  IShader* m_pBlackShader = nullptr;
};

class CTolvekMpxHDRBitmap : public CTolvekMpxProjectionChanger {
 public:
  CTolvekMpxHDRBitmap(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxHDRBitmap() override;

  // The HDR child's image times a constant colour of the multiplier. The
  // child, the product and the factor are made once and refreshed after.
  bool SetSource(const CUlMpxContent& content, IParameter* parameter) override;

 protected:
  CTolvekMpxHDRBitmap(ITolvekSceneServer* sceneServer, void* parent, const KV_UUID& type);

 private:
  IShader* m_pMultiplyShader = nullptr;
  IShader* m_pFactorShader = nullptr;
};

class CTolvekMpxOpenEXRBitmap : public CTolvekMpxHDRBitmap {
 public:
  CTolvekMpxOpenEXRBitmap(ITolvekSceneServer* sceneServer, void* parent);
};

// The projection-changer shader's number of a projection name (without
// regard to case): planar 1, light-probe 2, equirect 3, cube-map 4,
// vertical-cross-cube-map 5, horizontal-cross-cube-map 6, emap 7,
// hemispherical 9, same-as-input 8; any other name 0.
int ProjectionTypeFromName(const std::wstring& name);
