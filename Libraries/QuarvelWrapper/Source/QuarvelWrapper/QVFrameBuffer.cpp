/*
 * Manages a render target: a frame buffer handle, the attachments it owns and a pixel filter
 * sampled into a table. CreateAttachment builds a texture-backed image and hooks it to a colour
 * point, while SetFilter turns a radial function into a square table that Bind sends to the API
 * again each time. The attachments' filter flags depend on m_filterSize, so a filter update ends
 * by attaching them all again. Init must come first, since the other calls work on its handle and
 * size.
 */
#include <Orvex/QVFrameBuffer.h>

#include <algorithm>
#include <cmath>

#include <Orvex/IAssertHandler.h>
#include <Orvex/QVFrameBufferAttachment.h>


namespace Orvex {

namespace {

const char kSourceFile[] = "..\\..\\Source\\QuarvelWrapper\\QVFrameBuffer";

// Binds a frame buffer for a scope and restores the binding found.
class FrameBufferBinding {
 public:
  // The old binding is read in the initialiser, before the body replaces it, so scopes can nest
  // and each gives back what it found.
  explicit FrameBufferBinding(QVframebuffer frameBuffer) : m_saved(qvGetFramebuffer(QV_FRAMEBUFFER_BINDING)) {
    qvBindFramebuffer(QV_FRAMEBUFFER, frameBuffer);
  }
  ~FrameBufferBinding() { qvBindFramebuffer(QV_FRAMEBUFFER, m_saved); }

 private:
  QVframebuffer m_saved;
};

}  // namespace

QVFrameBuffer::~QVFrameBuffer() { Shutdown(); }

bool QVFrameBuffer::Init(int width, int height) {
  m_width = width;
  m_height = height;
  m_filterRadius = 1.0f;
  m_filterSize = 0;
  m_filterTable.clear();
  qvGenFramebuffers(1, &m_handle);
  return m_handle != 0;
}

// Pointers handed out by CreateAttachment are dead after this. Attachments go before the handle,
// and the zeroed handle lets the destructor call this again without deleting twice.
void QVFrameBuffer::Shutdown() {
  if (m_handle != 0) {
    for (QVFrameBufferAttachment* attachment : m_attachments) delete attachment;
    m_attachments.clear();
    qvDeleteFramebuffers(1, &m_handle);
    m_handle = 0;
  }
  m_filterTable.clear();
  m_filterSize = 0;
  m_context = nullptr;
}

bool QVFrameBuffer::_SetAttachment(int index, QVFrameBufferAttachment* attachment) {
  FrameBufferBinding binding(m_handle);
  QVenum point = QV_COLOR_ATTACHMENT0 + static_cast<QVenum>(index);
  qvFramebufferTexture2D(QV_FRAMEBUFFER, point, QV_TEXTURE_2D, attachment->GetQVTexture(), 0);
  // The flag needs both the attachment's own setting and a table in place; with no filter set it
  // is 0 whatever the attachment asks.
  qvFramebufferAttachmentParameter1i(QV_FRAMEBUFFER, point, QV_ATTACHMENT_FILTER,
                                     attachment->FilterEnabled() && m_filterSize != 0 ? 1 : 0);
  // The mode is an offset from QV_BLEND_REPLACE: mode 2 sends QV_BLEND_REPLACE + 2, so the four
  // API codes must be consecutive.
  int mode = attachment->BlendMode();
  if (mode < 0 || mode > 3) return false;
  qvFramebufferAttachmentParameter1i(QV_FRAMEBUFFER, point, QV_ATTACHMENT_BLEND_MODE,
                                     static_cast<QVint>(QV_BLEND_REPLACE) + mode);
  return true;
}

bool QVFrameBuffer::_UnsetAttachment(int index) {
  FrameBufferBinding binding(m_handle);
  qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0 + static_cast<QVenum>(index), QV_TEXTURE_2D,
                         nullptr, 0);
  return true;
}

IQVFrameBufferAttachment* QVFrameBuffer::CreateAttachment(int index, IQVFrameBufferAttachment::eFormat format,
                                                          IQVFrameBufferAttachment::eDataType dataType,
                                                          bool filterEnabled,
                                                          IQVFrameBufferAttachment::eBlendMode blendMode,
                                                          const Color4f& clearColour) {
  QVFrameBufferAttachment* attachment = new QVFrameBufferAttachment(m_context);
  if (!attachment->Init(m_width, m_height, index, format, dataType, filterEnabled, blendMode, clearColour)) {
    delete attachment;
    attachment = nullptr;
    ORVEX_ASSERT_AT(attachment != nullptr, "pAttachment != NULL", kSourceFile, 222,
                    "QVFramebuffer attachment failed to initialize");
    return nullptr;
  }
  if (!_SetAttachment(index, attachment)) {
    delete attachment;
    attachment = nullptr;
    ORVEX_ASSERT_AT(attachment != nullptr, "pAttachment != NULL", kSourceFile, 228,
                    "Failed to set attachment in QVFramebuffer");
    return nullptr;
  }
  m_attachments.push_back(attachment);
  return attachment;
}

