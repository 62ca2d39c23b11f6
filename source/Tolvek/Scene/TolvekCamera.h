#pragma once
// The plug-in's camera entity. It computes nothing: the lens shader that the
// viewport renderer picks does the projection, and the renderer feeds the
// view's transform into the camera instances. The camera keeps the lens, the
// clipping the engine asks for, the render dimensions and the instances that
// refer to it.

#include <vector>

#include <Orvex/Entities/ICamera.h>

namespace Orvex {
namespace Effects {
class IMgrEffects;
}
}  // namespace Orvex

class CTolvekCamera : public Orvex::Entities::ICamera {
 public:
  CTolvekCamera() = default;
  ~CTolvekCamera() override;

  // False for null, keeping the manager held before.
  bool SetMgrEffects(Orvex::Effects::IMgrEffects* manager);
  Orvex::Effects::IMgrEffects* GetMgrEffects() const { return m_pMgrEffects; }
  // The lens is not owned: the one held before is not released.
  void SetLensShader(Orvex::Effects::IShader* lens) { m_pLensShader = lens; }
  void SetClipping(ClipMode mode, float nearClip, float farClip);

  void SetRenderDimensions(unsigned int width, unsigned int height) override;
  // Forgets the lens and the effects manager and zeroes the dimensions; the
  // instances stay registered.
  void Shutdown() override;
  // Ready to render: both dimensions non-zero and a lens set.
  bool Update() override;
  Orvex::Effects::IShader* GetLensShader() const override { return m_pLensShader; }
  void GetClipping(ClipMode& mode, float& nearClip, float& farClip) const override;
  // Appended in registration order; an instance may be registered twice.
  void AddCameraInstanceReference(Orvex::Entities::ICameraInstance* instance) override;
  // Removes every entry of the instance.
  void RemoveCameraInstanceReference(Orvex::Entities::ICameraInstance* instance) override;
  void ClearCameraInstanceReferences() override;
  int GetReferenceCount() override;
  bool HasReferences() override;
  Orvex::Entities::ICameraInstance* GetHeadCameraInstanceReference() const override;

  unsigned int GetWidth() const { return m_uWidth; }
  unsigned int GetHeight() const { return m_uHeight; }

 private:
  Orvex::Effects::IShader* m_pLensShader = nullptr;
  Orvex::Effects::IMgrEffects* m_pMgrEffects = nullptr;
  ClipMode m_eClipMode = ClipMode(0);
  float m_fNear = 0.1f;
  float m_fFar = 100000.0f;
  std::vector<Orvex::Entities::ICameraInstance*> m_listInstances;
  unsigned int m_uWidth = 320;
  unsigned int m_uHeight = 640;
};
