#pragma once
// The standard camera instance: it stores its camera (not owned) and its
// camera-to-world transform, the identity until set.

#include <Orvex/Entities/ICameraInstance.h>

namespace Orvex {
namespace Entities {

class CameraInstance : public ICameraInstance {
 public:
  CameraInstance() = default;

  void Shutdown() override {}
  bool Init() override { return true; }
  void SetCamera(ICamera* camera) override { _pCamera = camera; }
  ICamera* GetCamera() const override { return _pCamera; }
  const Matrix34f& GetCameraToWorldMatrix() const override { return _mCameraToWorld; }
  bool Update() override { return true; }
  void SetCameraToWorldMatrix(const Matrix34f& cameraToWorld) override { _mCameraToWorld = cameraToWorld; }

 private:
  ICamera* _pCamera = nullptr;
  Matrix34f _mCameraToWorld;
};

}  // namespace Entities
}  // namespace Orvex