bool QVFrameBuffer::DestroyAttachment(IQVFrameBufferAttachment* attachment) {
  QVFrameBufferAttachment* implementation = dynamic_cast<QVFrameBufferAttachment*>(attachment);
  auto found = std::find(m_attachments.begin(), m_attachments.end(), implementation);
  // Another frame buffer's attachment stays with its owner.
  if (implementation == nullptr || found == m_attachments.end()) return false;
  // Detached while the index can still be read, then taken off the list before the delete, so no
  // later loop meets a dead pointer.
  _UnsetAttachment(implementation->GetIndex());
  m_attachments.erase(found);
  delete implementation;
  return true;
}

// Samples the filter at once and keeps no pointer to it. Null means no filter and succeeds. A
// refused radius leaves the table empty, so the next Bind sends the identity filter.
bool QVFrameBuffer::_UpdateFilterTable(IQVFrameBufferFilter* filter) {
  m_filterTable.clear();
  m_filterSize = 0;
  if (filter == nullptr) return true;
  float radius = filter->GetRadius();
  m_filterRadius = radius;
  // The negated test refuses a NaN radius too. The smallest radius accepted, 0.5, gives n = 4, so
  // the division below never meets zero.
  if (!(radius >= 0.5f)) return false;
  QVint maximum = 0;
  qvGetIntegerv(QV_MAX_FILTER_SIZE, &maximum);
  size_t n = static_cast<size_t>(radius * 8.0f);
  if (maximum > 0) n = std::min(n, static_cast<size_t>(maximum));
  // Radius 2 gives n = 16, a step of 0.125 and 256 entries; row 3, column 4 is sampled at distance
  // sqrt(0.5 * 0.5 + 0.375 * 0.375) = 0.625. Were the maximum 8, the step would widen to 0.25, so
  // the table still spans the radius.
  float step = radius / static_cast<float>(n);
  m_filterTable.resize(n * n);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      float dx = static_cast<float>(j) * step;
      float dy = static_cast<float>(i) * step;
      m_filterTable[i * n + j] = filter->GetValueAtRadius(std::sqrt(dx * dx + dy * dy));
    }
  }
  m_filterSize = n;
  return true;
}

// Also calls UnLock on each attachment, so a Bind or a Resize releases them as well as hooking up
// their textures.
void QVFrameBuffer::ReattachAll() {
  for (QVFrameBufferAttachment* attachment : m_attachments) {
    _SetAttachment(attachment->GetIndex(), attachment);
    attachment->UnLock();
  }
}

bool QVFrameBuffer::_UpdateFilter() {
  if (m_filterSize != 0) {
    qvFrameParameter1f(QV_FILTER_RADIUS, m_filterRadius);
    qvFrameParameter1i(QV_FILTER_SIZE, static_cast<QVint>(m_filterSize));
    qvFrameParameterfv(QV_FILTER_TABLE, m_filterTable.data());
  } else {
    // A single weight of 1 with radius 1 stands for no filter and replaces the table sent before.
    static const float kIdentityTable[1] = {1.0f};
    qvFrameParameter1f(QV_FILTER_RADIUS, 1.0f);
    qvFrameParameter1i(QV_FILTER_SIZE, 1);
    qvFrameParameterfv(QV_FILTER_TABLE, kIdentityTable);
  }
  ReattachAll();
  return true;
}

bool QVFrameBuffer::SetFilter(IQVFrameBufferFilter* filter) {
  return _UpdateFilterTable(filter) && _UpdateFilter();
}

bool QVFrameBuffer::Bind() {
  qvBindFramebuffer(QV_FRAMEBUFFER, m_handle);
  _UpdateFilter();
  return true;
}

bool QVFrameBuffer::Resize(int width, int height) {
  Bind();
  bool resized = true;
  for (QVFrameBufferAttachment* attachment : m_attachments) {
    if (!attachment->Resize(width, height)) {
      resized = false;
      break;
    }
  }
  if (resized) {
    m_width = width;
    m_height = height;
  } else {
    // An attachment that failed kept its size: the ones resized before it
    // go back to the old size, which the frame buffer keeps.
    for (QVFrameBufferAttachment* attachment : m_attachments) attachment->Resize(m_width, m_height);
  }
  ReattachAll();
  return resized;
}

// An attachment's clear acts on the bound frame buffer, so this one is bound for the loop and the
// caller's binding comes back afterwards.
template <class Test>
void QVFrameBuffer::ClearWhere(Test test) {
  FrameBufferBinding binding(m_handle);
  for (QVFrameBufferAttachment* attachment : m_attachments) {
    if (test(attachment->GetIndex())) attachment->Clear();
  }
}

void QVFrameBuffer::Clear() {
  ClearWhere([](int) { return true; });
}

void QVFrameBuffer::ClearAttachment(int index) {
  ClearWhere([index](int attachmentIndex) { return attachmentIndex == index; });
}

}  // namespace Orvex
