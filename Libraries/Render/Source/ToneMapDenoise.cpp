// The wavelet-shrinkage denoise tone map.

#include <Orvex/Render/ToneMapDenoise.h>

#include <Orvex/Render/OrderStatistic.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Orvex::Render {

namespace {

// Side, in coefficients of the finest diagonal band, of the blocks over
// which the noise is measured (16 x 16 pixels).
constexpr int kNoiseBlock = 8;
// A coefficient is shrunk by at most this many times the noise measured
// around it: pure noise almost never reaches it, and where the picture has
// no noise (a flat background, a converged pass) nothing is shrunk.
constexpr float kNoiseMultiple = 3.0f;
// The median of |n| over the standard deviation of a normal n.
constexpr float kMedianToSigma = 1.0f / 0.6745f;

// The square root with the sign kept: the picture's noise grows with its
// brightness, and the display's gamma shows dark areas magnified, so one
// threshold fits every brightness better after it.
float Compress(float x) { return std::copysign(std::sqrt(std::fabs(x)), x); }
float Expand(float y) { return std::copysign(y * y, y); }

// The non-negative garrote, lane by lane: c becomes c - t^2 / c where |c|
// exceeds t and 0 elsewhere. Like soft thresholding it removes what is
// below the noise, but it leaves coefficients far above it (edges, texture)
// nearly as they are instead of taking t off every one of them.
void Garrote(Color4fSSE& c, const Color4fSSE& t) {
  // Every lane's shrunk value is computed and then chosen, without a branch
  // for each (the ones not chosen, a division by zero among them, are
  // dropped), so the four lanes go as one vector.
  float shrunk[4], kept[4];
  for (int i = 0; i < 4; ++i) shrunk[i] = c[i] - t[i] * t[i] / c[i];
  for (int i = 0; i < 4; ++i) kept[i] = std::fabs(c[i]) > t[i] ? shrunk[i] : 0.0f;
  for (int i = 0; i < 4; ++i) c[i] = kept[i];
}

// The index i of a padded side read from a side of n samples reflected
// about its ends (n - 1 - k past the end, and so on).
int Mirror(int i, int n) {
  const int period = 2 * n;
  i %= period;
  return i < n ? i : period - 1 - i;
}

}  // namespace

ToneMapDenoise::ToneMapDenoise() = default;

ToneMapDenoise::~ToneMapDenoise() {
  if (m_ownsPoolReference) ReleaseImgOpWorkDispatch();
}

void ToneMapDenoise::UsePool(IImgOpWorkDispatch* pool) {
  if (m_ownsPoolReference) ReleaseImgOpWorkDispatch();
  m_ownsPoolReference = false;
  m_pool = pool;
}

void ToneMapDenoise::RunInBands(Stage stage, int count) {
  DispatchBands(Pool(), count, [this, stage](int begin, int end) { (this->*stage)(begin, end); });
}

IImgOpWorkDispatch* ToneMapDenoise::Pool() {
  if (m_pool == nullptr && !m_ownsPoolReference) {
    m_pool = AcquireImgOpWorkDispatch();
    m_ownsPoolReference = m_pool != nullptr;
  }
  return m_pool;
}

void ToneMapDenoise::InitSession(int width, int height) {
  m_width = width;
  m_height = height;
  if (m_wavelet && (m_wavelet->GetWidth() != width || m_wavelet->GetHeight() != height)) m_wavelet.reset();
  if (!m_wavelet) m_wavelet.reset(new (std::nothrow) Wavelet_Daub97_Fast<Color4fSSE>());
  if (m_wavelet && !m_wavelet->Init(width, height, m_levels)) m_wavelet.reset();
}

