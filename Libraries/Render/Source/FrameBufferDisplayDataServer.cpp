// The display data server: float refresh, gamma table and display conversion.

#include <Orvex/Render/FrameBufferDisplayDataServer.h>

#include <algorithm>
#include <cmath>
#include <new>

#include <Orvex/IAssertHandler.h>
#include <Orvex/MutexLock.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IToneMap.h>
#include <Orvex/Render/ImgOpWorkDispatch.h>

#include "DisplayByteLayout.h"
#include "PixelOps.h"

namespace Orvex::Render {

namespace {

// 65535 x the component, clamped to [0, 65535] (NaN gives 0) and truncated.
int SixteenBit(float component) {
  const float v = 65535.0f * component;
  if (!(v > 0.0f)) return 0;
  if (v >= 65535.0f) return 65535;
  return static_cast<int>(v);
}

// The source's count pixels divided by alpha, or scaled by the factor, into
// the destination.
void ScalePixels(const Color4fSSE* source, Color4fSSE* destination, size_t count, bool normalize, float factor) {
  if (normalize) {
    for (size_t i = 0; i < count; ++i) destination[i] = NormalizedByAlpha(source[i]);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    Color4fSSE c = source[i];
    c *= factor;
    destination[i] = c;
  }
}

}  // namespace

namespace {

// A unit that works on rows first, first + step, first + 2 step, ... of a
// width x height source image.
class RowUnit : public IImgOpWorkUnit {
 public:
  void SetSource(const Color4fSSE* image, int imageWidth, int imageHeight) {
    source = image;
    width = imageWidth;
    height = imageHeight;
  }
  void Execute(int first, int step) override {
    for (int y = first; y < height; y += std::max(1, step)) ProcessRow(static_cast<size_t>(y) * width);
  }

 protected:
  // row is the index of the row's first pixel.
  virtual void ProcessRow(size_t row) = 0;

  const Color4fSSE* source = nullptr;
  int width = 0;
  int height = 0;
};

}  // namespace

// R, G and B raised to a power, A copied; a power of 1 copies the row.
class FrameBufferDisplayDataServer::GammaUnit : public RowUnit {
 public:
  float* destination = nullptr;
  float power = 1.0f;

 protected:
  void ProcessRow(size_t row) override {
    float* out = destination + row * 4;
    if (power == 1.0f) {
      std::memcpy(out, source + row, sizeof(Color4fSSE) * width);
      return;
    }
    for (int x = 0; x < width; ++x) {
      const Color4fSSE& c = source[row + x];
      out[4 * x + 0] = std::pow(c.r, power);
      out[4 * x + 1] = std::pow(c.g, power);
      out[4 * x + 2] = std::pow(c.b, power);
      out[4 * x + 3] = c.a;
    }
  }
};

// The band of rows of one unit, converting the first pixel of every block.
class FrameBufferDisplayDataServer::ConvertUnit : public IImgOpWorkUnit {
 public:
  const uint8_t* table = nullptr;
  const Color4fSSE* source = nullptr;
  uint8_t* destination = nullptr;
  const ByteLayout* layout = nullptr;
  uint64_t stride = 0;
  int width = 0;
  int height = 0;
  int pass = 0;

