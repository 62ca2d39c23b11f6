#pragma once
// Two-dimensional discrete wavelet transforms over an image of pixels of
// type T (instantiated for Color4fSSE, so the four channels of a pixel are
// transformed together). The buffer is padded to a multiple of 2^levels in
// both directions. After each forward level the low-pass band of that level
// occupies the top-left quarter of the region the level worked on.

namespace Orvex::Render {

class IImgOpWorkDispatch;

template <typename T>
class IWavelet {
 public:
  virtual ~IWavelet() {}
  // Reallocates the buffer for a width x height image transformed over the
  // given number of levels. False when the buffer cannot be allocated.
  virtual bool Init(int width, int height, int levels) = 0;
  virtual bool Forward(int levels) = 0;
  virtual bool Inverse(int levels) = 0;
  virtual int GetLevelsTransformed() = 0;
  // Soft-thresholds every detail coefficient (level < 0) or those of one
  // level; false for a level at or beyond the transformed depth.
  virtual bool Threshold(float threshold, int level) = 0;
  // Padded-width x padded-height pixels, row-major.
  virtual T* GetData() = 0;
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual int GetPaddedWidth() = 0;
  virtual int GetPaddedHeight() = 0;
};

template <typename T>
class WaveletBase : public IWavelet<T> {
 public:
  WaveletBase() = default;
  ~WaveletBase() override;
  WaveletBase(const WaveletBase&) = delete;
  WaveletBase& operator=(const WaveletBase&) = delete;

  bool Init(int width, int height, int levels) override;
  bool Forward(int levels) override;
  bool Inverse(int levels) override;
  int GetLevelsTransformed() override { return m_levelsTransformed; }
  bool Threshold(float threshold, int level) override;
  T* GetData() override { return m_data; }
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  int GetPaddedWidth() override { return m_paddedWidth; }
  int GetPaddedHeight() override { return m_paddedHeight; }
  // How often both padded sides can be halved while non-zero and even.
  int GetMaxLevels() const { return m_maxLevels; }
  // The pool the rows and columns of a level are transformed on in bands
  // (null: this thread); the caller keeps it alive. Every value is the
  // same on any number of threads.
  void UsePool(IImgOpWorkDispatch* pool) { m_pool = pool; }

  // One level on the top-left (padded width >> level) x (padded height >>
  // level) region; false when the region is empty.
  virtual bool ForwardLevel(int level) = 0;
  virtual bool InverseLevel(int level) = 0;

 protected:
  void Free();

  T* m_data = nullptr;
  // Room for the transform of one level (as large as the padded buffer),
  // kept with it so that a pass allocates nothing.
  T* m_scratch = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_paddedWidth = 0;
  int m_paddedHeight = 0;
  int m_maxLevels = 0;
  int m_levelsTransformed = 0;
  IImgOpWorkDispatch* m_pool = nullptr;
};

// The Cohen-Daubechies-Feauveau 9/7 biorthogonal wavelet computed by lifting,
// with whole-sample symmetric extension at the ends.
template <typename T>
class Wavelet_Daub97_Fast : public WaveletBase<T> {
 public:
  bool ForwardLevel(int level) override;
  bool InverseLevel(int level) override;
};

}  // namespace Orvex::Render
