// Frame parameters, viewport, clears and qvRenderFrame.
#include "Context.h"

#include <algorithm>
#include <cstring>

namespace quarvel {
namespace {

bool ValidFilterSize(const Context& ctx, QVint size) { return size >= 1 && size <= ctx.maxFilterSize; }

void SetFilterSize(Context& ctx, QVint size) {
  ctx.filterSize = size;
  ctx.filterTable.assign(static_cast<size_t>(size) * size, 1.0f);  // a box filter until a table arrives
}

// Writes the clear colour into every pixel of the attachment's texture.
void ClearAttachment(Context& ctx, const Attachment& attachment) {
  Texture* texture = ctx.FindTexture(attachment.texture);
  if (texture == nullptr || texture->Pixels() == nullptr) return;
  float* pixels = reinterpret_cast<float*>(texture->Pixels());
  const size_t count = static_cast<size_t>(texture->width) * texture->height;
  for (size_t i = 0; i < count; ++i) std::memcpy(pixels + 4 * i, ctx.clearColor, sizeof ctx.clearColor);
}

}  // namespace
}  // namespace quarvel

using namespace quarvel;

extern "C" {

void qvFrameParameter1i(QVenum pname, QVint value) {
  Api api;
  if (!api) return;
  switch (pname) {
    case QV_RAY_DEPTH:
      if (value < 0 || value > kMaxRayDepth) return api.Fail(QV_INVALID_VALUE);
      api->rayDepth = value;
      return;
    case QV_FILTER_SIZE:
      if (!ValidFilterSize(*api, value)) return api.Fail(QV_INVALID_VALUE);
      Guarded([&] { SetFilterSize(*api, value); });
      return;
    case QV_FILTER_RADIUS: return qvFrameParameter1f(pname, static_cast<QVfloat>(value));
    default: return api.Fail(QV_INVALID_ENUM);
  }
}

void qvFrameParameter1f(QVenum pname, QVfloat value) {
  Api api;
  if (!api) return;
  switch (pname) {
    case QV_FILTER_RADIUS:
      if (!(value > 0.0f)) return api.Fail(QV_INVALID_VALUE);
      api->filterRadius = value;
      return;
    case QV_RAY_DEPTH:
    case QV_FILTER_SIZE: return qvFrameParameter1i(pname, static_cast<QVint>(value));
    default: return api.Fail(QV_INVALID_ENUM);
  }
}

void qvFrameParameterfv(QVenum pname, const QVfloat* values) {
  Api api;
  if (!api) return;
  if (values == nullptr) return api.Fail(QV_INVALID_VALUE);
  if (pname == QV_FILTER_TABLE) {
    std::copy(values, values + api->filterTable.size(), api->filterTable.begin());
    return;
  }
  qvFrameParameter1f(pname, values[0]);
}

void qvGetFrameParameteriv(QVenum pname, QVint* params) {
  Api api;
  if (!api) return;
  if (params == nullptr) return api.Fail(QV_INVALID_VALUE);
  switch (pname) {
    case QV_RAY_DEPTH: *params = api->rayDepth; return;
    case QV_FILTER_SIZE: *params = api->filterSize; return;
    case QV_FILTER_RADIUS: *params = static_cast<QVint>(api->filterRadius); return;
    default: return api.Fail(QV_INVALID_ENUM);
  }
}

void qvGetFrameParameterfv(QVenum pname, QVfloat* params) {
  Api api;
  if (!api) return;
  if (params == nullptr) return api.Fail(QV_INVALID_VALUE);
  switch (pname) {
    case QV_RAY_DEPTH: *params = static_cast<QVfloat>(api->rayDepth); return;
    case QV_FILTER_SIZE: *params = static_cast<QVfloat>(api->filterSize); return;
    case QV_FILTER_RADIUS: *params = api->filterRadius; return;
    case QV_FILTER_TABLE: std::copy(api->filterTable.begin(), api->filterTable.end(), params); return;
    default: return api.Fail(QV_INVALID_ENUM);
  }
}

void qvViewport(QVint x, QVint y, QVsizei width, QVsizei height) {
  Api api;
  if (!api) return;
  if (width < 0 || height < 0) return api.Fail(QV_INVALID_VALUE);
  const QVint viewport[4] = {x, y, width, height};
  std::copy(viewport, viewport + 4, api->viewport);
}

void qvClearColor(QVfloat red, QVfloat green, QVfloat blue, QVfloat alpha) {
  Api api;
  if (!api) return;
  const float colour[4] = {red, green, blue, alpha};
  std::copy(colour, colour + 4, api->clearColor);
}

void qvClear(QVbitfield mask) {
  Api api;
  if (!api) return;
  const QVbitfield allAttachmentBits = QV_COLOR_ATTACHMENT_BIT(0) * ((1ull << kMaxColorAttachments) - 1);
  if ((mask & ~(QV_COLOR_BUFFER_BIT | allAttachmentBits)) != 0) return api.Fail(QV_INVALID_VALUE);
  auto it = api->framebuffers.find(api->boundFramebuffer);
  if (it == api->framebuffers.end()) return;  // the default frame buffer has no memory
  for (int i = 0; i < kMaxColorAttachments; ++i)
    if ((mask & QV_COLOR_BUFFER_BIT) || (mask & QV_COLOR_ATTACHMENT_BIT(i)))
      ClearAttachment(*api, it->second.attachments[i]);
}

void qvRenderFrame(void) {
  std::shared_ptr<Context> context;
  QVint viewport[4];
  {
    Api api;
    if (!api) return;
    std::copy(api->viewport, api->viewport + 4, viewport);
    // The object tables are not needed while the frame runs: other threads may
    // use the context meanwhile, and any of them may stop the frame.
    context = FindContext(ToHandle<_QVcontext>(api->id));
    if (!context) return api.Fail(QV_INVALID_OPERATION);
  }
  FrameState& frame = context->frame;
  std::unique_lock<std::mutex> lock(frame.mutex);
  ++frame.inFlight;
  const auto start = std::chrono::steady_clock::now();
  // An empty viewport has nothing to render: the frame ends at once.
  const bool empty = viewport[2] == 0 || viewport[3] == 0;
  const auto duration = std::chrono::milliseconds(empty ? 0 : frame.durationMs);
  frame.wake.wait_for(lock, duration, [&] { return frame.stopRequested; });
  const bool stopped = frame.stopRequested;
  if (--frame.inFlight == 0) frame.stopRequested = false;
  frame.lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::copy(viewport, viewport + 4, frame.lastViewport);
  if (stopped) {
    ++frame.stopped;
    SetError(QV_FRAME_STOPPED);
  } else {
    ++frame.rendered;
  }
}

}  // extern "C"
