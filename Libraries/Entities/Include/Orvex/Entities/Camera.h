#pragma once
// The standard camera: it creates its lens shader from one of five lens
// classes of the effect libraries and uploads its settings to the inputs of
// that shader that the class declares. Setters only store; values reach the
// lens shader at the next Update.

#include <list>

#include <Orvex/Entities/ICamera.h>

namespace Orvex {
class Result;

namespace Effects {
class IMgrEffects;
}

namespace Entities {

class Camera : public ICamera {
 public:
  // The lens classes "LensPerspective", "LensOrthographic", "LensSpherical",
  // "LensPanoProjection" and "LensEnvMapper"; every other value selects none.
  enum LensType : int {
    kLensType_None = 0,
    kLensType_Perspective = 1,
    kLensType_Orthographic = 2,
    kLensType_Spherical = 3,
    kLensType_PanoProjection = 4,
    kLensType_EnvMapper = 5,
  };
  // Handed to the lens shader as an int; the values belong to "LensEnvMapper".
  enum EnvMapperType : int {};

  Camera() = default;
  ~Camera() override;

  void SetRenderDimensions(unsigned int width, unsigned int height) override;
  void Shutdown() override;
  // Creates or replaces the lens shader when the lens type changed and
  // uploads the settings; true when the lens shader exists and every upload
  // succeeded. False without a message while a render dimension is 0 or
  // before Init.
  bool Update() override;
  Effects::IShader* GetLensShader() const override { return _pLensShader; }
  void GetClipping(ClipMode& mode, float& nearClip, float& farClip) const override;
  void AddCameraInstanceReference(ICameraInstance* instance) override;
  void RemoveCameraInstanceReference(ICameraInstance* instance) override;
  void ClearCameraInstanceReferences() override;
  int GetReferenceCount() override;
  bool HasReferences() override;
  ICameraInstance* GetHeadCameraInstanceReference() const override;

  // False for null. The lens shader is created by the first Update.
  virtual bool Init(Effects::IMgrEffects* mgrEffects);
  virtual void SetStandardLens(LensType type) { _eLensType = type; }
  virtual void SetClipping(ClipMode mode, float nearClip, float farClip);
  virtual void SetPixelAspect(float aspect) { _fPixelAspect = aspect; }
  virtual void SetDoDepthOfField(bool on) { _bDoDepthOfField = on; }
  virtual void SetFocusDistance(float distance) { _fFocusDistance = distance; }
  virtual void SetFocusRadius(float radius) { _fFocusRadius = radius; }
  virtual void SetFieldOfView(float radians) { _fFieldOfView = radians; }
  virtual void SetOrthoScale(float scale) { _fOrthoScale = scale; }
  virtual void SetOrthoCamZ(float z) { _fOrthoCamZ = z; }
  virtual void SetLockAspect(bool on) { _bLockAspect = on; }
  virtual void SetCropCircle(bool on) { _bCropCircle = on; }
  virtual void SetAspect(float aspect) { _fAspect = aspect; }
  virtual void SetVerticalCrop(bool on) { _bVerticalCrop = on; }
  virtual void SetImageAspect(float aspect) { _fImageAspect = aspect; }
  virtual void SetEnvMapperType(EnvMapperType type) { _eEnvMapperType = type; }

  // The lens class of a lens type, or null when it selects none.
  static const char* GetLensClassName(LensType type);

 private:
  bool CreateLensShader();
  void DestroyLensShader();
  void UploadSettings(Result& result);

  std::list<ICameraInstance*> _lReferences;
  Effects::IMgrEffects* _pMgrEffects = nullptr;
  Effects::IShader* _pLensShader = nullptr;
  LensType _eLensType = kLensType_None;
  LensType _eLensTypeOfShader = kLensType_None;
  ClipMode _eClipMode = ClipMode(0);
  float _fNearClip = 0.1f;
  float _fFarClip = 100000.0f;
  float _fPixelAspect = 1.0f;
  bool _bDoDepthOfField = false;
  float _fFocusDistance = 1.0f;
  float _fFocusRadius = 0.0f;
  float _fFieldOfView = 1.5707964f;
  float _fOrthoScale = 1.0f;
  float _fOrthoCamZ = 1.0f;
  bool _bLockAspect = true;
  bool _bCropCircle = false;
  float _fAspect = 1.0f;
  bool _bVerticalCrop = true;
  float _fImageAspect = 1.0f;
  EnvMapperType _eEnvMapperType = EnvMapperType(0);
  unsigned int _uRenderWidth = 0;
  unsigned int _uRenderHeight = 0;
};

}  // namespace Entities
}  // namespace Orvex
