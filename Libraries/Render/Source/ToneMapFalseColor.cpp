// The false-colour tone map: brightness as a colour or grey ramp.

#include <Orvex/Render/ToneMapFalseColor.h>

#include <cmath>

namespace Orvex::Render {

namespace {

// t clamped to [0, 1]; NaN gives 0.
float Clamp01(float t) {
  if (!(t > 0.0f)) return 0.0f;
  return t < 1.0f ? t : 1.0f;
}

}  // namespace

void ToneMapFalseColor::InitSession(int width, int height) {
  m_width = width;
  m_height = height;
}

Color3f ToneMapFalseColor::MapColor(float t) const {
  t = Clamp01(t);
  if (m_style != kFalseColorStyle_Color) return Color3f(t, t, t);
  if (t < 0.25f) return Color3f(0.0f, 4.0f * t, 1.0f);                    // blue to cyan
  if (t < 0.5f) return Color3f(0.0f, 1.0f, 1.0f - 4.0f * (t - 0.25f));   // cyan to green
  if (t < 0.75f) return Color3f(4.0f * (t - 0.5f), 1.0f, 0.0f);          // green to yellow
  return Color3f(1.0f, 1.0f - 4.0f * (t - 0.75f), 0.0f);                 // yellow to red
}

void ToneMapFalseColor::MapColors(Color4fSSE* in, Color4fSSE* out) {
  if (in == nullptr || out == nullptr) return;
  const float black = m_blackPoint, range = m_whitePoint - black;
  const float scale = range > 0.0f ? 1.0f / range : 0.0f;
  const bool logarithmic = m_scale == kFalseColorScale_Log;
  const size_t count = ImagePixelCount(m_width, m_height);
  for (size_t i = 0; i < count; ++i) {
    const Color4fSSE& c = in[i];
    const float luminance = (c.r + c.g + c.b) * 0.33333f;
    float t = Clamp01((luminance - black) * scale);
    if (logarithmic) t = std::log10(t + 1.0f) / std::log10(2.0f);
    const Color3f mapped = MapColor(t);
    out[i] = Color4fSSE(mapped.r, mapped.g, mapped.b, 1.0f);
  }
}

}  // namespace Orvex::Render
