#pragma once
// Removes noise from a progressively rendered float RGBA image by wavelet
// shrinkage: a six-level 9/7 wavelet transform of the colour's square root,
// shrinkage of every detail coefficient, and the inverse transform
// (the alpha is transformed as it stands), over a buffer whose padding
// mirrors the picture.
// A coefficient's threshold is the one set, but never more than three
// times the noise measured around it, in each 16 x 16 pixel block: from how
// much the block changed since the pass before (noise changes, texture
// detail does not), or, at the first pass of a run, from the finest
// diagonal details. The shrinkage is the non-negative garrote (c - t^2 / c
// above the threshold t, 0 below). So noise goes while the picture has
// some, and flat areas, sharp edges, textures and converged pixels stay as
// they are. The transforms, the noise measures and the shrinkage run in
// bands on the image-operation pool (every value is computed as on one
// thread).
// Threads: InitPass on the render thread; the rest on the thread that maps
// the pictures (the display thread).

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <Orvex/Render/IToneMap.h>
#include <Orvex/Render/ImgOpWorkDispatch.h>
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
  // Render thread. A pass number that does not grow starts a new run: the
  // picture of the run before is no pass before.
  void InitPass(int pass) override;
  void Shutdown() override { m_wavelet.reset(); }
  // Nothing happens before the first InitSession; a sub-sampled (negative)
  // pass copies in to out unchanged.
  void MapColors(Color4fSSE* in, Color4fSSE* out) override;
  // The pool the bands run on instead of the process-wide one (which the
  // first MapColors acquires otherwise); the caller keeps it alive.
  void UsePool(IImgOpWorkDispatch* pool);

 private:
  // Keeps the picture of this pass (its square roots) and the one of the
  // pass before, when the passes follow each other.
  void TrackPasses(const Color4fSSE* in);
  // The noise of every block, per colour channel, from the transformed
  // buffer's finest diagonal details.
  void MeasureNoise();
  // The same from how much the block changed since the pass before, which
  // texture detail does not and noise does.
  void MeasureNoiseBetweenPasses();
  // Soft-thresholds the detail coefficients of every level.
  void ShrinkDetails();
  // The three above over the block rows (the blocks, row by row, for the
  // change's measure; the padded rows for the shrinkage) [begin, end):
  // bands of one stage write disjoint values.
  void MeasureNoiseRows(int begin, int end);
  void MeasureNoiseBetweenPassesBlocks(int begin, int end);
  void ShrinkDetailsRows(int begin, int end);
  using Stage = void (ToneMapDenoise::*)(int, int);
  // Runs the stage over [0, count) in one band per thread of the pool, or
  // in one band here without a pool.
  void RunInBands(Stage stage, int count);
  // The pool set, or the process-wide one (acquired on the first call).
  IImgOpWorkDispatch* Pool();

  int m_width = 0;
  int m_height = 0;
  // The pass InitPass set and the number of its run, in one word (the run
  // above the pass's 32 bits): the render thread sets it while the display
  // thread maps, which reads it once per MapColors into m_pass and m_run.
  std::atomic<uint64_t> m_passOfRun{0};
  int m_pass = 0;
  uint32_t m_run = 0;
  std::unique_ptr<WaveletBase<Color4fSSE>> m_wavelet;
  int m_levels = 6;
  float m_threshold = 0.0f;
  std::vector<Color4fSSE> m_noise;
  int m_noiseColumns = 0;
  int m_noiseRows = 0;
  std::vector<Color4fSSE> m_latest;
  std::vector<Color4fSSE> m_previous;
  int m_latestPass = -2;
  uint32_t m_latestRun = 0;
  bool m_hasPrevious = false;
  IImgOpWorkDispatch* m_pool = nullptr;
  bool m_ownsPoolReference = false;
};

}  // namespace Orvex::Render
