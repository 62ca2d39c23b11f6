#pragma once
// The texture forms of three blend materials: the angular blend
// ("TextureAngularBlend", "Cs1" and "Cs2" by view angle), the world angular
// blend ("TextureWorldAngularBlend", "CsX", "CsY" and "CsZ" by world
// direction) and the fresnel blend ("TextureFresnelAdvanced"). Their
// shaders are used directly and carry no coordinate generator. Each input
// is a colour, optionally with the child texture of its slot; an input that
// cannot be made is black.

#include <string>

#include "Textures/TolvekTexture.h"

class CTolvekCustomCurveTexture;

class CTolvekMaterialBasedTexture : public CTolvekTexture {
 public:
  CTolvekMaterialBasedTexture(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMaterialBasedTexture() override;

  // Decides the bump-slot flag as every texture does, then fills the root
  // shader's inputs; no adjustment wrapper and no inverted copy.
  bool Update(const CUlMpxContent& content) override;

 protected:
  const CUlMpxContent* Current() const { return m_pCurrent; }
  // The input of colour slot `slot` on child entry `entry` into `shader`:
  // the colour (with the linear-workflow gamma only in a bump slot), mixed
  // with the slot's texture when it is switched on; the shared black
  // fallback when that fails. Null when not even black can be made.
  IShader* Input(const CUlMpxContent& content, const wchar_t* slot, int entry, IShader*& shader);
  // Element i of the array input is Input(slots[i], entry i, shaders[i]).
  // After a failed set no later element is set; false then, and when
  // black cannot be made.
  bool SetInputArray(const CUlMpxContent& content, const wchar_t* const* slots, IShader** shaders, int count,
                     IParameter* parameter);
  // The black shader of the failing inputs, made on first use.
  IShader* Black();
  // Gives the root shader and the given shaders back.
  void ReleaseShaders(IShader** shaders, int count);

 private:
  const CUlMpxContent* m_pCurrent = nullptr;
  IShader* m_pFallbackShader = nullptr;
};

class CTolvekAngularBlendTexture : public CTolvekMaterialBasedTexture {
 public:
  CTolvekAngularBlendTexture(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekAngularBlendTexture() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

 private:
  IShader* m_pInputShaders[2] = {nullptr, nullptr};
  CTolvekCustomCurveTexture* m_pCustomCurve = nullptr;
};

class CTolvekWorldAngularBlendTexture : public CTolvekMaterialBasedTexture {
 public:
  CTolvekWorldAngularBlendTexture(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekWorldAngularBlendTexture() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;

 private:
  IShader* m_pInputShaders[3] = {nullptr, nullptr, nullptr};
};

class CTolvekFresnelBlendTexture : public CTolvekMaterialBasedTexture {
 public:
  CTolvekFresnelBlendTexture(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekFresnelBlendTexture() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // The front colour is "inColor2", the side colour "inColor1".
  virtual bool SetFrontColorParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetSideColorParameter(const CUlMpxContent& content, IParameter* parameter);
  // The "inIOR" child texture whether or not its slot is switched on;
  // black without one.
  virtual bool SetFresnelIORParameter(const CUlMpxContent& content, IParameter* parameter);

 private:
  IShader* m_pColorShaders[2] = {nullptr, nullptr};  // front, side
};
