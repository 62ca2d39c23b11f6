/*
 * Computes the colour of the procedural textures and builds the evaluator that fits a texture's
 * type. GetColor maps the point and its derivatives, calls the type's Sample, and applies the
 * texture's adjustments to what comes back. Child textures are evaluators too, held by their
 * parent and called with the parent's mapped coordinates, so mappings and adjustments nest. The
 * classes here read their parameters once, in the constructor, so a later change to the texture
 * needs a new evaluator. A false return from a child's GetColor is passed up to the caller.
 */
#include "MpxTextureEvaluators.h"

#include <cmath>

#include "MpxProjection.h"

CUlMpxMappedEvaluator::CUlMpxMappedEvaluator(const CUlMpxTexture& texture)
    : m_mapping(texture.LocalMappingTransform()), m_adjust(texture.GetAdjustments()) {
  const CUlMpxVariant w = texture.GetParameter(L"pixel-width"), h = texture.GetParameter(L"pixel-height");
  // A missing size counts as 1024, and a given one is held to 1 to 4096.
  m_width = ClampSize(w.IsNull() ? 1024 : w.AsInteger());
  m_height = ClampSize(h.IsNull() ? 1024 : h.AsInteger());
}

bool CUlMpxMappedEvaluator::GetColor(const KV_3dPoint& uvw, const KV_3dVector& duvwdx, const KV_3dVector& duvwdy,
                                     CUlMpxColor& out) const {
  CUlMpxColor c;
  // When Sample fails, out is left as the caller had it, because the colour goes into a local
  // first.
  if (!Sample(m_mapping * uvw, m_mapping * duvwdx, m_mapping * duvwdy, c)) return false;
  out = m_adjust.Apply(c);
  return true;
}

void CUlMpxMappedEvaluator::GetSize(int& width, int& height) const { width = m_width, height = m_height; }

CUlMpxColor UlMpxMix(const CUlMpxColor& a, const CUlMpxColor& b, double t) {
  // t is not limited: 0 gives a, 1 gives b, and values outside that range run on past the end
  // colours.
  auto mix = [t](float x, float y) { return float(x + (y - x) * t); };
  return CUlMpxColor(mix(a.FRed(), b.FRed()), mix(a.FGreen(), b.FGreen()), mix(a.FBlue(), b.FBlue()), mix(a.FAlpha(), b.FAlpha()));
}

// Null when the slot is empty, holds something other than a texture, or holds a type that has no
// evaluator. Ownership of the new evaluator passes to the caller.
std::unique_ptr<CUlMpxTextureEvaluator> UlMpxChildEvaluator(const CUlMpxContent& content, const wchar_t* slot) {
  const CUlMpxTexture* child = CUlMpxTexture::Cast(content.FindChild(slot));
  return std::unique_ptr<CUlMpxTextureEvaluator>(child ? child->NewTextureEvaluator() : nullptr);
}

CUlMpxColorChannel::CUlMpxColorChannel(const CUlMpxContent& content, const wchar_t* color, const wchar_t* slot, const wchar_t* on,
                                       const wchar_t* amount)
    : m_color(content.GetParameter(color).AsColor()) {
  // The child is built only when its switch is on; a missing or varying switch counts as off.
  if (content.GetParameter(on).AsSmartBool(false, false)) m_texture = UlMpxChildEvaluator(content, slot);
  const CUlMpxVariant a = content.GetParameter(amount);
  // A missing amount means the full texture, where AsDouble alone would read it as 0 and hide the
  // texture.
  m_amount = a.IsNull() ? 1.0 : a.AsDouble();
}

