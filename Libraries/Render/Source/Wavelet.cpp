// The wavelet buffer, thresholding and the 9/7 lifting transform.

#include <Orvex/Render/Wavelet.h>

#include <Orvex/Render/ImgOpWorkDispatch.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <Orvex/Color.h>
#include <Orvex/IAssertHandler.h>

namespace Orvex::Render {

namespace {

constexpr float kAlpha = -1.5861343f;
constexpr float kBeta = -0.052980117f;
constexpr float kGamma = 0.88291109f;
constexpr float kDelta = 0.44350687f;
constexpr float kK = 1.1496044f;
constexpr float kInvK = 0.8698644f;
constexpr int kMaxLevels = 30;

// Rounds a side up to the next multiple of 2^levels.
int PadSide(int side, int levels) {
  const long long step = 1LL << levels;
  const long long padded = (static_cast<long long>(side) + step - 1) / step * step;
  return padded > 0x7fffffff ? -1 : static_cast<int>(padded);
}

// A sequence of n elements, each a line of `length` pixels; element k starts
// at base + k * stride. A row pass uses one-pixel lines, a column pass whole
// row segments, so one lifting code serves both directions.
template <typename T>
struct Lines {
  T* base;
  int n;
  ptrdiff_t stride;
  int length;

  T* operator[](int k) const { return base + k * stride; }
};

// x += c (a + b) for one pixel.
template <typename T>
inline void AddScaled(T& x, const T& a, const T& b, float c) {
  T sum = a;
  sum += b;
  sum *= c;
  x += sum;
}

// x[k] += c (x[a] + x[b]) over one line.
template <typename T>
void AddScaledPair(T* x, const T* a, const T* b, float c, int length) {
  for (int i = 0; i < length; ++i) AddScaled(x[i], a[i], b[i], c);
}

// Odd elements from their even neighbours (predict).
template <typename T>
void LiftOdd(const Lines<T>& x, float c) {
  if (x.length == 1) {
    // A row's lines are single pixels: one pixel at a time, without a call
    // and a loop for each.
    for (int k = 1; k + 1 < x.n; k += 2) AddScaled(*x[k], *x[k - 1], *x[k + 1], c);
    if (x.n % 2 == 0) AddScaled(*x[x.n - 1], *x[x.n - 2], *x[x.n - 2], c);
    return;
  }
  for (int k = 1; k + 1 < x.n; k += 2) AddScaledPair(x[k], x[k - 1], x[k + 1], c, x.length);
  if (x.n % 2 == 0) AddScaledPair(x[x.n - 1], x[x.n - 2], x[x.n - 2], c, x.length);
}

// Even elements from their odd neighbours (update).
template <typename T>
void LiftEven(const Lines<T>& x, float c) {
  if (x.length == 1) {
    AddScaled(*x[0], *x[1], *x[1], c);
    for (int k = 2; k + 1 < x.n; k += 2) AddScaled(*x[k], *x[k - 1], *x[k + 1], c);
    if (x.n % 2 == 1) AddScaled(*x[x.n - 1], *x[x.n - 2], *x[x.n - 2], c);
    return;
  }
  AddScaledPair(x[0], x[1], x[1], c, x.length);
  for (int k = 2; k + 1 < x.n; k += 2) AddScaledPair(x[k], x[k - 1], x[k + 1], c, x.length);
  if (x.n % 2 == 1) AddScaledPair(x[x.n - 1], x[x.n - 2], x[x.n - 2], c, x.length);
}

template <typename T>
void ScaleLine(T* dst, const T* src, float k, int length) {
  for (int i = 0; i < length; ++i) {
    dst[i] = src[i];
    dst[i] *= k;
  }
}

// Moves every sequence between interleaved order (even, odd, even, ...) and
// packed order (low-pass half, then high-pass half), scaling low-pass
// samples by K and high-pass ones by 1 / K on the way in and back on the way
// out. scratch holds n x length pixels.
template <typename T>
void Reorder(const Lines<T>& x, T* scratch, bool toPacked) {
  const int lowCount = (x.n + 1) / 2;
  const ptrdiff_t length = x.length;
  if (length == 1) {
    // Single pixels: the halves go pixel by pixel, without a call for each.
    for (int k = 0; k < x.n; ++k) {
      const bool low = k % 2 == 0;
      const int packed = low ? k / 2 : lowCount + k / 2;
      if (toPacked) {
        scratch[packed] = *x[k];
        scratch[packed] *= low ? kK : kInvK;
      } else {
        scratch[k] = *x[packed];
        scratch[k] *= low ? kInvK : kK;
      }
    }
  } else {
    for (int k = 0; k < x.n; ++k) {
      const bool low = k % 2 == 0;
      const int packed = low ? k / 2 : lowCount + k / 2;
      if (toPacked)
        ScaleLine(scratch + packed * length, x[k], low ? kK : kInvK, x.length);
      else
        ScaleLine(scratch + k * length, x[packed], low ? kInvK : kK, x.length);
    }
  }
  // Lines that follow each other in memory (a row's pixels) go back in one copy.
  if (x.stride == length) {
    std::memcpy(static_cast<void*>(x[0]), scratch, sizeof(T) * length * x.n);
    return;
  }
  for (int k = 0; k < x.n; ++k) std::memcpy(static_cast<void*>(x[k]), scratch + k * length, sizeof(T) * length);
}

template <typename T>
void ForwardLift(const Lines<T>& x, T* scratch) {
  if (x.n < 2) return;
  LiftOdd(x, kAlpha);
  LiftEven(x, kBeta);
  LiftOdd(x, kGamma);
  LiftEven(x, kDelta);
  Reorder(x, scratch, true);
}

template <typename T>
void InverseLift(const Lines<T>& x, T* scratch) {
  if (x.n < 2) return;
  Reorder(x, scratch, false);
  LiftEven(x, -kDelta);
  LiftOdd(x, -kGamma);
  LiftEven(x, -kBeta);
  LiftOdd(x, -kAlpha);
}

// Runs a 1-D lift over every row of the region, then over its columns (as
// whole row segments at once), each in bands on the pool: a band of rows
// uses the scratch of its rows, a band of columns the scratch of its
// columns, so the bands share nothing. scratch holds width x height pixels
// (the buffer's own, kept from pass to pass: every line is written before it
// is read, so it needs no clearing).
template <typename T, typename Lift>
bool TransformRegion(IImgOpWorkDispatch* pool, T* data, T* scratch, int paddedWidth, int width, int height,
                     Lift lift) {
  if (width <= 0 || height <= 0 || scratch == nullptr) return false;
  DispatchBands(pool, height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y)
      lift(Lines<T>{data + static_cast<ptrdiff_t>(y) * paddedWidth, width, 1, 1},
           scratch + static_cast<ptrdiff_t>(y) * width);
  });
  DispatchBands(pool, width, [&](int begin, int end) {
    lift(Lines<T>{data + begin, height, paddedWidth, end - begin}, scratch + static_cast<ptrdiff_t>(begin) * height);
  });
  return true;
}

