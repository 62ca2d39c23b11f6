#pragma once
// Shows the brightness of each pixel, (R + G + B) / 3 between a black and a
// white point, as a four-segment colour ramp (blue, cyan, green, yellow,
// red) or as grey, on a linear or a logarithmic scale. For inspection.

#include <atomic>

#include <Orvex/Color.h>
#include <Orvex/Render/IToneMap.h>

namespace Orvex::Render {

class ToneMapFalseColor : public IToneMap {
 public:
  enum FalseColorScale : int { kFalseColorScale_Linear = 0, kFalseColorScale_Log = 1 };
  // Any value other than the colour ramp gives the grey ramp.
  enum FalseColorStyle : int { kFalseColorStyle_Color = 0, kFalseColorStyle_Grey = 1 };

  void SetColorScale(FalseColorScale scale) { m_scale = scale; }
  FalseColorScale GetColorScale() const { return m_scale; }
  void SetColorStyle(FalseColorStyle style) { m_style = style; }
  FalseColorStyle GetColorStyle() const { return m_style; }
  void SetWhitePoint(float value) { m_whitePoint = value; }
  float GetWhitePoint() const { return m_whitePoint; }
  void SetBlackPoint(float value) { m_blackPoint = value; }
  float GetBlackPoint() const { return m_blackPoint; }

  // The colour of one value, clamped to [0, 1] (NaN counts as 0).
  Color3f MapColor(float t) const;

  void InitSession(int width, int height) override;
  void InitPass(int) override {}
  void Shutdown() override {}
  // Every pixel becomes MapColor of its scaled brightness, alpha 1.
  void MapColors(Color4fSSE* in, Color4fSSE* out) override;

 private:
  int m_width = 0;
  int m_height = 0;
  std::atomic<FalseColorScale> m_scale{kFalseColorScale_Linear};
  std::atomic<FalseColorStyle> m_style{kFalseColorStyle_Grey};
  std::atomic<float> m_whitePoint{1.0f};
  std::atomic<float> m_blackPoint{0.0f};
};

}  // namespace Orvex::Render