bool CUlMpxColorChannel::Evaluate(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const {
  // Covers both a switched-off texture and a slot that gave no evaluator: the plain colour stands
  // in and the call succeeds.
  if (!m_texture) {
    out = m_color;
    return true;
  }
  CUlMpxColor t;
  if (!m_texture->GetColor(p, dx, dy, t)) return false;
  // The amount weighs the texture against the colour: 0.25 keeps three quarters of m_color.
  out = UlMpxMix(m_color, t, m_amount);
  return true;
}

namespace {
// Two colour channels ("color-one", "color-two"), swapped on request.
class TwoColors {
 public:
  explicit TwoColors(const CUlMpxContent& c)
      : m_one(c, L"color-one", L"color-one", L"texture-on-one", L"texture-amount-one"),
        m_two(c, L"color-two", L"color-two", L"texture-on-two", L"texture-amount-two"),
        m_swap(c.GetParameter(L"swap-colors").AsBool()) {}
  bool Evaluate(bool second, const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const {
    // The inequality works as an exclusive or: without the swap, second picks colour two; with it,
    // second picks colour one.
    return (second != m_swap ? m_two : m_one).Evaluate(p, dx, dy, out);
  }
  bool Mix(double t, const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const {
    CUlMpxColor a, b;
    // Both channels are evaluated even when t is 0 or 1, so a failure in either one fails the mix.
    if (!Evaluate(false, p, dx, dy, a) || !Evaluate(true, p, dx, dy, b)) return false;
    out = UlMpxMix(a, b, t);
    return true;
  }

 private:
  CUlMpxColorChannel m_one, m_two;
  bool m_swap;
};

class SingleColorEvaluator : public CUlMpxMappedEvaluator {
 public:
  explicit SingleColorEvaluator(const CUlMpxTexture& t)
      : CUlMpxMappedEvaluator(t), m_color(t, L"color-one", L"color-one", L"texture-on-one", L"texture-amount-one") {}
  bool Sample(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const override {
    return m_color.Evaluate(p, dx, dy, out);
  }

 private:
  CUlMpxColorChannel m_color;
};

// Cells of half a unit: colour one where the cell numbers add up to an even
// number, colour two elsewhere.
class CheckerEvaluator : public CUlMpxMappedEvaluator {
 public:
  CheckerEvaluator(const CUlMpxTexture& t, bool threeD) : CUlMpxMappedEvaluator(t), m_colors(t), m_3d(threeD) {}
  bool Sample(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const override {
    // floor, not truncation, keeps the pattern regular across zero: x = -0.1 is in cell -1, not in
    // cell 0. For (0.3, 0.7) the cells are 0 and 1, the sum is odd, and colour two is used. The
    // flat checker leaves z out.
    double cells = std::floor(2.0 * p.x) + std::floor(2.0 * p.y) + (m_3d ? std::floor(2.0 * p.z) : 0.0);
    // Infinite or NaN coordinates belong to no cell, so the sample is refused.
    if (!std::isfinite(cells)) return false;
    return m_colors.Evaluate(std::fmod(std::fabs(cells), 2.0) != 0.0, p, dx, dy, out);
  }

 private:
  TwoColors m_colors;
  bool m_3d;
};

// Colour one and two mixed by the luminance of "blend-texture" when it is on,
// else by "blend-factor".
class BlendEvaluator : public CUlMpxMappedEvaluator {
 public:
  explicit BlendEvaluator(const CUlMpxTexture& t)
      : CUlMpxMappedEvaluator(t), m_colors(t), m_factor(t.GetParameter(L"blend-factor").AsDouble()) {
    // Without a mask, either switched off or with no usable child, m_mask stays null and Sample
    // uses the fixed factor.
    if (t.GetParameter(L"texture-on").AsSmartBool(false, false)) m_mask = UlMpxChildEvaluator(t, L"blend-texture");
  }
  bool Sample(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const override {
    double f = m_factor;
    if (m_mask) {
      CUlMpxColor m;
      if (!m_mask->GetColor(p, dx, dy, m)) return false;
      // The mask's alpha plays no part, and its luminance is not limited, so a mask brighter than
      // 1 carries the mix past colour two.
      f = 0.2126 * m.FRed() + 0.7152 * m.FGreen() + 0.0722 * m.FBlue();
    }
    return m_colors.Mix(f, p, dx, dy, out);
  }

 private:
  TwoColors m_colors;
  double m_factor;
  std::unique_ptr<CUlMpxTextureEvaluator> m_mask;
};

// Growth rings around the mapping's w axis: one ring every "grain-thickness"
// units of radius, colour one where a ring starts and colour two half a ring
// out, joined by a cosine. "radial-noise" waves the rings around the axis
// (one part of a ring at most) and "axial-noise" turns that wave along w, so
// the rings are round along the u axis at w = 0.
class WoodEvaluator : public CUlMpxMappedEvaluator {
 public:
  explicit WoodEvaluator(const CUlMpxTexture& t)
      : CUlMpxMappedEvaluator(t),
        m_colors(t),
        m_grain(std::fmax(t.GetParameter(L"grain-thickness").AsDouble(), kMinGrain)),
        m_radialNoise(t.GetParameter(L"radial-noise").AsDouble()),
        m_axialNoise(t.GetParameter(L"axial-noise").AsDouble()) {}
  bool Sample(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const override {
    const double angle = std::atan2(p.y, p.x);
    // A whole number of waves, five, goes around the axis, so the sine meets itself where atan2
    // jumps from pi to -pi. The wave's height is a tenth of a ring per unit of radial noise.
    const double wave = 0.1 * m_radialNoise * m_grain * std::sin(5.0 * angle + 2.0 * kPi * m_axialNoise * p.z);
    const double rings = (std::hypot(p.x, p.y) + wave) / m_grain;
    if (!std::isfinite(rings)) return false;
    // Only the fraction within a ring counts. With thickness 0.5, no noise and radius 1.25, rings
    // is 2.5, the fraction is 0.5, the cosine is -1 and t is 1, which is colour two.
    const double t = 0.5 - 0.5 * std::cos(2.0 * kPi * (rings - std::floor(rings)));
    return m_colors.Mix(t, p, dx, dy, out);
  }

 private:
  static constexpr double kMinGrain = 1e-6;
  static constexpr double kPi = 3.14159265358979323846;
  TwoColors m_colors;
  double m_grain, m_radialNoise, m_axialNoise;
};

// The input texture with the adjustments of the content's own parameters
// and its flips; red without an input.
class AdjustmentEvaluator : public CUlMpxMappedEvaluator {
 public:
  // Two sets of adjustments are in play: m_own, read here from parameters and applied in Sample,
  // and the base class's set, which GetColor applies afterwards to the result.
  explicit AdjustmentEvaluator(const CUlMpxTexture& t)
      : CUlMpxMappedEvaluator(t),
        m_input(UlMpxChildEvaluator(t, L"input-texture")),
        m_flipU(t.GetParameter(L"flip-horizontally").AsBool()),
        m_flipV(t.GetParameter(L"flip-vertically").AsBool()) {
    m_own.invert = t.GetParameter(L"invert").AsBool();
    m_own.grayscale = t.GetParameter(L"grayscale").AsBool();
    m_own.clamp = t.GetParameter(L"clamp").AsBool();
    m_own.scaleToClamp = t.GetParameter(L"scale-to-clamp").AsBool();
    // The fallbacks are the neutral values. Without them a missing parameter would read as 0, and
    // a missing multiplier would turn the picture black.
    auto number = [&t](const wchar_t* name, double fallback) {
      const CUlMpxVariant v = t.GetParameter(name);
      return v.IsNull() ? fallback : v.AsDouble();
    };
    m_own.multiplier = number(L"multiplier", 1.0);
    m_own.clampMin = number(L"clamp-min", 0.0);
    m_own.clampMax = number(L"clamp-max", 1.0);
    m_own.gain = number(L"gain", 0.5);
    m_own.gamma = number(L"gamma", 1.0);
    m_own.saturation = number(L"saturation", 1.0);
    m_own.hueShift = number(L"hue-shift", 0.0);
  }
  bool Sample(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const override {
    if (!m_input) {
      out = CUlMpxColor(1, 0, 0);
      return true;
    }
    // Mirrors about 0.5, so u = 0.2 reads the input at 0.8. It comes after this texture's mapping
    // and before the input's own.
    const KV_3dPoint q(m_flipU ? 1.0 - p.x : p.x, m_flipV ? 1.0 - p.y : p.y, p.z);
    CUlMpxColor c;
    if (!m_input->GetColor(q, dx, dy, c)) return false;
    out = m_own.Apply(c);
    return true;
  }

 private:
  std::unique_ptr<CUlMpxTextureEvaluator> m_input;
  bool m_flipU, m_flipV;
  CUlMpxTexture::Adjustments m_own;
};
}  // namespace

// The caller owns the result. A new built-in type needs its line here; until then its textures
// give null, which UlMpxChildEvaluator passes on as an empty pointer.
CUlMpxTextureEvaluator* UlMpxNewBuiltInEvaluator(const CUlMpxTexture& t) {
  const KV_UUID type = t.TypeId();
  if (type == uuidSingleColorTextureType) return new SingleColorEvaluator(t);
  // Both checkers share one class; the flag decides whether w counts as a third direction.
  if (type == uuid2DCheckerTextureType) return new CheckerEvaluator(t, false);
  if (type == uuidBasicCheckerTextureType) return new CheckerEvaluator(t, true);
  if (type == uuidBlendTextureType) return new BlendEvaluator(t);
  if (type == uuidWoodTextureType) return new WoodEvaluator(t);
  if (type == uuidTextureAdjustmentTextureType) return new AdjustmentEvaluator(t);
  if (type == uuidProjectionChangerTextureType) return UlMpxNewProjectionEvaluator(t);
  if (type == uuidResampleTextureType) return UlMpxNewResampleEvaluator(t);
  if (type == uuidBasicTextureType) return UlMpxNewBitmapEvaluator(t);
  if (type == uuidHDRTextureType || type == uuidEXRTextureType) return UlMpxNewHdrEvaluator(t);
  return nullptr;
}
