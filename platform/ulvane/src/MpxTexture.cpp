/*
 * Holds a texture's mapping, modes and colour adjustments, and turns them into the two things an
 * evaluator needs: a transform for the coordinates and a function on the colour. An evaluator asks
 * for LocalMappingTransform and the adjustments when it is built, then runs each sampled colour
 * through Adjustments::Apply. The same state is hashed by RenderCRC and copied by CopyStateFrom,
 * so a new field that changes the picture has to be added to both. Bitmap textures can also be
 * made from a file name or a simulated texture.
 */
#include <ulvane/MpxTexture.h>

#include <algorithm>
#include <cmath>

#include <ulvane/MpxContentFactories.h>

#include "MpxTextureEvaluators.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void CUlMpxTextureEvaluator::GetSize(int& width, int& height) const { width = height = 1024; }

int CUlMpxTextureEvaluator::ClampSize(int size) { return std::clamp(size, 1, 4096); }

CUlMpxTexture::CUlMpxTexture(const KV_UUID& typeId, const wchar_t* typeName) : CUlMpxContent(L"texture", typeId, typeName) {}
// The cast rests on the kind string that the constructor passes to the base class; null or another
// kind gives null.
CUlMpxTexture* CUlMpxTexture::Cast(CUlMpxContent* c) { return c && c->IsKind(L"texture") ? static_cast<CUlMpxTexture*>(c) : nullptr; }
const CUlMpxTexture* CUlMpxTexture::Cast(const CUlMpxContent* c) {
  return c && c->IsKind(L"texture") ? static_cast<const CUlMpxTexture*>(c) : nullptr;
}

void CUlMpxTexture::SetProjectionMode(int mode, int setContext) {
  (void)setContext;
  m_projection = mode;
}

void CUlMpxTexture::SetEnvironmentMappingMode(int mode, int setContext) {
  (void)setContext;
  m_envMapping = mode;
}

// The factors act from right to left: scale, turn about x, y and z, then offset. Rotations are in
// whole turns. With repeat 2, rotation.z 0.25 and offset (0.5, 0, 0), the point (1, 0, 0) goes to
// (2, 0, 0), (0, 2, 0) and then (0.5, 2, 0).
KV_Xform CUlMpxTexture::LocalMappingTransform() const {
  const KV_3dPoint origin(0, 0, 0);
  const double turn = 2.0 * kPi;
  return KV_Xform::Translation(m_offset) * KV_Xform::Rotation(m_rotation.z * turn, KV_3dVector(0, 0, 1), origin) *
         KV_Xform::Rotation(m_rotation.y * turn, KV_3dVector(0, 1, 0), origin) *
         KV_Xform::Rotation(m_rotation.x * turn, KV_3dVector(1, 0, 0), origin) * KV_Xform::Scale(m_repeat.x, m_repeat.y, m_repeat.z);
}

bool CUlMpxTexture::Adjustments::operator==(const Adjustments& o) const {
  return invert == o.invert && grayscale == o.grayscale && clamp == o.clamp && scaleToClamp == o.scaleToClamp &&
         multiplier == o.multiplier && clampMin == o.clampMin && clampMax == o.clampMax && gain == o.gain && gamma == o.gamma &&
         saturation == o.saturation && hueShift == o.hueShift;
}

namespace {
// The weights add up to 1, so a grey colour keeps its value.
double Luminance(const double c[3]) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// Perlin's gain: 0.5 leaves values alone, higher values raise the contrast.
double Gain(double x, double gain) {
  // Values at or beyond the ends of 0 to 1, and NaN, pass unchanged, so colours brighter than 1
  // survive the gain.
  if (!(x > 0.0) || x >= 1.0 || gain == 0.5) return x;
  // Keeps the logarithm in bias away from 0 when the gain is 1 or more.
  const double g = std::clamp(gain, 1e-6, 1.0 - 1e-6);
  auto bias = [](double b, double t) { return std::pow(t, std::log(b) / std::log(0.5)); };
  // The two halves mirror each other about 0.5. With gain 0.75, x = 0.25 becomes 0.5 squared over
  // 2 = 0.125, and x = 0.75 becomes 0.875.
  return x < 0.5 ? bias(1.0 - g, 2.0 * x) / 2.0 : 1.0 - bias(1.0 - g, 2.0 - 2.0 * x) / 2.0;
}

// Rotates the hue by an angle (radians) about the grey axis of RGB space.
void ShiftHue(double c[3], double radians) {
  // Each row of the matrix adds up to 1, so greys stay put. An angle of a third of a turn gives
  // cosA = -0.5 and k = s = 0.5, which takes pure red to pure green.
  const double cosA = std::cos(radians), sinA = std::sin(radians), k = (1.0 - cosA) / 3.0, s = std::sqrt(1.0 / 3.0) * sinA;
  const double m[3][3] = {{cosA + k, k - s, k + s}, {k + s, cosA + k, k - s}, {k - s, k + s, cosA + k}};
  double out[3];
  // Collected in a second array because every output channel needs all three old inputs.
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2];
  for (int i = 0; i < 3; ++i) c[i] = out[i];
}
}  // namespace

