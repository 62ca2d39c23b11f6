// Frame parameters, viewport, clears and qvRenderFrame.
#include "Context.h"
#include "cache/UnitCache.h"
#include "frame/RuntimeLoader.h"
#include "frame/Snapshot.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <quarvel/quarvel_streams.h>

namespace quarvel {
namespace {

// The frames that ran their work with which the process's start-up ends.
constexpr int kStartUpFrames = 8;

bool ValidFilterSize(const Context& ctx, QVint size) { return size >= 1 && size <= ctx.maxFilterSize; }

// The frame number is read when a frame gets its turn: under the frame
// lock, which that turn is taken under.
void SetNextFrameNumber(Context& ctx, int64_t number) {
  std::lock_guard<std::mutex> lock(ctx.frame.mutex);
  ctx.frame.nextNumber = number;
}

int64_t NextFrameNumber(Context& ctx) {
  std::lock_guard<std::mutex> lock(ctx.frame.mutex);
  return ctx.frame.nextNumber;
}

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

// With QUARVEL_REPORT_FIRST_FRAME set (not empty), the end of the process's
// first frame prints to stderr what the start-up compiled anew and what it
// found made: checked units (compiled for a caller, found kept, compiled
// ahead), the context's links (made, shared with an earlier program of the
// same units) and its native modules (compiled, reused from an earlier
// identical link). A measure of warm starts (docs/Benchmark.md).
void ReportFirstFrame(Context& context) {
  static std::atomic<bool> reported{false};
  const char* wanted = std::getenv("QUARVEL_REPORT_FIRST_FRAME");
  if (wanted == nullptr || *wanted == '\0' || reported.exchange(true)) return;
  const cache::UnitCache::Counters units = cache::UnitCache::Instance().GetCounters();
  RuntimeCounters native;
  if (IRuntime* runtime = LoadedRuntime()) native = runtime->Counters(context.id);
  cache::LinkCache::Counters links;
  {
    std::lock_guard<std::recursive_mutex> lock(context.mutex);
    links = context.links.GetCounters();
  }
  std::fprintf(stderr,
               "quarvel: first frame: units compiled %llu, found %llu, compiled ahead %llu; "
               "links made %llu, shared %llu; native modules compiled %lld, reused %lld\n",
               static_cast<unsigned long long>(units.compiled), static_cast<unsigned long long>(units.found),
               static_cast<unsigned long long>(units.prepared), static_cast<unsigned long long>(links.linked),
               static_cast<unsigned long long>(links.found), static_cast<long long>(native.modulesCompiled),
               static_cast<long long>(native.codeCacheHits));
}

// A frame's stop flag and its way to the context's error callback.
class ContextFrame final : public FrameControl {
 public:
  explicit ContextFrame(std::shared_ptr<Context> context) : context_(std::move(context)) {}
  void Diagnose(uint32_t object, const std::string& message) override {
    if (context_->callback != nullptr)
      context_->callback(QV_RUNTIME_DIAGNOSTIC, ToHandle<_QVcontext>(context_->id), object, message.c_str(),
                         context_->user);
  }

