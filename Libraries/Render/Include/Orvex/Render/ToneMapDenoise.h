#pragma once
// Removes noise from a progressively rendered float RGBA image by wavelet
// shrinkage: a six-level 9/7 wavelet transform of the colour's square root,
// soft thresholding of every detail coefficient, and the inverse transform
// (the alpha is transformed as it stands), over a buffer whose padding
// mirrors the picture.
// A coefficient is shrunk by the threshold, but never by more than three
// times the noise measured around it (from the finest diagonal details of
// each 16 x 16 pixel block), so the threshold takes noise away while the
// picture has some and leaves flat areas, sharp edges and converged passes
// as they are.

#include <memory>
#include <vector>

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
  // The noise of every block, per colour channel, from the transformed
  // buffer.
  void MeasureNoise();
  // Soft-thresholds the detail coefficients of every level.
  void ShrinkDetails();

  int m_width = 0;
  int m_height = 0;
  int m_pass = 0;
  std::unique_ptr<WaveletBase<Color4fSSE>> m_wavelet;
  int m_levels = 6;
  float m_threshold = 0.0f;
  std::vector<Color4fSSE> m_noise;
  int m_noiseColumns = 0;
  int m_noiseRows = 0;
};

}  // namespace Orvex::Render
