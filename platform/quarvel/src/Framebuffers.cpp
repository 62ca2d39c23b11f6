// Frame buffers and their colour attachments (float RGBA textures).
#include "ObjectTables.h"

namespace quarvel {
namespace {

// The attachment slot of the bound frame buffer, or null with the error recorded.
Attachment* BoundAttachment(const Api& api, QVenum target, QVenum attachment) {
  if (target != QV_FRAMEBUFFER) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  // Slots run from 0 to kMaxColorAttachments - 1: QV_COLOR_ATTACHMENT0 + 16 is the last value
  // accepted and + 17 is an error. The check keeps the index into the fixed array below in range.
  if (attachment < QV_COLOR_ATTACHMENT0 || attachment >= QV_COLOR_ATTACHMENT0 + kMaxColorAttachments) {
    api.Fail(QV_INVALID_ENUM);
    return nullptr;
  }
  auto it = api->framebuffers.find(api->boundFramebuffer);
  // With the default frame buffer 0 bound the lookup finds nothing, as it has no entry in the
  // table and so no slots to change.
  if (it == api->framebuffers.end()) {
    api.Fail(QV_INVALID_OPERATION);
    return nullptr;
  }
  return &it->second.attachments[attachment - QV_COLOR_ATTACHMENT0];
}

}  // namespace
}  // namespace quarvel

using namespace quarvel;

extern "C" {

void qvGenFramebuffers(QVsizei n, QVframebuffer* framebuffers) {
  Api api;
  if (api) GenObjects(api, n, framebuffers, api->framebuffers);
}

void qvDeleteFramebuffers(QVsizei n, const QVframebuffer* framebuffers) {
  Api api;
  if (!api) return;
  // The table entry is already erased when the callback runs, so a binding to it has to fall back
  // to 0 or it would name a frame buffer that is gone.
  DeleteObjects(api, n, framebuffers, api->framebuffers, [&](uint32_t id) {
    if (api->boundFramebuffer == id) api->boundFramebuffer = 0;
  });
}

void qvBindFramebuffer(QVenum target, QVframebuffer framebuffer) {
  Api api;
  if (!api) return;
  if (target != QV_FRAMEBUFFER) return api.Fail(QV_INVALID_ENUM);
  // Only 0 passes without a lookup; another id must have been made by qvGenFramebuffers and not
  // deleted since.
  if (framebuffer != 0 && !api->framebuffers.count(framebuffer)) return api.Fail(QV_INVALID_OPERATION);
  api->boundFramebuffer = framebuffer;
}

QVframebuffer qvGetFramebuffer(QVenum pname) {
  Api api;
  if (!api) return 0;
  if (pname != QV_FRAMEBUFFER_BINDING) {
    api.Fail(QV_INVALID_ENUM);
    return 0;
  }
  return api->boundFramebuffer;
}

void qvFramebufferTexture2D(QVenum target, QVenum attachment, QVenum textureTarget, _QVtexture* texture, QVint level) {
  Api api;
  if (!api) return;
  Attachment* slot = BoundAttachment(api, target, attachment);
  if (slot == nullptr) return;
  if (textureTarget != QV_TEXTURE_2D) return api.Fail(QV_INVALID_ENUM);
  if (level != 0) return api.Fail(QV_INVALID_VALUE);
  // A null texture gives id 0, which skips the checks and empties the slot. The slot's filter and
  // blend mode are kept in either case.
  const uint32_t id = FromHandle(texture);
  if (id != 0) {
    const Texture* image = api->FindTexture(id);
    // Frames are rendered into float RGBA memory only.
    if (image == nullptr || image->format != QV_RGBA || image->type != QV_FLOAT) return api.Fail(QV_INVALID_OPERATION);
  }
  slot->texture = id;
}

void qvFramebufferAttachmentParameter1i(QVenum target, QVenum attachment, QVenum pname, QVint value) {
  Api api;
  if (!api) return;
  Attachment* slot = BoundAttachment(api, target, attachment);
  if (slot == nullptr) return;
  switch (pname) {
    case QV_ATTACHMENT_FILTER:
      if (value != 0 && value != 1) return api.Fail(QV_INVALID_VALUE);
      slot->filter = value;
      return;
    case QV_ATTACHMENT_BLEND_MODE:
      // The test takes the blend modes as one unbroken range of values, so a new mode must lie
      // inside it or widen it.
      if (value < QV_BLEND_REPLACE || value > QV_BLEND_MAXIMUM) return api.Fail(QV_INVALID_ENUM);
      slot->blendMode = static_cast<QVenum>(value);
      return;
    default: return api.Fail(QV_INVALID_ENUM);
  }
}

}  // extern "C"
