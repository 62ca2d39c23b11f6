#pragma once
// The host's texture evaluators: the local mapping and the adjustments
// around each type's own colour function.

#include <memory>

#include <ulvane/MpxTexture.h>

// The evaluator of a texture of the host's types, or null for types the host
// does not evaluate.
CUlMpxTextureEvaluator* UlMpxNewBuiltInEvaluator(const CUlMpxTexture& texture);

// Base of the host's evaluators: maps (u, v, w) by the texture's local
// mapping, asks the type's colour and applies the adjustments.
class CUlMpxMappedEvaluator : public CUlMpxTextureEvaluator {
 public:
  explicit CUlMpxMappedEvaluator(const CUlMpxTexture& texture);
  bool GetColor(const KV_3dPoint& uvw, const KV_3dVector& duvwdx, const KV_3dVector& duvwdy, CUlMpxColor& out) const final;
  void GetSize(int& width, int& height) const override;

 protected:
  // The type's colour at mapped coordinates.
  virtual bool Sample(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const = 0;

 private:
  KV_Xform m_mapping;
  CUlMpxTexture::Adjustments m_adjust;
  int m_width = 1024, m_height = 1024;
};

// A colour parameter, optionally mixed with the texture of a child slot by
// an amount (the host's colour channels of two-colour textures).
class CUlMpxColorChannel {
 public:
  CUlMpxColorChannel(const CUlMpxContent& content, const wchar_t* color, const wchar_t* slot, const wchar_t* on, const wchar_t* amount);
  bool Evaluate(const KV_3dPoint& p, const KV_3dVector& dx, const KV_3dVector& dy, CUlMpxColor& out) const;

 private:
  CUlMpxColor m_color;
  std::unique_ptr<CUlMpxTextureEvaluator> m_texture;
  double m_amount = 1.0;
};

// The evaluator of a child texture in a slot, or null.
std::unique_ptr<CUlMpxTextureEvaluator> UlMpxChildEvaluator(const CUlMpxContent& content, const wchar_t* slot);
// Projection changers: of a content's "input-texture", or of a given source
// scaled by a multiplier.
CUlMpxTextureEvaluator* UlMpxNewProjectionEvaluator(const CUlMpxTexture& texture);
CUlMpxTextureEvaluator* UlMpxNewProjectionEvaluator(const CUlMpxTexture& texture, std::unique_ptr<CUlMpxTextureEvaluator> source,
                                                    float multiplier);
// The resample texture: its "texture" child on a grid, blurred on request.
CUlMpxTextureEvaluator* UlMpxNewResampleEvaluator(const CUlMpxTexture& texture);
// Image textures: a bitmap, and HDR or EXR images through their projection.
CUlMpxTextureEvaluator* UlMpxNewBitmapEvaluator(const CUlMpxTexture& texture);
CUlMpxTextureEvaluator* UlMpxNewHdrEvaluator(const CUlMpxTexture& texture);
CUlMpxColor UlMpxMix(const CUlMpxColor& a, const CUlMpxColor& b, double t);
