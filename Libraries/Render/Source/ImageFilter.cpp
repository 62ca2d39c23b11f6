// Lanczos and Mitchell-Netravali radial filter profiles.

#include <Orvex/Render/ImageFilter.h>

#include <cmath>

namespace Orvex::Render {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kPiSquared = 9.869605f;

bool InUnitRange(float value) { return value >= 0.0f && value <= 1.0f; }
}  // namespace

float ImageFilterLanczos::GetRadius() { return m_mode == kRadius2 ? 2.0f : 3.0f; }

bool ImageFilterLanczos::SetMode(Mode mode) {
  m_mode = mode;
  return true;
}

// sinc(r) x sinc(r / a) over the filter's radius a.
float ImageFilterLanczos::GetValueAtRadius(float r) {
  const float a = GetRadius();
  if (r == 0.0f) return 1.0f;
  if (r >= a) return 0.0f;
  return std::sin(kPi * r / a) * std::sin(kPi * r) * a / (kPiSquared * r * r);
}

bool ImageFilterMitNet::SetBlur(float blur) {
  if (!InUnitRange(blur)) return false;
  m_blur = blur;
  return true;
}

bool ImageFilterMitNet::SetRinging(float ringing) {
  if (!InUnitRange(ringing)) return false;
  m_ringing = ringing;
  return true;
}

// The cubic of blur B and ringing C over the two unit intervals of the radius.
float ImageFilterMitNet::GetValueAtRadius(float r) {
  const float b = m_blur;
  const float c = m_ringing;
  const float r2 = r * r;
  const float r3 = r2 * r;
  float value;
  if (r >= 2.0f)
    return 0.0f;
  else if (r < 1.0f)
    value = (12.0f - 9.0f * b - 6.0f * c) * r3 + (-18.0f + 12.0f * b + 6.0f * c) * r2 + (6.0f - 2.0f * b);
  else
    value = (-b - 6.0f * c) * r3 + (6.0f * b + 30.0f * c) * r2 + (-12.0f * b - 48.0f * c) * r +
            (8.0f * b + 24.0f * c);
  return value * 0.16666667f;
}

}  // namespace Orvex::Render
