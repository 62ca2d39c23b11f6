// The wavelet-shrinkage denoise tone map.

#include <Orvex/Render/ToneMapDenoise.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Orvex::Render {

ToneMapDenoise::ToneMapDenoise() = default;
ToneMapDenoise::~ToneMapDenoise() = default;

void ToneMapDenoise::InitSession(int width, int height) {
  m_width = width;
  m_height = height;
  if (m_wavelet && (m_wavelet->GetWidth() != width || m_wavelet->GetHeight() != height)) m_wavelet.reset();
  if (!m_wavelet) m_wavelet.reset(new (std::nothrow) Wavelet_Daub97_Fast<Color4fSSE>());
  if (m_wavelet && !m_wavelet->Init(width, height, m_levels)) m_wavelet.reset();
}

void ToneMapDenoise::MapColors(Color4fSSE* in, Color4fSSE* out) {
  if (!m_wavelet || m_wavelet->GetData() == nullptr) return;
  const int width = m_wavelet->GetWidth(), height = m_wavelet->GetHeight();
  if (m_pass < 0) {
    // A sub-sampled pass holds fresh values only in the corners of its
    // blocks; filtering would smear stale pixels into them.
    if (in != out) std::memmove(static_cast<void*>(out), in, sizeof(Color4fSSE) * ImagePixelCount(width, height));
    return;
  }
  const int stride = m_wavelet->GetPaddedWidth(), paddedHeight = m_wavelet->GetPaddedHeight();
  Color4fSSE* data = m_wavelet->GetData();
  const Color4fSSE padding(0.0f, 0.0f, 0.0f, 1.0f);
  for (int y = 0; y < paddedHeight; ++y) {
    Color4fSSE* row = data + static_cast<size_t>(y) * stride;
    int x = 0;
    if (y < height) {
      std::memcpy(static_cast<void*>(row), in + static_cast<size_t>(y) * width, sizeof(Color4fSSE) * width);
      x = width;
    }
    std::fill(row + x, row + stride, padding);
  }

  m_wavelet->Forward(m_levels);
  m_wavelet->Threshold(m_threshold, -1);
  m_wavelet->Inverse(m_levels);

  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<void*>(out + static_cast<size_t>(y) * width), data + static_cast<size_t>(y) * stride,
                sizeof(Color4fSSE) * width);
}

}  // namespace Orvex::Render