  void Execute(int first, int step) override {
    const int block = PassBlockSize(pass);
    int start = 0, end = 0;
    ComputeImageBand(height, first, step, pass, start, end);
    for (int y = start; y < end; y += block) {
      const Color4fSSE* in = source + static_cast<size_t>(y) * width;
      uint8_t* out = destination + static_cast<size_t>(y) * stride;
      for (int x = 0; x < width; x += block) {
        uint8_t* pixel = out + static_cast<size_t>(x) * layout->bytes;
        pixel[layout->r] = table[SixteenBit(in[x].r)];
        pixel[layout->g] = table[SixteenBit(in[x].g)];
        pixel[layout->b] = table[SixteenBit(in[x].b)];
        if (layout->a >= 0) pixel[layout->a] = static_cast<uint8_t>(SixteenBit(in[x].a) >> 8);
      }
    }
  }
};

FrameBufferDisplayDataServer::FrameBufferDisplayDataServer() {
  BuildGammaTable(1.0f);
  m_gammaTableBuilds = 0;
}

FrameBufferDisplayDataServer::~FrameBufferDisplayDataServer() {
  FreeImages();
  if (m_pool != nullptr) ReleaseImgOpWorkDispatch();
  m_pool = nullptr;
  DeleteUnits();
}

int FrameBufferDisplayDataServer::BytesPerPixel(ByteFormat format) {
  const ByteLayout* layout = LayoutOf(format);
  return layout != nullptr ? layout->bytes : 0;
}

uint64_t FrameBufferDisplayDataServer::RowStride(ByteFormat format, int width, uint64_t rowAlignment) {
  const uint64_t alignment = std::max<uint64_t>(1, rowAlignment);
  const uint64_t bytes = static_cast<uint64_t>(BytesPerPixel(format)) * static_cast<uint64_t>(std::max(0, width));
  return bytes + (alignment - bytes % alignment) % alignment;
}

void FrameBufferDisplayDataServer::FreeImages() {
  if (m_floatImage != nullptr) Color4fSSE::Deallocate(m_floatImage);
  if (m_scratchImage != nullptr) Color4fSSE::Deallocate(m_scratchImage);
  m_floatImage = m_scratchImage = nullptr;
}

bool FrameBufferDisplayDataServer::AllocateImages() {
  FreeImages();
  const size_t count = ImagePixelCount(m_width, m_height);
  if (count == 0) return true;
  m_floatImage = Color4fSSE::Allocate(count);
  m_scratchImage = Color4fSSE::Allocate(count);
  if (m_floatImage != nullptr && m_scratchImage != nullptr) return true;
  FreeImages();
  return false;
}

void FrameBufferDisplayDataServer::DeleteUnits() {
  for (auto* units : {&m_gammaUnits, &m_convertUnits}) {
    for (IImgOpWorkUnit* unit : *units) delete unit;
    units->clear();
  }
}

bool FrameBufferDisplayDataServer::Init(IFrameBuffer* frameBuffer) {
  if (frameBuffer == nullptr) return false;
  MutexLock lock(m_lock);
  m_frameBuffer = frameBuffer;
  m_width = frameBuffer->GetWidth();
  m_height = frameBuffer->GetHeight();
  if (!AllocateImages()) return false;
  if (m_pool == nullptr) m_pool = AcquireImgOpWorkDispatch();
  ORVEX_ASSERT_AT(m_pool != nullptr, "_pImgOpWorkDispatcher", __FILE__, __LINE__, nullptr);
  if (m_pool == nullptr) return false;
  DeleteUnits();
  const int count = m_pool->GetNumThreads();
  for (int i = 0; i < count; ++i) {
    IImgOpWorkUnit* gamma = new (std::nothrow) GammaUnit();
    IImgOpWorkUnit* convert = new (std::nothrow) ConvertUnit();
    if (gamma != nullptr) m_gammaUnits.push_back(gamma);
    if (convert != nullptr) m_convertUnits.push_back(convert);
    if (gamma == nullptr || convert == nullptr) {
      DeleteUnits();
      return false;
    }
  }
  return true;
}

bool FrameBufferDisplayDataServer::AdoptSize() {
  if (m_frameBuffer == nullptr) return false;
  const int width = m_frameBuffer->GetWidth(), height = m_frameBuffer->GetHeight();
  if (width == m_width && height == m_height) return true;
  MutexLock lock(m_lock);
  m_width = width;
  m_height = height;
  return AllocateImages();
}

void FrameBufferDisplayDataServer::BuildGammaTable(float gamma) {
  const double power = gamma > 0.0f ? 1.0 / gamma : 0.0;
  // A power of one gives every value back exactly, so the table of gamma 1
  // (every view's first, made as the view opens) needs none of the 65,536
  // powers.
  const bool linear = power == 1.0;
  for (int i = 0; i < 65536; ++i) {
    const double v = i / 65535.0;
    uint8_t entry = 0;
    if (v > 0.0) {
      const double b = linear ? v : std::pow(v, power);
      entry = b < 0.0 ? 0 : b >= 1.0 ? 255 : static_cast<uint8_t>(b * 255.0 + 0.5);
    }
    m_gammaTable[i] = entry;
  }
  m_tableGamma = gamma;
  ++m_gammaTableBuilds;
}

int FrameBufferDisplayDataServer::CurrentPass() {
  int pass = 0, maxPasses = 0;
  if (m_frameBuffer != nullptr) m_frameBuffer->GetPassInfo(pass, maxPasses);
  return pass;
}

Color4fSSE* FrameBufferDisplayDataServer::ToneMapped(IToneMap* toneMap) {
  if (toneMap == nullptr) return m_floatImage;
  toneMap->MapColors(m_floatImage, m_scratchImage);
  return m_scratchImage;
}

bool FrameBufferDisplayDataServer::Refresh(bool normalize, float factor) {
  MutexLock lock(m_lock);
  if (m_frameBuffer == nullptr || m_floatImage == nullptr) return false;
  IQVFrameBufferAttachment* attachment = m_frameBuffer->GetAttachment(m_shownAttachment);
  if (attachment == nullptr || attachment->GetClientBuffer() == nullptr) return false;
  // Only float RGBA client memory has the pixel layout read here.
  if (attachment->Format() != IQVFrameBufferAttachment::kFormat_RGBA ||
      attachment->DataType() != IQVFrameBufferAttachment::kDataType_Float)
    return false;
  // On the calling thread, not on the pool: one thread streams the few
  // megabytes in a few hundred microseconds. Woken after a pass, the pool's
  // threads found most rows taken by the caller (the renderer's own threads
  // still hold the processors a while after their frame), and on a loaded
  // machine their wake-ups took the processor from the caller for longer
  // than the whole refresh takes alone. Work detached on the pool (a
  // sampler's test ahead of a pass) may read the float image: it finishes
  // first, as it did before any dispatch on the pool.
  if (m_pool != nullptr) m_pool->WaitDetached();
  ScalePixels(reinterpret_cast<const Color4fSSE*>(attachment->GetClientBuffer()), m_floatImage,
              ImagePixelCount(m_width, m_height), normalize, factor);
  return true;
}

bool FrameBufferDisplayDataServer::NormalizeByAlpha() { return Refresh(true, 1.0f); }

bool FrameBufferDisplayDataServer::ScaleColors(float factor) { return Refresh(false, factor); }

bool FrameBufferDisplayDataServer::GetBytes(IToneMap* toneMap, float gamma, void* destination, ByteFormat format,
                                            uint64_t rowAlignment) {
  MutexLock lock(m_lock);
  if (m_floatImage == nullptr || destination == nullptr) return false;
  const ByteLayout* layout = LayoutOf(format);
  if (layout == nullptr) {
    ORVEX_ASSERT_FAIL("Unimplemented kByteFormat");
    return false;
  }
  if (gamma != m_tableGamma || std::isnan(gamma)) BuildGammaTable(gamma);
  const int pass = CurrentPass();
  const Color4fSSE* source = ToneMapped(toneMap);
  const uint64_t stride = RowStride(format, m_width, rowAlignment);
  auto* bytes = static_cast<uint8_t*>(destination);
  for (IImgOpWorkUnit* unit : m_convertUnits) {
    auto* convert = static_cast<ConvertUnit*>(unit);
    convert->table = m_gammaTable;
    convert->source = source;
    convert->destination = bytes;
    convert->layout = layout;
    convert->stride = stride;
    convert->width = m_width;
    convert->height = m_height;
    convert->pass = pass;
  }
  m_pool->Dispatch(m_convertUnits.data(), static_cast<int>(m_convertUnits.size()));
  if (pass < 0) FillSubSampledBlocks(bytes, m_width, m_height, layout->bytes, stride, PassBlockSize(pass), true);
  return true;
}

bool FrameBufferDisplayDataServer::GetFloats(IToneMap* toneMap, float gamma, float* destination, FloatFormat format) {
  MutexLock lock(m_lock);
  if (m_floatImage == nullptr || destination == nullptr) return false;
  const int pass = CurrentPass();
  const int block = PassBlockSize(pass);
  const size_t count = ImagePixelCount(m_width, m_height);
  auto* bytes = reinterpret_cast<uint8_t*>(destination);

  if (format == kFloatFormat_R || format == kFloatFormat_G || format == kFloatFormat_B) {
    const int channel = format - kFloatFormat_R;
    for (size_t i = 0; i < count; ++i) destination[i] = m_floatImage[i][channel];
    if (pass < 0) FillSubSampledBlocks(bytes, m_width, m_height, sizeof(float), sizeof(float) * m_width, block, false);
    return true;
  }

  const Color4fSSE* source = ToneMapped(toneMap);
  for (IImgOpWorkUnit* unit : m_gammaUnits) {
    auto* apply = static_cast<GammaUnit*>(unit);
    apply->SetSource(source, m_width, m_height);
    apply->destination = destination;
    apply->power = gamma > 0.0f ? 1.0f / gamma : 1.0f;
  }
  m_pool->Dispatch(m_gammaUnits.data(), static_cast<int>(m_gammaUnits.size()));
  if (pass < 0)
    FillSubSampledBlocks(bytes, m_width, m_height, sizeof(Color4fSSE), sizeof(Color4fSSE) * m_width, block, false);
  return true;
}

}  // namespace Orvex::Render
