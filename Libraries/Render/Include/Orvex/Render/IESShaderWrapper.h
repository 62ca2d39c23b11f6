#pragma once
// Turns a goniophotometric table into the inputs of a photometric emission
// shader: three float textures (vertical angles, horizontal angles,
// intensities) and the integer description of the table. In the single mode
// the textures go straight into an "EmissionGoniophotometric" shader; in the
// array mode (one light of a light-shader array) an element of
// "EmissionGoniophotometricArray" reads them through three "TextureImageLod"
// shaders sharing one "CoordGenUVW".

#include <Orvex/Render/AssetDataIES.h>

namespace Orvex {

class IQVTexImage2D;

namespace Effects {
class IMgrEffects;
class IMgrLightShaders;
class IShader;
}  // namespace Effects

namespace Render {

class IIESShaderWrapper {
 public:
  virtual ~IIESShaderWrapper() = default;
  virtual void DeleteThis() = 0;
  // Without a light-shader manager the single mode, else the array mode.
  // False (with nothing kept) when a shader cannot be made or bound.
  virtual bool Init(Effects::IMgrEffects* effects, Effects::IMgrLightShaders* lightShaders) = 0;
  // Uploads the table; null switches the light off. False before Init.
  virtual bool SetData(const IAssetDataIES* data) = 0;
  // Destroys the shaders and textures and forgets the managers.
  virtual void Shutdown() = 0;
  // The emission shader to attach to the light.
  virtual Effects::IShader* GetShader() = 0;
};

class IESShaderWrapper : public IIESShaderWrapper {
 public:
  IESShaderWrapper() = default;
  ~IESShaderWrapper() override;
  IESShaderWrapper(const IESShaderWrapper&) = delete;
  IESShaderWrapper& operator=(const IESShaderWrapper&) = delete;

  void DeleteThis() override { delete this; }
  bool Init(Effects::IMgrEffects* effects, Effects::IMgrLightShaders* lightShaders) override;
  bool SetData(const IAssetDataIES* data) override;
  void Shutdown() override;
  Effects::IShader* GetShader() override { return _pShader; }

 private:
  // One of the three tables: its texture shader (array mode) and texture.
  struct Table {
    Effects::IShader* pShader = nullptr;
    IQVTexImage2D* pTexture = nullptr;
  };
  enum { kAnglesVert, kAnglesHorz, kIntensities, kNumTables };

  bool _InitArray();
  bool _CreateTextures();
  void _ReleaseTextures();
  bool _Upload(const IAssetDataIES& data);
  // Binds the textures and sets the enabled input.
  bool _Bind(bool enabled);

  Effects::IMgrLightShaders* _pMgrLightShaders = nullptr;
  Effects::IMgrEffects* _pMgrEffects = nullptr;
  Effects::IShader* _pShader = nullptr;
  Table _aTables[kNumTables];
  // The coordinate generator the texture shaders share (array mode).
  Effects::IShader* _pCoordGen = nullptr;
};

// Null when memory runs out.
IIESShaderWrapper* CreateNewIESShaderWrapper();

}  // namespace Render
}  // namespace Orvex
