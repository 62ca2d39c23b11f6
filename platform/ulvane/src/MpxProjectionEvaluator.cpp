// The projection changer: a source image in one environment projection seen
// through another, turned by an azimuth (about z) and an altitude (about x),
// both in radians.

#include <cmath>

#include "MpxProjection.h"
#include "MpxTextureEvaluators.h"

namespace {
// Works backwards from the result: a point of the output image becomes a direction, the direction
// is turned, and the turned direction is looked up in the source image. The constructor settles
// both projections and the trigonometry once, so Sample only reads them.
class ProjectionChangerEvaluator : public CUlMpxMappedEvaluator {
 public:
  ProjectionChangerEvaluator(const CUlMpxTexture& t, std::unique_ptr<CUlMpxTextureEvaluator> source, float multiplier)
      : CUlMpxMappedEvaluator(t), m_source(std::move(source)), m_multiplier(multiplier) {
    // Without a source the size stays 0 x 0, which resolves to equirect.
    int w = 0, h = 0;
    if (m_source) m_source->GetSize(w, h);
    m_in = UlMpxProjectionFromVariant(t.GetParameter(L"input-projection"), CUlMpxTexture::env_automatic);
    // Must precede the output's choice, since same-as-input copies the settled value of m_in.
    if (m_in == CUlMpxTexture::env_automatic || m_in == kUlMpxSameAsInput) m_in = UlMpxAutomaticProjection(w, h);
    m_out = UlMpxProjectionFromVariant(t.GetParameter(L"output-projection"), kUlMpxSameAsInput);
    if (m_out == kUlMpxSameAsInput) m_out = m_in;
    if (m_out == CUlMpxTexture::env_automatic) m_out = CUlMpxTexture::env_equirect;
    const double azimuth = t.GetParameter(L"azimuth").AsDouble(), altitude = t.GetParameter(L"altitude").AsDouble();
    m_rotated = std::fabs(azimuth) >= 1e-3 || std::fabs(altitude) >= 1e-3;
    m_cosAz = std::cos(azimuth), m_sinAz = std::sin(azimuth), m_cosAlt = std::cos(altitude), m_sinAlt = std::sin(altitude);
  }

  bool Sample(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const override {
    // Set first, so that the early returns below answer true with black.
    out = CUlMpxColor(0, 0, 0);
    if (!m_source) return true;  // no input: black
    // Coordinates repeat: 1.25 becomes 0.25, and exactly 1 becomes 0.
    const double u = p.x - std::floor(p.x), v = p.y - std::floor(p.y);
    KV_3dVector d;
    double su = 0, sv = 0;
    if (!UlMpxProjectionToDirection(m_out, u, v, d)) return true;  // outside the output image
    if (m_rotated) {
      // The altitude is applied before the azimuth; swapping them would give other directions when
      // both are set. With an azimuth of pi / 2 alone, +y turns to -x.
      const KV_3dVector tilted(d.x, m_cosAlt * d.y - m_sinAlt * d.z, m_sinAlt * d.y + m_cosAlt * d.z);
      d = KV_3dVector(m_cosAz * tilted.x - m_sinAz * tilted.y, m_sinAz * tilted.x + m_cosAz * tilted.y, tilted.z);
    }
    if (!UlMpxProjectionFromDirection(m_in, d, su, sv)) return true;  // not in the source image
    CUlMpxColor c;
    // Only a failing source makes Sample answer false.
    if (!m_source->GetColor(KV_3dPoint(su, sv, 0), dx, dy, c)) return false;
    // The multiplier scales the colour but leaves alpha alone.
    out = CUlMpxColor(c.FRed() * m_multiplier, c.FGreen() * m_multiplier, c.FBlue() * m_multiplier, c.FAlpha());
    return true;
  }

 private:
  std::unique_ptr<CUlMpxTextureEvaluator> m_source;
  float m_multiplier;
  int m_in = 0, m_out = 0;
  bool m_rotated = false;
  double m_cosAz = 1, m_sinAz = 0, m_cosAlt = 1, m_sinAlt = 0;
};
}  // namespace

CUlMpxTextureEvaluator* UlMpxNewProjectionEvaluator(const CUlMpxTexture& t, std::unique_ptr<CUlMpxTextureEvaluator> source,
                                                    float multiplier) {
  return new ProjectionChangerEvaluator(t, std::move(source), multiplier);
}

CUlMpxTextureEvaluator* UlMpxNewProjectionEvaluator(const CUlMpxTexture& t) {
  // The texture's own child is the source here, unscaled; with no child the evaluator shows black.
  return UlMpxNewProjectionEvaluator(t, UlMpxChildEvaluator(t, L"input-texture"), 1.0f);
}
