#pragma once
// Render-kit textures: projection and environment mapping modes, the local
// mapping (repeat, offset, rotation), the eleven colour adjustments, texture
// evaluators, simulated textures and the host's texture type ids.

#include <string>

#include <ulvane/KvXform.h>
#include <ulvane/MpxContent.h>

// Answers colours of a texture at texture coordinates. Evaluators hold a
// snapshot of their texture: GetColor may run on many threads at once.
class CUlMpxTextureEvaluator : public CUlMpxObject {
 public:
  // Colour at (u, v, w) with the coordinates' derivatives; false when the
  // texture cannot be evaluated there.
  virtual bool GetColor(const KV_3dPoint& uvw, const KV_3dVector& duvwdx, const KV_3dVector& duvwdy, CUlMpxColor& out) const = 0;
  // The natural image size of the texture (its image, or "pixel-width" and
  // "pixel-height", 1024 without them), each clamped to 1..4096.
  virtual void GetSize(int& width, int& height) const;
  static int ClampSize(int size);
};

class CUlMpxTexture : public CUlMpxContent {
 public:
  // How texture coordinates are made.
  enum eProjectionMode { mapping_channel = 0, view = 1, wcs = 2, environment = 3, wcs_box = 4, screen = 5 };
  // Environment mapping numbers (0 automatic, 1 equirect, 2 light probe,
  // 3 emap, 4 planar, 5 box, 6 vertical cross, 7 horizontal cross,
  // 8 hemispherical).
  enum eEnvironmentMapping {
    env_automatic = 0, env_equirect = 1, env_light_probe = 2, env_emap = 3, env_planar = 4,
    env_box = 5, env_vertical_cross = 6, env_horizontal_cross = 7, env_hemispherical = 8
  };

  CUlMpxTexture(const KV_UUID& typeId, const wchar_t* typeName);
  static CUlMpxTexture* Cast(CUlMpxContent* c);
  static const CUlMpxTexture* Cast(const CUlMpxContent* c);

  int ProjectionMode() const { return m_projection; }
  void SetProjectionMode(int mode, int setContext = 0);
  int EnvironmentMappingMode() const { return m_envMapping; }
  void SetEnvironmentMappingMode(int mode, int setContext = 0);
  int MappingChannel() const { return m_mappingChannel; }
  void SetMappingChannel(int channel) { m_mappingChannel = channel; }

  // Local mapping: repeat, offset and rotation (per axis, in turns).
  KV_3dVector Repeat() const { return m_repeat; }
  KV_3dVector Offset() const { return m_offset; }
  KV_3dVector Rotation() const { return m_rotation; }
  void SetRepeat(const KV_3dVector& v, int setContext = 0) { (void)setContext, m_repeat = v; }
  void SetOffset(const KV_3dVector& v, int setContext = 0) { (void)setContext, m_offset = v; }
  void SetRotation(const KV_3dVector& v, int setContext = 0) { (void)setContext, m_rotation = v; }
  // Scale by the repeat, rotate about x, y and z, then move by the offset.
  KV_Xform LocalMappingTransform() const;

  // Adjustments, applied to the texture's colour in this order: flips are
  // the adjustment texture's; invert, grey scale, multiplier, clamp (or
  // scale into the clamp range), gain, gamma, saturation and hue shift
  // (radians).
  struct Adjustments {
    bool invert = false, grayscale = false, clamp = false, scaleToClamp = false;
    double multiplier = 1.0, clampMin = 0.0, clampMax = 1.0, gain = 0.5, gamma = 1.0, saturation = 1.0, hueShift = 0.0;
    bool operator==(const Adjustments& o) const;
    // Applies them to a colour (alpha stays).
    CUlMpxColor Apply(const CUlMpxColor& in) const;
    bool IsNeutral() const { return *this == Adjustments(); }
  };
  const Adjustments& GetAdjustments() const { return m_adjust; }
  void SetAdjustments(const Adjustments& a) { m_adjust = a; }
  bool AdjustmentInvert() const { return m_adjust.invert; }
  bool AdjustmentGrayscale() const { return m_adjust.grayscale; }
  double AdjustmentMultiplier() const { return m_adjust.multiplier; }
  bool AdjustmentClamp() const { return m_adjust.clamp; }
  bool AdjustmentScaleToClamp() const { return m_adjust.scaleToClamp; }
  double AdjustmentClampMin() const { return m_adjust.clampMin; }
  double AdjustmentClampMax() const { return m_adjust.clampMax; }
  double AdjustmentGain() const { return m_adjust.gain; }
  double AdjustmentGamma() const { return m_adjust.gamma; }
  double AdjustmentSaturation() const { return m_adjust.saturation; }
  double AdjustmentHueShift() const { return m_adjust.hueShift; }
  void SetAdjustmentInvert(bool v, int setContext = 0) { (void)setContext, m_adjust.invert = v; }
  void SetAdjustmentGrayscale(bool v, int setContext = 0) { (void)setContext, m_adjust.grayscale = v; }
  void SetAdjustmentMultiplier(double v, int setContext = 0) { (void)setContext, m_adjust.multiplier = v; }
  void SetAdjustmentClamp(bool v, int setContext = 0) { (void)setContext, m_adjust.clamp = v; }
  void SetAdjustmentScaleToClamp(bool v, int setContext = 0) { (void)setContext, m_adjust.scaleToClamp = v; }
  void SetAdjustmentClampMin(double v, int setContext = 0) { (void)setContext, m_adjust.clampMin = v; }
  void SetAdjustmentClampMax(double v, int setContext = 0) { (void)setContext, m_adjust.clampMax = v; }
  void SetAdjustmentGain(double v, int setContext = 0) { (void)setContext, m_adjust.gain = v; }
  void SetAdjustmentGamma(double v, int setContext = 0) { (void)setContext, m_adjust.gamma = v; }
  void SetAdjustmentSaturation(double v, int setContext = 0) { (void)setContext, m_adjust.saturation = v; }
  void SetAdjustmentHueShift(double v, int setContext = 0) { (void)setContext, m_adjust.hueShift = v; }

