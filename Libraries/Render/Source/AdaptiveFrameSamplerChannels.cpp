// The diagnostic channel server of the N-succeed sampler: the compare image,
// the sample density and the successes left, as display bytes or floats.

#include <Orvex/Render/AdaptiveFrameSamplerNSucceed.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/MutexLock.h>
#include <Orvex/Render/FrameBufferDisplayDataServer.h>
#include <Orvex/Render/IToneMap.h>

#include "DisplayByteLayout.h"

namespace Orvex::Render {

namespace {

// Serves a sampler's three diagnostic images to a display, as bytes or as floats. GetBytes and
// GetFloats take the sampler's lock, wait for a test started ahead, then walk the image in row
// order. Value fetches each pixel's raw numbers and FullScale gives the number that counts as full
// brightness for the channel. ScaledByte and ScaledFloat turn the two into a clamped output. The
// server owns no pixels: it reads the sampler's records and compare image in place, so both are
// read under that lock.
typedef AdaptiveFrameSamplerNSucceed::DisplayDataServer ChannelServer;

// value / fullScale x 255 clamped to [0, 255] (NaN gives 0), truncated.
uint8_t ScaledByte(float value, float fullScale) {
  if (!(fullScale > 0.0f)) return 0;
  const float v = value * (255.0f / fullScale);
  // Negated on purpose: a comparison with NaN is false, so NaN returns here and never reaches the
  // cast.
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

// value / fullScale clamped to [0, 1] (NaN gives 0).
float ScaledFloat(float value, float fullScale) {
  if (!(fullScale > 0.0f)) return 0.0f;
  const float v = value / fullScale;
  if (!(v > 0.0f)) return 0.0f;
  return v >= 1.0f ? 1.0f : v;
}

}  // namespace

int ChannelServer::GetWidth() { return m_sampler != nullptr ? m_sampler->m_width : 0; }

int ChannelServer::GetHeight() { return m_sampler != nullptr ? m_sampler->m_height : 0; }

Mutex* ChannelServer::GetLock() { return m_sampler != nullptr ? &m_sampler->m_lock : nullptr; }

// The value shown as full brightness. Density is measured against the passes so far: after pass 3
// the scale is 4, so a total of 2 gives 2 x 63.75 = 127.5, stored as byte 127.
float ChannelServer::FullScale(int channel) const {
  switch (channel) {
    case kCompareImage:
      return 1.0f;
    case kSampleDensity:
      return static_cast<float>(m_sampler->m_lastPass) + 1.0f;
    default:
      return static_cast<float>(m_sampler->m_testInterval.load());
  }
}

// The two record channels are grey, and their alpha equals the full scale so that GetFloats
// divides it back to 1.
Color4f ChannelServer::Value(int channel, size_t i) const {
  if (channel == kCompareImage) return m_sampler->m_compareImage[i];
  const AFSampleData& record = m_sampler->m_records[i];
  const float v = channel == kSampleDensity ? record.total : record.successesLeft;
  return Color4f(v, v, v, FullScale(channel));
}

bool ChannelServer::GetBytes(IToneMap*, float, void* destination, ByteFormat format, uint64_t rowAlignment) {
  if (m_sampler == nullptr || destination == nullptr) return false;
  MutexLock guard(m_sampler->m_lock);
  // A test started ahead writes the compare image while its pass renders.
  m_sampler->WaitAheadTest();
  // SetDisplayChan takes no lock, so one copy serves both the range check and the loop.
  const int channel = m_channel;
  // Before the first pass result m_lastPass is -1, which would make the density scale 0.
  if (channel == kSampleDensity && m_sampler->m_lastPass < 0) return false;
  const ByteLayout* layout = LayoutOf(format);
  if (layout == nullptr) {
    ORVEX_ASSERT_FAIL("Unimplemented kByteFormat");
    return true;
  }
  // An unknown channel or a sampler without records still reports success, but leaves the
  // destination untouched.
  if (channel < kCompareImage || channel > kTaggedPixels || m_sampler->m_records == nullptr) return true;

  const int width = m_sampler->m_width, height = m_sampler->m_height;
  const uint64_t stride = FrameBufferDisplayDataServer::RowStride(format, width, rowAlignment);
  const float fullScale = FullScale(channel);
  for (int y = 0; y < height; ++y) {
    uint8_t* pixel = static_cast<uint8_t*>(destination) + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x, pixel += layout->bytes) {
      const Color4f v = Value(channel, static_cast<size_t>(y) * static_cast<size_t>(width) + x);
      pixel[layout->r] = ScaledByte(v.r, fullScale);
      pixel[layout->g] = ScaledByte(v.g, fullScale);
      pixel[layout->b] = ScaledByte(v.b, fullScale);
      if (layout->a >= 0) pixel[layout->a] = 255;
    }
  }
  return true;
}

bool ChannelServer::GetFloats(IToneMap*, float, float* destination, FloatFormat format) {
  ORVEX_ASSERT_AT(format == kFloatFormat_RGBA, "eFormat == kFloatFormat_RGBA", __FILE__, __LINE__,
                  "Unsupported pixel format in GetFloats()");
  if (m_sampler == nullptr || destination == nullptr) return false;
  MutexLock guard(m_sampler->m_lock);
  // A test started ahead writes the compare image while its pass renders.
  m_sampler->WaitAheadTest();
  const int channel = m_channel;
  if (channel == kSampleDensity && m_sampler->m_lastPass < 0) return false;
  if (channel < kCompareImage || channel > kTaggedPixels || m_sampler->m_records == nullptr) return true;

  const size_t count = ImagePixelCount(m_sampler->m_width, m_sampler->m_height);
  const float fullScale = FullScale(channel);
  for (size_t i = 0; i < count; ++i) {
    const Color4f v = Value(channel, i);
    for (int c = 0; c < 4; ++c) destination[4 * i + c] = ScaledFloat(v[c], fullScale);
  }
  return true;
}

}  // namespace Orvex::Render