 private:
  std::shared_ptr<Context> context_;
};

// Runs the snapshot's work on the runtime; the error code to leave pending.
QVenum RunOnRuntime(Context& context, const Snapshot& snapshot, FrameControl& control) {
  if (!snapshot.HasWork()) return QV_NO_ERROR;  // nothing to run: no need for the renderer
  std::string why;
  if (TakeFrameFailure(why)) {
    control.Diagnose(0, why);
    return QV_INVALID_OPERATION;
  }
  IRuntime* runtime = LoadRuntime(why);
  if (runtime == nullptr) {
    if (!context.runtimeFailureReported.exchange(true))
      control.Diagnose(0, "the runtime library could not be loaded: " + why);
    return QV_INVALID_OPERATION;
  }
  {
    // Programs linked while the runtime loaded, if the loading thread did not hand them over.
    std::lock_guard<std::recursive_mutex> lock(context.mutex);
    PrepareWaitingPrograms(context, *runtime);
  }
  switch (runtime->RenderFrame(snapshot, control)) {
    case FrameEnd::kRendered: return QV_NO_ERROR;
    case FrameEnd::kOutOfMemory: return QV_OUT_OF_MEMORY;
    case FrameEnd::kFailed: break;
  }
  return QV_INVALID_OPERATION;
}

// One frame: waits for its turn, renders, waits out the test-set minimum
// duration; the error code to leave pending (QV_FRAME_STOPPED after a stop).
// ranWork: the frame had work and ran it to its end.
QVenum RenderOneFrame(const std::shared_ptr<Context>& context, bool& ranWork) {
  FrameState& frame = context->frame;
  ContextFrame control(context);
  int64_t frameNumber = 0;
  bool hasTurn = false;  // false when stopped while waiting for the frame before it
  {
    std::unique_lock<std::mutex> lock(frame.mutex);
    if (frame.closing) return QV_INVALID_OPERATION;
    frame.inFlight.push_back(&control);
    frame.wake.wait(lock, [&] { return !frame.running || control.StopRequested(); });
    if (!control.StopRequested()) {
      hasTurn = frame.running = true;
      frameNumber = frame.nextNumber++;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  QVenum error = QV_NO_ERROR;
  Snapshot snapshot;
  if (hasTurn) {
    try {
      {
        std::lock_guard<std::recursive_mutex> lock(context->mutex);
        snapshot = TakeSnapshot(*context, frameNumber);
      }
      error = RunOnRuntime(*context, snapshot, control);
    } catch (const std::bad_alloc&) {
      error = QV_OUT_OF_MEMORY;
    } catch (...) {
      error = QV_INVALID_OPERATION;  // as a frame whose work cannot be run
    }
  }
  std::unique_lock<std::mutex> lock(frame.mutex);
  // An empty viewport has nothing to render: the frame ends at once.
  const bool empty = snapshot.viewport[2] == 0 || snapshot.viewport[3] == 0;
  const auto duration = std::chrono::milliseconds(empty ? 0 : frame.durationMs);
  frame.wake.wait_until(lock, start + duration, [&] { return control.StopRequested(); });
  frame.inFlight.erase(std::find(frame.inFlight.begin(), frame.inFlight.end(), &control));
  frame.wake.notify_all();
  if (hasTurn) {
    frame.running = false;
    frame.lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frame.lastStatistics = control.statistics;
    std::copy(snapshot.viewport, snapshot.viewport + 4, frame.lastViewport);
    frame.lastNumber = frameNumber;
  }
  if (error != QV_NO_ERROR) return error;
  if (control.StopRequested()) {
    ++frame.stopped;
    return QV_FRAME_STOPPED;
  }
  ++frame.rendered;
  ranWork = hasTurn && snapshot.HasWork();
  return QV_NO_ERROR;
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
    case QV_FRAME_NUMBER:
      if (value < 0) return api.Fail(QV_INVALID_VALUE);
      SetNextFrameNumber(*api, value);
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
    case QV_FILTER_SIZE:
    case QV_FRAME_NUMBER: return qvFrameParameter1i(pname, static_cast<QVint>(value));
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
    case QV_FRAME_NUMBER: *params = static_cast<QVint>(std::min<int64_t>(NextFrameNumber(*api), INT32_MAX)); return;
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
    case QV_FRAME_NUMBER: *params = static_cast<QVfloat>(NextFrameNumber(*api)); return;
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
  {
    Api api;
    if (!api) return;
    // The object tables are not needed while the frame runs: other threads may
    // use the context meanwhile, and any of them may stop the frame.
    context = FindContext(ToHandle<_QVcontext>(api->id));
    if (!context) return api.Fail(QV_INVALID_OPERATION);
  }
  bool ranWork = false;
  const QVenum result = RenderOneFrame(context, ranWork);
  if (result != QV_NO_ERROR) SetError(result);
  ReportFirstFrame(*context);
  // After its first frames the process has started up: units compiled ahead
  // that its programs did not take by then are not needed. A few frames
  // rather than one, as a scene's programs may still be linked while its
  // first frames run.
  static std::atomic<int> framesRun{0};
  if (ranWork && framesRun.fetch_add(1, std::memory_order_relaxed) + 1 == kStartUpFrames)
    cache::UnitCache::Instance().EndStartUp();
}

}  // extern "C"