  // High-dynamic-range images (the HDR and EXR types, and resamples of them).
  virtual bool IsHDRCapable() const;
  // A new evaluator of a snapshot of the texture (the caller deletes it), or
  // null for types the host cannot evaluate.
  virtual CUlMpxTextureEvaluator* NewTextureEvaluator() const;

  uint32_t RenderCRC() const override;

 protected:
  void CopyStateFrom(const CUlMpxContent& source) override;

 private:
  int m_projection = mapping_channel;
  int m_envMapping = env_automatic;
  int m_mappingChannel = 1;
  KV_3dVector m_repeat{1, 1, 1}, m_offset{0, 0, 0}, m_rotation{0, 0, 0};
  Adjustments m_adjust;
};

// A texture as a classic material sees it: an image file, its projection
// mode, whether it is on and its amount (0..1).
class CUlMpxSimulatedTexture {
 public:
  CUlMpxSimulatedTexture() = default;
  CUlMpxSimulatedTexture(const wchar_t* file, int projectionMode = CUlMpxTexture::mapping_channel, bool on = true, double amount = 1.0)
      : m_file(file ? file : L""), m_projection(projectionMode), m_on(on), m_amount(amount) {}
  const std::wstring& Filename() const { return m_file; }
  void SetFilename(const wchar_t* file) { m_file = file ? file : L""; }
  int ProjectionMode() const { return m_projection; }
  void SetProjectionMode(int mode) { m_projection = mode; }
  bool On() const { return m_on; }
  void SetOn(bool on) { m_on = on; }
  double Amount() const { return m_amount; }
  void SetAmount(double amount) { m_amount = amount; }

 private:
  std::wstring m_file;
  int m_projection = CUlMpxTexture::mapping_channel;
  bool m_on = true;
  double m_amount = 1.0;
};

// A basic bitmap texture ("filename") from a simulated texture: its file
// and projection mode; the caller owns it.
CUlMpxTexture* UlMpxNewBasicTexture(const CUlMpxSimulatedTexture& simulated);
CUlMpxTexture* UlMpxNewBasicTexture(const wchar_t* fileName);
// Size (pixels per side, clamped to 1..4096) at which the host turns
// textures into images for simulated materials and baking; 256 at start.
// Answers the size it replaces.
int UlMpxSetSimulatedTextureSize(int size);

// The host's texture types.
extern const KV_UUID uuidBasicTextureType;  // bitmap
extern const KV_UUID uuidHDRTextureType;
extern const KV_UUID uuidEXRTextureType;
extern const KV_UUID uuid2DCheckerTextureType;
extern const KV_UUID uuidBasicCheckerTextureType;  // 3-D checker
extern const KV_UUID uuidBasicTileTextureType;
extern const KV_UUID uuidWavesTextureType;
extern const KV_UUID uuidBasicFBmTextureType;
extern const KV_UUID uuidBasicTurbulenceTextureType;
extern const KV_UUID uuidPerlinMarbleTextureType;
extern const KV_UUID uuidNoiseTextureType;
extern const KV_UUID uuidSingleColorTextureType;
extern const KV_UUID uuidPerturbingTextureType;
extern const KV_UUID uuidBlendTextureType;
extern const KV_UUID uuidBasicGradientTextureType;
extern const KV_UUID uuidTextureAdjustmentTextureType;
extern const KV_UUID uuidCubeMapTextureType;
extern const KV_UUID uuidMaskTextureType;
extern const KV_UUID uuidProjectionChangerTextureType;
extern const KV_UUID uuidAdvancedDotTextureType;
extern const KV_UUID uuidWoodTextureType;
extern const KV_UUID uuidMarbleTextureType;
extern const KV_UUID uuidGraniteTextureType;
extern const KV_UUID uuidStuccoTextureType;
// Resamples its "texture" child on a grid of "u-division-count" x
// "v-division-count" cells and, with "blur-on", blurs it ("blur-type"
// "gaussian", "blur-radius" in cells, "blur-u-tiled" and "blur-v-tiled"
// wrap a direction around instead of stopping at its edges).
extern const KV_UUID uuidResampleTextureType;
