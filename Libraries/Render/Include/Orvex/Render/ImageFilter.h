#pragma once
// Radial pixel (reconstruction) filters that a ray-tracing frame buffer
// samples into its filter table: Lanczos of radius 2 or 3 and
// Mitchell-Netravali with adjustable blur and ringing.

#include <Orvex/IQVFrameBuffer.h>

namespace Orvex::Render {

class IImageFilter : public IQVFrameBufferFilter {
 public:
  virtual bool HasNegativeLobes() = 0;
  virtual bool HasVariableSize() = 0;
  // Both filters have a fixed radius and refuse a new one.
  virtual bool SetRadius(float radius) = 0;
};

class ImageFilterLanczos : public IImageFilter {
 public:
  // kRadius2 gives radius 2; every other value radius 3.
  enum Mode : int { kRadius2 = 0, kRadius3 = 1 };

  ImageFilterLanczos() = default;
  ImageFilterLanczos(const ImageFilterLanczos&) = default;
  ImageFilterLanczos& operator=(const ImageFilterLanczos&) = default;

  float GetRadius() override;
  float GetValueAtRadius(float r) override;
  bool HasNegativeLobes() override { return true; }
  bool HasVariableSize() override { return false; }
  bool SetRadius(float) override { return false; }

  bool SetMode(Mode mode);
  Mode GetMode() const { return m_mode; }

 private:
  Mode m_mode = kRadius2;
};

class ImageFilterMitNet : public IImageFilter {
 public:
  ImageFilterMitNet() = default;
  ImageFilterMitNet(const ImageFilterMitNet&) = default;
  ImageFilterMitNet& operator=(const ImageFilterMitNet&) = default;

  float GetRadius() override { return 2.0f; }
  float GetValueAtRadius(float r) override;
  bool HasNegativeLobes() override { return true; }
  bool HasVariableSize() override { return false; }
  bool SetRadius(float) override { return false; }

  // Values outside [0, 1] are refused and leave the setting unchanged.
  bool SetBlur(float blur);
  bool SetRinging(float ringing);
  float GetBlur() const { return m_blur; }
  float GetRinging() const { return m_ringing; }

 private:
  float m_blur = 0.333333f;
  float m_ringing = 0.333333f;
};

}  // namespace Orvex::Render