void ToneMapDenoise::MeasureNoise() {
  const int stride = m_wavelet->GetPaddedWidth();
  const int bandWidth = stride / 2, bandHeight = m_wavelet->GetPaddedHeight() / 2;
  m_noiseColumns = std::max(1, (bandWidth + kNoiseBlock - 1) / kNoiseBlock);
  m_noiseRows = std::max(1, (bandHeight + kNoiseBlock - 1) / kNoiseBlock);
  m_noise.assign(static_cast<size_t>(m_noiseColumns) * static_cast<size_t>(m_noiseRows), Color4fSSE(0, 0, 0, 0));
  // With the pass before at hand, the change since it measures every block
  // (MeasureNoiseBetweenPasses): the details' measure would be replaced.
  if (!m_hasPrevious) RunInBands(&ToneMapDenoise::MeasureNoiseRows, m_noiseRows);
}

void ToneMapDenoise::MeasureNoiseRows(int begin, int end) {
  const int stride = m_wavelet->GetPaddedWidth();
  const int bandWidth = stride / 2, bandHeight = m_wavelet->GetPaddedHeight() / 2;
  const Color4fSSE* data = m_wavelet->GetData();
  float magnitudes[kNoiseBlock * kNoiseBlock];
  for (int by = begin; by < end; ++by)
    for (int bx = 0; bx < m_noiseColumns; ++bx) {
      Color4fSSE& sigma = m_noise[static_cast<size_t>(by) * m_noiseColumns + bx];
      for (int channel = 0; channel < 4; ++channel) {
        int count = 0;
        for (int y = by * kNoiseBlock; y < std::min(bandHeight, (by + 1) * kNoiseBlock); ++y)
          for (int x = bx * kNoiseBlock; x < std::min(bandWidth, (bx + 1) * kNoiseBlock); ++x)
            magnitudes[count++] =
                std::fabs(data[static_cast<size_t>(bandHeight + y) * stride + static_cast<size_t>(bandWidth + x)][channel]);
        if (count == 0) continue;
        std::nth_element(magnitudes, magnitudes + count / 2, magnitudes + count);
        sigma[channel] = magnitudes[count / 2] * kMedianToSigma;
      }
    }
}

void ToneMapDenoise::InitPass(int pass) {
  // Only this thread writes the word, so its own last value is at hand.
  const uint64_t last = m_passOfRun.load(std::memory_order_relaxed);
  uint32_t run = static_cast<uint32_t>(last >> 32);
  if (pass <= static_cast<int32_t>(static_cast<uint32_t>(last))) ++run;
  m_passOfRun.store(static_cast<uint64_t>(run) << 32 | static_cast<uint32_t>(pass), std::memory_order_relaxed);
}

void ToneMapDenoise::TrackPasses(const Color4fSSE* in) {
  if (m_pass != m_latestPass || m_run != m_latestRun) {
    m_hasPrevious = m_run == m_latestRun && m_pass == m_latestPass + 1 && !m_latest.empty();
    std::swap(m_previous, m_latest);
    m_latestPass = m_pass;
    m_latestRun = m_run;
  }
  const size_t count = ImagePixelCount(m_wavelet->GetWidth(), m_wavelet->GetHeight());
  m_latest.resize(count);
  const size_t width = static_cast<size_t>(m_wavelet->GetWidth());
  DispatchBands(Pool(), m_wavelet->GetHeight(), [&](int begin, int end) {
    for (size_t i = static_cast<size_t>(begin) * width; i < static_cast<size_t>(end) * width; ++i)
      m_latest[i] = Color4fSSE(Compress(in[i].r), Compress(in[i].g), Compress(in[i].b), in[i].a);
  });
  if (m_previous.size() != count) m_hasPrevious = false;
}

// In bands of blocks rather than of block rows: a picture has few block
// rows (20 for 320 pixel rows), which eight bands would share unevenly.
void ToneMapDenoise::MeasureNoiseBetweenPasses() {
  RunInBands(&ToneMapDenoise::MeasureNoiseBetweenPassesBlocks, m_noiseRows * m_noiseColumns);
}