// sign(c) x max(|c| - t, 0) in every channel; a NaN difference gives 0.
void SoftThreshold(Color4fSSE& c, float t) {
  for (int i = 0; i < 4; ++i) {
    const float d = std::fabs(c[i]) - t;
    c[i] = d > 0.0f ? std::copysign(d, c[i]) : 0.0f;
  }
}

}  // namespace

template <typename T>
WaveletBase<T>::~WaveletBase() {
  Free();
}

template <typename T>
void WaveletBase<T>::Free() {
  if (m_data != nullptr) T::Deallocate(m_data);
  if (m_scratch != nullptr) T::Deallocate(m_scratch);
  m_data = m_scratch = nullptr;
  m_width = m_height = m_paddedWidth = m_paddedHeight = m_maxLevels = m_levelsTransformed = 0;
}

template <typename T>
bool WaveletBase<T>::Init(int width, int height, int levels) {
  Free();
  m_width = std::max(0, width);
  m_height = std::max(0, height);
  levels = std::clamp(levels, 0, kMaxLevels);
  const int paddedWidth = PadSide(m_width, levels);
  const int paddedHeight = PadSide(m_height, levels);
  if (paddedWidth < 0 || paddedHeight < 0) return false;
  const size_t count = static_cast<size_t>(paddedWidth) * static_cast<size_t>(paddedHeight);
  if (count > 0) {
    m_data = T::Allocate(count);
    m_scratch = T::Allocate(count);
    if (m_data == nullptr || m_scratch == nullptr) {
      if (m_data != nullptr) T::Deallocate(m_data);
      if (m_scratch != nullptr) T::Deallocate(m_scratch);
      m_data = m_scratch = nullptr;
      return false;
    }
  }
  m_paddedWidth = paddedWidth;
  m_paddedHeight = paddedHeight;
  for (int w = paddedWidth, h = paddedHeight; w > 0 && h > 0 && w % 2 == 0 && h % 2 == 0; w /= 2, h /= 2)
    ++m_maxLevels;
  return true;
}

