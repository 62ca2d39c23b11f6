#pragma once
// Removes noise from a progressively rendered float RGBA image by wavelet
// shrinkage: a six-level 9/7 wavelet transform, soft thresholding of every
// detail coefficient with one threshold, and the inverse transform.

#include <memory>

#include <Orvex/Render/IToneMap.h>
#include <Orvex/Render/Wavelet.h>

namespace Orvex::Render {

class ToneMapDenoise : public IToneMap {
 public:
  ToneMapDenoise();
  ~ToneMapDenoise() override;
  ToneMapDenoise(const ToneMapDenoise&) = delete;
  ToneMapDenoise& operator=(const ToneMapDenoise&) = delete;

  void SetThreshold(float threshold) { m_threshold = threshold; }
  float GetThreshold() const { return m_threshold; }
  int GetLevels() const { return m_levels; }
  // The transform of the current session; null before the first InitSession.
  WaveletBase<Color4fSSE>* GetWavelet() { return m_wavelet.get(); }

  // Replaces the transform when the size changed and reallocates its buffer.
  void InitSession(int width, int height) override;
  void InitPass(int pass) override { m_pass = pass; }
  void Shutdown() override { m_wavelet.reset(); }
  // Nothing happens before the first InitSession; a sub-sampled (negative)
  // pass copies in to out unchanged.
  void MapColors(Color4fSSE* in, Color4fSSE* out) override;

 private:
  int m_width = 0;
  int m_height = 0;
  int m_pass = 0;
  std::unique_ptr<WaveletBase<Color4fSSE>> m_wavelet;
  int m_levels = 6;
  float m_threshold = 0.0f;
};

}  // namespace Orvex::Render