void ToneMapDenoise::MeasureNoiseBetweenPassesBlocks(int begin, int end) {
  // One more sample moves a pixel's mean by its deviation over the passes
  // done, while the mean's own noise falls only with their square root: the
  // mean's noise is the change's times the square root of the pass.
  const int width = m_wavelet->GetWidth(), height = m_wavelet->GetHeight();
  const float scale = kMedianToSigma * std::sqrt(static_cast<float>(std::max(m_pass, 1)));
  const int side = 2 * kNoiseBlock;
  const size_t count = static_cast<size_t>(side) * side;
  // The picture's column of every padded column, found once rather than for
  // every pixel and channel of every block.
  std::vector<int> columns(static_cast<size_t>(m_noiseColumns) * side);
  for (size_t x = 0; x < columns.size(); ++x) columns[x] = Mirror(static_cast<int>(x), width);
  // The block's changes, channel by channel, each in the order of its pixels.
  std::vector<float> changes(4 * count);
  std::vector<uint32_t> keys(count);
  for (int block = begin; block < end; ++block) {
    const int by = block / m_noiseColumns, bx = block % m_noiseColumns;
    size_t i = 0;
    for (int y = by * side; y < (by + 1) * side; ++y) {
      const Color4fSSE* latest = m_latest.data() + static_cast<size_t>(Mirror(y, height)) * width;
      const Color4fSSE* previous = m_previous.data() + static_cast<size_t>(Mirror(y, height)) * width;
      for (int x = bx * side; x < (bx + 1) * side; ++x, ++i) {
        const int at = columns[static_cast<size_t>(x)];
        for (int channel = 0; channel < 4; ++channel)
          changes[channel * count + i] = std::fabs(latest[at][channel] - previous[at][channel]);
      }
    }
    Color4fSSE& sigma = m_noise[static_cast<size_t>(block)];
    for (int channel = 0; channel < 4; ++channel)
      sigma[channel] = KthSmallestNonNegative(changes.data() + channel * count, count, count / 2, keys.data()) * scale;
  }
}

void ToneMapDenoise::ShrinkDetails() { RunInBands(&ToneMapDenoise::ShrinkDetailsRows, m_wavelet->GetPaddedHeight()); }

// The levels' detail bands do not overlap (each level's lie outside the
// next one's region), so a band of rows takes its rows of every level.
void ToneMapDenoise::ShrinkDetailsRows(int begin, int end) {
  const int paddedWidth = m_wavelet->GetPaddedWidth(), paddedHeight = m_wavelet->GetPaddedHeight();
  Color4fSSE* data = m_wavelet->GetData();
  const float cap = std::max(m_threshold, 0.0f);
  auto threshold = [cap](const Color4fSSE& sigma) {
    return Color4fSSE(std::min(cap, kNoiseMultiple * sigma.r), std::min(cap, kNoiseMultiple * sigma.g),
                      std::min(cap, kNoiseMultiple * sigma.b), std::min(cap, kNoiseMultiple * sigma.a));
  };
  // Every block's own threshold, made once rather than for each coefficient.
  std::vector<Color4fSSE> thresholds(m_noise.size());
  for (size_t i = 0; i < m_noise.size(); ++i) thresholds[i] = threshold(m_noise[i]);
  // The first and last block column under each column of a level's band.
  std::vector<int> lefts, rights;
  for (int level = 0; level < m_levels; ++level) {
    const int regionWidth = paddedWidth >> level, regionHeight = paddedHeight >> level;
    const int bandWidth = regionWidth / 2, bandHeight = regionHeight / 2;
    if (bandWidth <= 0 || bandHeight <= 0) break;
    // A coefficient of this level stands for a square of 2^(level + 1)
    // pixels a side; it takes the least noise of the blocks under it, so
    // that no coarse coefficient reaching into a clean area is shrunk by a
    // neighbour's noise.
    const int pixels = 2 << level;
    lefts.resize(static_cast<size_t>(bandWidth));
    rights.resize(static_cast<size_t>(bandWidth));
    for (int x = 0; x < bandWidth; ++x) {
      lefts[static_cast<size_t>(x)] = std::min(m_noiseColumns - 1, x * pixels / (2 * kNoiseBlock));
      rights[static_cast<size_t>(x)] = std::min(m_noiseColumns - 1, ((x + 1) * pixels - 1) / (2 * kNoiseBlock));
    }
    for (int y = begin; y < std::min(end, regionHeight); ++y) {
      Color4fSSE* row = data + static_cast<size_t>(y) * paddedWidth;
      const int top = std::min(m_noiseRows - 1, (y % bandHeight) * pixels / (2 * kNoiseBlock));
      const int bottom = std::min(m_noiseRows - 1, ((y % bandHeight + 1) * pixels - 1) / (2 * kNoiseBlock));
      for (int x = y < bandHeight ? bandWidth : 0; x < regionWidth; ++x) {
        // x lies below twice the band's width.
        const size_t column = static_cast<size_t>(x < bandWidth ? x : x - bandWidth);
        const int left = lefts[column];
        const int right = rights[column];
        const size_t first = static_cast<size_t>(top) * m_noiseColumns + left;
        if (top == bottom && left == right) {
          // Under one block (every coefficient of the finer levels): its
          // threshold as made above.
          Garrote(row[x], thresholds[first]);
          continue;
        }
        Color4fSSE sigma = m_noise[first];
        for (int by = top; by <= bottom; ++by)
          for (int bx = left; bx <= right; ++bx) {
            const Color4fSSE& block = m_noise[static_cast<size_t>(by) * m_noiseColumns + bx];
            for (int channel = 0; channel < 4; ++channel) sigma[channel] = std::min(sigma[channel], block[channel]);
          }
        Garrote(row[x], threshold(sigma));
      }
    }
  }
}