template <typename T>
bool WaveletBase<T>::Forward(int levels) {
  ORVEX_ASSERT_AT(m_levelsTransformed == 0, "_levels_transformed==0", __FILE__, __LINE__, nullptr);
  for (int level = 0; level < levels; ++level) ForwardLevel(level);
  m_levelsTransformed = levels;
  return true;
}

template <typename T>
bool WaveletBase<T>::Inverse(int levels) {
  ORVEX_ASSERT_AT(levels <= m_levelsTransformed, "nLevels <= _levels_transformed", __FILE__, __LINE__, nullptr);
  for (int level = levels - 1; level >= 0; --level) InverseLevel(level);
  m_levelsTransformed = 0;
  return true;
}

template <typename T>
bool WaveletBase<T>::Threshold(float threshold, int level) {
  if (level >= m_levelsTransformed) return false;
  const int outer = level < 0 ? 0 : level;
  const int inner = level < 0 ? m_levelsTransformed : level + 1;
  const int regionWidth = m_paddedWidth >> outer, regionHeight = m_paddedHeight >> outer;
  const int keepWidth = m_paddedWidth >> inner, keepHeight = m_paddedHeight >> inner;
  for (int y = 0; y < regionHeight; ++y) {
    T* row = m_data + static_cast<ptrdiff_t>(y) * m_paddedWidth;
    for (int x = y < keepHeight ? keepWidth : 0; x < regionWidth; ++x) SoftThreshold(row[x], threshold);
  }
  return true;
}

template <typename T>
bool Wavelet_Daub97_Fast<T>::ForwardLevel(int level) {
  if (level < 0 || level > kMaxLevels || this->m_data == nullptr) return false;
  return TransformRegion(this->m_pool, this->m_data, this->m_scratch, this->m_paddedWidth, this->m_paddedWidth >> level,
                         this->m_paddedHeight >> level,
                         [](const Lines<T>& x, T* scratch) { ForwardLift(x, scratch); });
}

template <typename T>
bool Wavelet_Daub97_Fast<T>::InverseLevel(int level) {
  if (level < 0 || level > kMaxLevels || this->m_data == nullptr) return false;
  return TransformRegion(this->m_pool, this->m_data, this->m_scratch, this->m_paddedWidth, this->m_paddedWidth >> level,
                         this->m_paddedHeight >> level,
                         [](const Lines<T>& x, T* scratch) { InverseLift(x, scratch); });
}

template class WaveletBase<Color4fSSE>;
template class Wavelet_Daub97_Fast<Color4fSSE>;

}  // namespace Orvex::Render
