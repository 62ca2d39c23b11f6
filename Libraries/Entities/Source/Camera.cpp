/*
 * Holds the settings of a camera and carries them to a lens shader made by the effects manager.
 * The setters here just record values; Update does the work: it replaces the shader when the lens
 * type has changed and then uploads the settings. Init must supply the manager, and a lens type
 * and a non-zero render size must be set, before Update can succeed. Shutdown destroys the shader
 * and returns the camera to the state before Init, apart from the remaining settings and the
 * instance references.
 */
#include <Orvex/Entities/Camera.h>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Effects/SetParameterIfChanged.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Entities {

namespace {

// Sets the input only when the lens class declares it; a refused set leaves
// its line in the result.
template <class T>
void SetIfDeclared(Effects::IShader* shader, Result& result, const char* name, T value) {
  // One upload list can serve the different lens classes this way: a name the class lacks is
  // skipped and adds nothing to the result, so it does not make Update fail.
  if (shader->GetParameter(name) != nullptr) Effects::SetParameterIfChanged(shader, &result, name, value);
}

}  // namespace

// The manager must still exist here unless Shutdown has run before, because the lens shader is
// given back to it.
Camera::~Camera() {
  Shutdown();
  _lReferences.clear();
}

// Answers null for kLensType_None and unknown values, which CreateLensShader turns into an error.
const char* Camera::GetLensClassName(LensType type) {
  switch (type) {
    case kLensType_Perspective: return "LensPerspective";
    case kLensType_Orthographic: return "LensOrthographic";
    case kLensType_Spherical: return "LensSpherical";
    case kLensType_PanoProjection: return "LensPanoProjection";
    case kLensType_EnvMapper: return "LensEnvMapper";
    default: return nullptr;
  }
}

// A null manager is refused and leaves the stored one in place. Change managers only after
// Shutdown, since DestroyLensShader gives the shader to whichever manager is stored.
bool Camera::Init(Effects::IMgrEffects* mgrEffects) {
  if (mgrEffects == nullptr) return false;
  _pMgrEffects = mgrEffects;
  return true;
}

void Camera::SetRenderDimensions(unsigned int width, unsigned int height) {
  _uRenderWidth = width;
  _uRenderHeight = height;
}

// These values are kept for GetClipping; UploadSettings does not send them to the lens shader.
void Camera::SetClipping(ClipMode mode, float nearClip, float farClip) {
  _eClipMode = mode;
  _fNearClip = nearClip;
  _fFarClip = farClip;
}

void Camera::GetClipping(ClipMode& mode, float& nearClip, float& farClip) const {
  mode = _eClipMode;
  nearClip = _fNearClip;
  farClip = _fFarClip;
}

void Camera::DestroyLensShader() {
  if (_pLensShader != nullptr && _pMgrEffects != nullptr) _pMgrEffects->DestroyShader(_pLensShader);
  _pLensShader = nullptr;
}

void Camera::Shutdown() {
  // Must come before the manager pointer is cleared, or the shader would be dropped without being
  // destroyed.
  DestroyLensShader();
  _pMgrEffects = nullptr;
  _eLensType = kLensType_None;
  _eLensTypeOfShader = kLensType_None;
  _uRenderWidth = 0;
  _uRenderHeight = 0;
}

bool Camera::CreateLensShader() {
  const char* className = GetLensClassName(_eLensType);
  if (className == nullptr) {
    GetMgrConsole()->Error("Orvex::Entities::Camera::Update() unknown lens shader type\n");
    return false;
  }
  _pLensShader = _pMgrEffects->CreateShader(className);
  if (_pLensShader == nullptr) {
    GetMgrConsole()->Error("Orvex::Entities::Camera::Update() failed to create Lens Shader '%s'\n", className);
    return false;
  }
  // Recorded only after success. After a failure the shader pointer stays null, so the next Update
  // tries the creation again.
  _eLensTypeOfShader = _eLensType;
  return true;
}

void Camera::UploadSettings(Result& result) {
  Effects::IShader* shader = _pLensShader;
  const float width = static_cast<float>(_uRenderWidth);
  const float height = static_cast<float>(_uRenderHeight);
  SetIfDeclared(shader, result, "m_fPixelAspect", _fPixelAspect);
  SetIfDeclared(shader, result, "m_bDoDepthOfField", _bDoDepthOfField);
  SetIfDeclared(shader, result, "m_fFocusDistance", _fFocusDistance);
  SetIfDeclared(shader, result, "m_fFocusRadius", _fFocusRadius);
  SetIfDeclared(shader, result, "m_fFieldOfView", _fFieldOfView);
  SetIfDeclared(shader, result, "m_fProjWidth", width);
  SetIfDeclared(shader, result, "m_fProjHeight", height);
  SetIfDeclared(shader, result, "m_fOrthoScaleX", _fOrthoScale);
  // Scales the height by the image's shape: a scale of 10 at 1920 x 1080 gives 10 * 1080 / 1920 =
  // 5.625. Update's check for a zero size keeps the divisor from being 0.
  SetIfDeclared(shader, result, "m_fOrthoScaleY", _fOrthoScale * height / width);
  SetIfDeclared(shader, result, "m_fOrthoCamZ", _fOrthoCamZ);
  SetIfDeclared(shader, result, "m_bLockAspect", _bLockAspect);
  SetIfDeclared(shader, result, "m_bCropCircle", _bCropCircle);
  SetIfDeclared(shader, result, "m_fAspect", _fAspect);
  SetIfDeclared(shader, result, "m_bVerticalCrop", _bVerticalCrop);
  SetIfDeclared(shader, result, "m_fImageAspect", _fImageAspect);
  SetIfDeclared(shader, result, "m_eEnvMapperType", static_cast<int>(_eEnvMapperType));
}

bool Camera::Update() {
  if (_uRenderWidth == 0 || _uRenderHeight == 0) return false;
  if (_pMgrEffects == nullptr) return false;
  // The old shader goes before the new one is made, so a failed creation leaves the camera without
  // a lens shader.
  if (_eLensType != _eLensTypeOfShader) DestroyLensShader();
  if (_pLensShader == nullptr && !CreateLensShader()) return false;

  Result result;
  UploadSettings(result);
  // An empty result means that no set was refused. On a failure the shader stays, with the
  // accepted values in it, and the next Update goes through the whole list again.
  if (result.Empty()) return true;
  GetMgrConsole()->Error("Orvex::Entities::Camera::Update() failed to set Lens Shader parameter(s):\n");
  Effects::PrintResult(result, GetMgrConsole());
  return false;
}

void Camera::AddCameraInstanceReference(ICameraInstance* instance) { _lReferences.push_back(instance); }

// Takes out every entry equal to the instance: one added twice counts as 2 references, and a
// single removal brings that to 0.
void Camera::RemoveCameraInstanceReference(ICameraInstance* instance) { _lReferences.remove(instance); }

void Camera::ClearCameraInstanceReferences() { _lReferences.clear(); }

int Camera::GetReferenceCount() { return static_cast<int>(_lReferences.size()); }

bool Camera::HasReferences() { return !_lReferences.empty(); }

ICameraInstance* Camera::GetHeadCameraInstanceReference() const {
  return _lReferences.empty() ? nullptr : _lReferences.front();
}

}  // namespace Entities
}  // namespace Orvex
