#pragma once
// A width x 1 texture of four floats per texel sampled from the host's
// curve-graph evaluator: channel c of texel i holds curve c at x = i / width,
// limited to 0 .. 1 (channels without a curve stay 0). Without curves it is
// an opaque identity ramp. It is rebuilt only when the curve text or the
// width changed and keeps one texture object from its first rebuild until
// Release. Also the operations with which angular blends (materials and
// textures) fill their angle and curve inputs from a content.

#include <cstdint>

#include "Utilities/QFTString.h"

class CUlMpxContent;
class ITolvekSceneServer;
namespace Orvex {
class IQVTexImage2D;
namespace Effects {
class IParameter;
}
}  // namespace Orvex

class CTolvekCustomCurveTexture {
 public:
  explicit CTolvekCustomCurveTexture(ITolvekSceneServer* sceneServer);
  ~CTolvekCustomCurveTexture();
  CTolvekCustomCurveTexture(const CTolvekCustomCurveTexture&) = delete;
  CTolvekCustomCurveTexture& operator=(const CTolvekCustomCurveTexture&) = delete;

  // Rebuilds and uploads the texels when the text or the width changed
  // since the last successful upload. A texture that cannot be made or
  // filled prints one line and answers false; a texture that exists then
  // holds the identity ramp, and the next update tries again.
  bool Update(const CQFTString& curveText, int width);
  // Gives the texture object back to the ray-tracing context.
  void Release();
  Orvex::IQVTexImage2D* GetTexture() const { return m_pTexture; }

  // The largest width Update accepts.
  static constexpr int kMaxWidth = 8192;

 private:
  bool Upload(float* texels, int width);

  ITolvekSceneServer* m_pSceneServer;
  Orvex::IQVTexImage2D* m_pTexture = nullptr;
  uint32_t m_uCurveCRC = 0;
  int m_iWidth = 0;
};

// The sampler input gets the curve texture of the content's "CurveXml" (the
// identity ramp without one), 512 texels wide; the texture is made in the
// caller's slot when it is empty. False when the texture cannot be made or
// filled; the input then keeps what it had, which is never a texture given
// back.
bool SetCustomCurveParameter(const CUlMpxContent& content, ITolvekSceneServer* sceneServer,
                             Orvex::Effects::IParameter* parameter, CTolvekCustomCurveTexture** curve);
// 1 when "CustomCurve" is set and "CurveXml" holds a value, else 0.
bool SetDoCustomCurveParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
// "A_Start" and "A_End" in radians; the start is the smaller, the end the
// larger of the two.
bool SetStartAngleParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
bool SetEndAngleParameter(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter);