CUlMpxColor CUlMpxTexture::Adjustments::Apply(const CUlMpxColor& in) const {
  // The steps below do not commute, so their order is part of the result: invert, grayscale,
  // multiplier, clamp, gain, gamma, saturation, hue.
  if (IsNeutral()) return in;
  double c[3] = {in.FRed(), in.FGreen(), in.FBlue()};
  if (invert)
    for (double& v : c) v = 1.0 - v;
  if (grayscale) c[0] = c[1] = c[2] = Luminance(c);
  for (double& v : c) v *= multiplier;
  // Scaling squeezes 0 to 1 into the limits: 0.5 with limits 0.2 and 0.6 gives 0.4. The plain
  // clamp sorts the limits first, because std::clamp is undefined when the lower one is the
  // greater.
  if (clamp)
    for (double& v : c) v = scaleToClamp ? clampMin + std::clamp(v, 0.0, 1.0) * (clampMax - clampMin) : std::clamp(v, std::min(clampMin, clampMax), std::max(clampMin, clampMax));
  for (double& v : c) v = Gain(v, gain);
  // Negative values are raised to 0, since a fractional power of them would be NaN. Gamma 2 turns
  // 0.25 into 0.5; a gamma of 0 or less is ignored.
  if (gamma > 0.0 && gamma != 1.0)
    for (double& v : c) v = std::pow(std::max(v, 0.0), 1.0 / gamma);
  // Moves each channel along the line from its luminance: 0 gives grey, and above 1 the channels
  // spread and may leave 0 to 1.
  if (saturation != 1.0) {
    const double l = Luminance(c);
    for (double& v : c) v = l + (v - l) * saturation;
  }
  if (hueShift != 0.0) ShiftHue(c, hueShift);
  return CUlMpxColor(float(c[0]), float(c[1]), float(c[2]), in.FAlpha());
}

bool CUlMpxTexture::IsHDRCapable() const {
  const KV_UUID type = TypeId();
  // A resample texture has no range of its own and answers for its child, through any chain of
  // resamples; without a child the answer is no.
  if (type == uuidResampleTextureType) {
    const CUlMpxTexture* source = CUlMpxTexture::Cast(FindChild(L"texture"));
    return source != nullptr && source->IsHDRCapable();
  }
  return type == uuidHDRTextureType || type == uuidEXRTextureType;
}

// Null for types without a built-in evaluator, so callers must test the result.
CUlMpxTextureEvaluator* CUlMpxTexture::NewTextureEvaluator() const { return UlMpxNewBuiltInEvaluator(*this); }

// Values are gathered into packed arrays before hashing, so that no padding bytes, whose content
// is not fixed, reach the checksum. Changing the order of the entries changes the checksum.
uint32_t CUlMpxTexture::RenderCRC() const {
  uint32_t crc = CUlMpxContent::RenderCRC();
  const int32_t modes[3] = {m_projection, m_envMapping, m_mappingChannel};
  crc = KV_CRC32(crc, sizeof modes, modes);
  const double mapping[9] = {m_repeat.x, m_repeat.y, m_repeat.z, m_offset.x, m_offset.y, m_offset.z, m_rotation.x, m_rotation.y, m_rotation.z};
  crc = KV_CRC32(crc, sizeof mapping, mapping);
  const uint8_t flags[4] = {m_adjust.invert, m_adjust.grayscale, m_adjust.clamp, m_adjust.scaleToClamp};
  crc = KV_CRC32(crc, sizeof flags, flags);
  const double values[7] = {m_adjust.multiplier, m_adjust.clampMin, m_adjust.clampMax, m_adjust.gain,
                            m_adjust.gamma,      m_adjust.saturation, m_adjust.hueShift};
  return KV_CRC32(crc, sizeof values, values);
}

void CUlMpxTexture::CopyStateFrom(const CUlMpxContent& source) {
  CUlMpxContent::CopyStateFrom(source);
  // A source that is not a texture hands over only the base state and leaves mapping and
  // adjustments as they were.
  if (const CUlMpxTexture* t = Cast(&source)) {
    m_projection = t->m_projection;
    m_envMapping = t->m_envMapping;
    m_mappingChannel = t->m_mappingChannel;
    m_repeat = t->m_repeat, m_offset = t->m_offset, m_rotation = t->m_rotation;
    m_adjust = t->m_adjust;
  }
}

CUlMpxTexture* UlMpxNewBasicTexture(const CUlMpxSimulatedTexture& simulated) {
  CUlMpxTexture* t = UlMpxNewContentAs<CUlMpxTexture>(uuidBasicTextureType, L"bitmap-texture");
  t->SetParameter(L"filename", CUlMpxVariant(simulated.Filename().c_str()));
  t->SetProjectionMode(simulated.ProjectionMode());
  return t;
}

CUlMpxTexture* UlMpxNewBasicTexture(const wchar_t* fileName) { return UlMpxNewBasicTexture(CUlMpxSimulatedTexture(fileName)); }

namespace {
int g_simulatedSize = 256;
}

// Returns the old size so that a caller can put it back; the new one is held to 1 to 4096.
int UlMpxSetSimulatedTextureSize(int size) {
  const int previous = g_simulatedSize;
  g_simulatedSize = CUlMpxTextureEvaluator::ClampSize(size);
  return previous;
}
