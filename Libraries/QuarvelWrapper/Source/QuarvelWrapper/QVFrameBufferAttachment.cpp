/*
 * Holds one float RGBA image of a frame buffer: a client-side pixel buffer, the texture specified
 * over it and, for kBlendMode_1, a second buffer that sums passes. Init allocates the buffers and
 * specifies the texture, Resize replaces the buffers and specifies it again, and
 * NotifyPassCompleted folds a finished pass into the sum. m_restart says whether the next pass
 * starts that sum or adds to it; Clear and new buffers set it.
 */
#include <Orvex/QVFrameBufferAttachment.h>

#include <cstdint>
#include <cstdlib>

#include <Orvex/IQuarvelContext.h>


namespace Orvex {

namespace {

// Both tables are indexed by the enum's value, so their order must follow the enums; 0 marks a
// value with no API code.
const QVenum kFormatCodes[] = {QV_LUMINANCE, 0, QV_RGB, QV_RGBA};
const QVenum kDataTypeCodes[] = {QV_UNSIGNED_BYTE, QV_UNSIGNED_SHORT, QV_UNSIGNED_INT, QV_SHORT,
                                QV_INT,           0,                 QV_FLOAT};

constexpr uint64_t kBytesPerPixel = 4 * sizeof(float);
// The API addresses an image's bytes with 32-bit signed sizes.
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 31;

// 16-byte aligned float RGBA pixels, or null when the size is refused.
float* AllocatePixels(int width, int height) {
  // Sixteen bytes a pixel keep the size a multiple of the alignment, as aligned_alloc asks. An
  // image of 8192 x 8192 takes 2^30 bytes and passes; 16384 x 8192 takes 2^31 and is refused.
  uint64_t bytes = uint64_t(width) * uint64_t(height) * kBytesPerPixel;
  if (bytes == 0 || bytes >= kMaxImageBytes) return nullptr;
  return static_cast<float*>(std::aligned_alloc(16, static_cast<size_t>(bytes)));
}

}  // namespace

QVFrameBufferAttachment::~QVFrameBufferAttachment() { Shutdown(); }

bool QVFrameBufferAttachment::AllocateBuffers(int width, int height, eFormat format, eDataType dataType,
                                              eBlendMode blendMode) {
  if (format != kFormat_RGBA || dataType != kDataType_Float) return false;
  float* client = AllocatePixels(width, height);
  if (client == nullptr) return false;
  float* accumulation = nullptr;
  if (blendMode == kBlendMode_1) {
    accumulation = AllocatePixels(width, height);
    if (accumulation == nullptr) {
      std::free(client);
      return false;
    }
  }
  // The old buffers go only once the new ones exist.
  FreeBuffers();
  m_clientBuffer = client;
  m_accumulation = accumulation;
  // A new sum buffer holds no meaningful values yet, so the next pass must overwrite it.
  m_restart = true;
  return true;
}

void QVFrameBufferAttachment::FreeBuffers() {
  std::free(m_clientBuffer);
  std::free(m_accumulation);
  m_clientBuffer = nullptr;
  m_accumulation = nullptr;
}

// Reads m_format, m_dataType and m_clientBuffer, so these must be set first. Client storage is
// switched on for this one call and off again, so later uploads do not inherit it.
void QVFrameBufferAttachment::SpecifyTexture(int width, int height) {
  m_context->BindTexture(m_texture);
  qvPixelStorei(QV_CLIENT_STORAGE, 1);
  qvTexImage2D(QV_TEXTURE_2D, 0, static_cast<QVint>(kFormatCodes[m_format]), width, height, 0,
               kFormatCodes[m_format], kDataTypeCodes[m_dataType], m_clientBuffer);
  qvPixelStorei(QV_CLIENT_STORAGE, 0);
  m_context->RestoreTexture();
}

bool QVFrameBufferAttachment::Init(int width, int height, int index, eFormat format, eDataType dataType,
                                   bool filterEnabled, eBlendMode blendMode, const Color4f& clearColour) {
  if (m_context == nullptr || width < 1 || height < 1) return false;
  if (format < 0 || format > kFormat_RGBA || dataType < 0 || dataType > kDataType_Float || blendMode < 0 ||
      blendMode > kBlendMode_3)
    return false;
  if (index < 0 || index > kMaxIndex) return false;
  if (!AllocateBuffers(width, height, format, dataType, blendMode)) return false;
  qvGenTextures(1, &m_texture);
  if (m_texture == nullptr) {
    FreeBuffers();
    return false;
  }
  m_format = format;
  m_dataType = dataType;
  SpecifyTexture(width, height);
  // A refused texture is deleted along with the buffers, before the size, index and blend mode are
  // stored.
  if (qvGetError() != 0) {
    qvDeleteTextures(1, &m_texture);
    m_texture = nullptr;
    FreeBuffers();
    return false;
  }
  m_filterEnabled = filterEnabled;
  m_index = index;
  m_width = width;
  m_height = height;
  m_blendMode = blendMode;
  m_clearColour = clearColour;
  return true;
}

bool QVFrameBufferAttachment::Resize(int width, int height) {
  // The same size returns early and so keeps the pixels and the running sum.
  if (width == m_width && height == m_height) return true;
  // On failure the attachment keeps its size and buffers, so the texture never
  // refers to freed memory.
  if (!AllocateBuffers(width, height, m_format, m_dataType, m_blendMode)) return false;
  m_width = width;
  m_height = height;
  SpecifyTexture(width, height);
  return true;
}

void QVFrameBufferAttachment::Shutdown() {
  if (m_texture != nullptr) qvDeleteTextures(1, &m_texture);
  m_texture = nullptr;
  FreeBuffers();
  m_width = 0;
  m_height = 0;
}

unsigned char* QVFrameBufferAttachment::GetClientBuffer() {
  // With a sum buffer, callers get the total over the passes, not an average; otherwise they get
  // the pass buffer itself.
  return reinterpret_cast<unsigned char*>(m_accumulation != nullptr ? m_accumulation : m_clientBuffer);
}

bool QVFrameBufferAttachment::Lock(uint32_t milliseconds) { return m_lock.Acquire(milliseconds); }

void QVFrameBufferAttachment::UnLock() { m_lock.Release(); }

void QVFrameBufferAttachment::Clear() {
  qvClearColor(m_clearColour.r, m_clearColour.g, m_clearColour.b, m_clearColour.a);
  qvClear(QV_COLOR_ATTACHMENT_BIT(m_index));
  // The next completed pass then replaces the old sum instead of adding to it.
  m_restart = true;
}

// The clear at the end goes to the frame buffer bound at the time, so the owning one must be bound
// when this is called. Without a sum buffer nothing is added or cleared.
bool QVFrameBufferAttachment::NotifyPassCompleted() {
  if (m_accumulation == nullptr) return true;
  if (m_format != kFormat_RGBA || m_dataType != kDataType_Float) return false;
  if (m_blendMode == kBlendMode_1) {
    size_t floats = size_t(m_width) * size_t(m_height) * 4;
    const float* pass = m_clientBuffer;
    float* sum = m_accumulation;
    if (m_restart) {
      // Sums one minus each component: passes of 0.25 and 0.5 give 0.75, then 1.25. The first pass
      // assigns, so the buffer's old contents are not read.
      for (size_t i = 0; i < floats; ++i) sum[i] = 1.0f - pass[i];
    } else {
      for (size_t i = 0; i < floats; ++i) sum[i] += 1.0f - pass[i];
    }
    m_restart = false;
  }
  // Cleared for the next pass; the restart flag stays as the sum left it.
  qvClearColor(m_clearColour.r, m_clearColour.g, m_clearColour.b, m_clearColour.a);
  qvClear(QV_COLOR_ATTACHMENT_BIT(m_index));
  return true;
}

}  // namespace Orvex
