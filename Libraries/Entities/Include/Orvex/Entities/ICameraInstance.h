#pragma once
// A camera placed in the world: its camera and the camera-to-world transform.

#include <Orvex/Matrix.h>

#include <Orvex/Entities/EntityBase.h>

namespace Orvex {
namespace Entities {

class ICamera;

class ICameraInstance : public EntityBase {
 public:
  virtual void Shutdown() = 0;
  virtual bool Init() = 0;
  virtual void SetCamera(ICamera* camera) = 0;
  virtual ICamera* GetCamera() const = 0;
  virtual const Matrix34f& GetCameraToWorldMatrix() const = 0;
  virtual bool Update() = 0;
  virtual void SetCameraToWorldMatrix(const Matrix34f& cameraToWorld) = 0;
};

}  // namespace Entities
}  // namespace Orvex
