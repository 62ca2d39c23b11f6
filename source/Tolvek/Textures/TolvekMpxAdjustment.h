#pragma once
// The render kit's colour adjustments (invert, grey scale, multiplier,
// clamping, gain, gamma, saturation, hue shift, flips) as one
// "TextureMpxAdjustment" shader. Standalone it translates a texture
// adjustment content whose input is its "input-texture" child; wrapping, it
// is made by a texture translator whose type is not used directly, reads
// that texture's adjustment settings and takes the wrapped translator's own
// shader as input.

#include "Textures/TolvekTexture.h"

class CTolvekMpxAdjustment : public CTolvekTexture {
 public:
  CTolvekMpxAdjustment(ITolvekSceneServer* sceneServer, void* parent);
  ~CTolvekMpxAdjustment() override;

  bool CreateShader(const CUlMpxContent& content) override;
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // Wrapping: the identity; standalone: the content's local mapping.
  bool GetLocalTransform(const CUlMpxContent& content, IParameter* parameter) override;

  // Creates the shader; with a wrapped translator the wrapper reads that
  // texture's adjustments and takes its own shader as input.
  virtual bool CreateForTexture(const CUlMpxContent& content, CTolvekTexture* wrapped);
  virtual bool SetTextureParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetFlipUParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetFlipVParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetInvertParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetGrayScaleParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetMultiplierParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetClampParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetClampMinParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetClampMaxParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetScaleToClampParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetGainParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetGammaParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetSaturationParameter(const CUlMpxContent& content, IParameter* parameter);
  virtual bool SetHueShiftParameter(const CUlMpxContent& content, IParameter* parameter);

  bool IsWrapping() const { return m_bWrapping; }
  // A hue shift in radians as degrees in [0, 360]: the remainder of a
  // whole turn, a negative shift counted from 360.
  static float HueShiftDegrees(double radians);

 private:
  bool SetTreatAsHDRParameter(const CUlMpxContent& content, IParameter* parameter);

  bool m_bWrapping = false;
  CTolvekTexture* m_pWrapped = nullptr;
  IShader* m_pFallbackShader = nullptr;
};
