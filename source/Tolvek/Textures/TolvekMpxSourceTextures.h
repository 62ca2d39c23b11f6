#pragma once
// The textures that read other textures: the mask texture
// ("TextureMpxMask", one channel of "source-texture" as grey), the
// perturbing texture ("TextureMpxPerturb", "source" looked up at coordinates
// moved by "perturb") and the cube-map texture ("TextureMpxCubeMap", six
// face textures). A missing or untranslatable child is replaced by a plain
// fallback shader: black, or red for the perturbed source.

#include <string>

#include "Textures/TolvekTexture.h"

class CTolvekMpxMask : public CTolvekTexture {
 public:
  CTolvekMpxMask(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxMask() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  virtual bool SetSource(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetMaskType(const CUlMpxContent& content, IParameter* parameter);

  // "luminance" 0, "red" 1, "green" 2, "blue" 3, "alpha" 4 without regard
  // to case; any other text 0.
  static int MaskType(const std::wstring& name);

 private:
  IShader* m_pBlackShader = nullptr;
};

class CTolvekMpxPerturb : public CTolvekTexture {
 public:
  CTolvekMpxPerturb(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxPerturb() override;

  // Also makes both fallbacks; false when either cannot be made.
  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  virtual bool SetSource(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetPerturb(const CUlMpxContent& content, IParameter* parameter);

 private:
  IShader* m_pBlackShader = nullptr;
  IShader* m_pRedShader = nullptr;
};

class CTolvekMpxCubeMap : public CTolvekTexture {
 public:
  CTolvekMpxCubeMap(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxCubeMap() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // Element i of the input is the face texture of child slot i (in the
  // order "x-positive", "x-negative", "y-positive", "y-negative",
  // "z-positive", "z-negative"), or the one black shader. After a failed
  // element no later element is set, but every face's translator is still
  // kept in step; true when all six were set.
  virtual bool SetFaces(const CUlMpxContent& content, IParameter* parameter);

 private:
  IShader* m_pBlackShader = nullptr;
};
