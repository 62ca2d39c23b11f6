#pragma once
// A camera as the render engine reads it: before every update of its
// renderer shader it passes the render dimensions, asks the camera to update
// and takes its lens shader (the renderer's lens) and its clipping. A camera
// answers true from Update whenever it can render and keeps answering the
// same lens shader until its lens changes.
//
// The signatures here hold for every camera: render dimensions are unsigned,
// and a camera instance hands out its transform by constant reference.

#include <Orvex/Entities/EntityBase.h>

namespace Orvex {
namespace Effects {
class IShader;
}

namespace Entities {

class ICameraInstance;

class ICamera : public EntityBase {
 public:
  // Stored and handed back unchanged; the values belong to the lens and
  // renderer shaders.
  enum ClipMode : int {};

  virtual void SetRenderDimensions(unsigned int width, unsigned int height) = 0;
  virtual void Shutdown() = 0;
  virtual bool Update() = 0;
  virtual Effects::IShader* GetLensShader() const = 0;
  virtual void GetClipping(ClipMode& mode, float& nearClip, float& farClip) const = 0;
  virtual void AddCameraInstanceReference(ICameraInstance* instance) = 0;
  virtual void RemoveCameraInstanceReference(ICameraInstance* instance) = 0;
  virtual void ClearCameraInstanceReferences() = 0;
  virtual int GetReferenceCount() = 0;
  virtual bool HasReferences() = 0;
  virtual ICameraInstance* GetHeadCameraInstanceReference() const = 0;
};

}  // namespace Entities
}  // namespace Orvex