void ToneMapDenoise::MapColors(Color4fSSE* in, Color4fSSE* out) {
  if (!m_wavelet || m_wavelet->GetData() == nullptr) return;
  // One reading of the pass for the whole picture.
  const uint64_t passOfRun = m_passOfRun.load(std::memory_order_relaxed);
  m_pass = static_cast<int32_t>(static_cast<uint32_t>(passOfRun));
  m_run = static_cast<uint32_t>(passOfRun >> 32);
  const int width = m_wavelet->GetWidth(), height = m_wavelet->GetHeight();
  if (m_pass < 0) {
    // A sub-sampled pass holds fresh values only in the corners of its
    // blocks; filtering would smear stale pixels into them.
    if (in != out) std::memmove(static_cast<void*>(out), in, sizeof(Color4fSSE) * ImagePixelCount(width, height));
    return;
  }
  const int stride = m_wavelet->GetPaddedWidth(), paddedHeight = m_wavelet->GetPaddedHeight();
  Color4fSSE* data = m_wavelet->GetData();
  // The padding mirrors the picture: a plain border (black, say) would be an
  // edge that every level's thresholding smears back into the picture.
  // The picture's square roots are kept for the next pass's noise measure;
  // the padded buffer takes them from there rather than taking them again.
  TrackPasses(in);
  const Color4fSSE* compressed = m_latest.data();
  DispatchBands(Pool(), paddedHeight, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      Color4fSSE* row = data + static_cast<size_t>(y) * stride;
      const Color4fSSE* source = compressed + static_cast<size_t>(Mirror(y, height)) * width;
      std::memcpy(static_cast<void*>(row), source, sizeof(Color4fSSE) * static_cast<size_t>(width));
      for (int x = width; x < stride; ++x) row[x] = source[Mirror(x, width)];
    }
  });

  m_wavelet->UsePool(Pool());
  m_wavelet->Forward(m_levels);
  MeasureNoise();
  if (m_hasPrevious) MeasureNoiseBetweenPasses();
  ShrinkDetails();
  m_wavelet->Inverse(m_levels);

  DispatchBands(Pool(), height, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const Color4fSSE* row = data + static_cast<size_t>(y) * stride;
      Color4fSSE* target = out + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x)
        target[x] = Color4fSSE(Expand(row[x].r), Expand(row[x].g), Expand(row[x].b), row[x].a);
    }
  });
}

}  // namespace Orvex::Render
