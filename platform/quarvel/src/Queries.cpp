// State queries. Every numeric query answers through every typed getter,
// converted to the getter's type.
#include "Context.h"
#include "frame/Workers.h"

#include <cmath>
#include <string>

namespace quarvel {
namespace {

// Answers the qvGet* calls about a context's bindings, limits and last frame. The typed getters
// share one path: Get opens the API call, Query writes the answer into a vector of doubles, and
// Get converts each element into the caller's array. Query tries the context's own state first and
// takes the frame lock only for names it did not find there. Strings take a separate path through
// qvGetString, which returns pointers into stored text, not copies.
constexpr const char* kVersion = "1.3 Quarvel stand-in";

// What renders this context's frames: the thread count and the versions of
// the libraries the runtime was built with (the runtime itself need not be
// loaded to answer).
const std::string& Info(Context& ctx) {
  // Built on the first request and then kept, so a thread count that changes later does not show
  // in this context's text, and the pointer qvGetString hands out is not disturbed by the next
  // query.
  if (ctx.info.empty())
    ctx.info = "quarvel stand-in: CPU, " + std::to_string(FrameTeamSize(ctx.threadLimit, PoolThreadsWanted())) +
               " threads, Embree " QUARVEL_EMBREE_VERSION ", LLVM " QUARVEL_LLVM_VERSION;
  return ctx.info;
}

bool HardwareAccelerated(const Context& ctx) {
  // The test-control setters write acceleratorCount under this same mutex, possibly from another
  // thread.
  std::lock_guard<std::mutex> lock(Settings().mutex);
  return Settings().acceleratorCount > 0 && ctx.Attribute(QV_CONTEXT_CPU_ONLY) == 0;
}

// Fills values with the answer to pname; false for an unknown pname.
bool Query(Context& ctx, QVenum pname, std::vector<double>& values) {
  // Replaces whatever values held by a single element, so the size of the vector tells Get how
  // many results to write.
  auto one = [&](double v) { values.assign(1, v); };
  switch (pname) {
    case QV_HARDWARE_ACCELERATED: one(HardwareAccelerated(ctx) ? 1 : 0); return true;
    case QV_DIFFERENTIALS_DISABLED: one(ctx.Attribute(QV_CONTEXT_NO_DIFFERENTIALS) != 0 ? 1 : 0); return true;
    case QV_MAX_RAY_DEPTH: one(kMaxRayDepth); return true;
    case QV_RAY_DEPTH: one(ctx.rayDepth); return true;
    case QV_MAX_FILTER_SIZE: one(ctx.maxFilterSize); return true;
    case QV_MAX_TEXTURE_SIZE: one(kMaxTextureSize); return true;
    case QV_MAX_COLOR_ATTACHMENTS: one(kMaxColorAttachments); return true;
    case QV_MAX_VERTEX_ATTRIBS: one(kMaxVertexAttribs); return true;
    // Four elements, like the clear colour below, so the caller's array needs room for four; the
    // other names write one.
    case QV_VIEWPORT: values.assign(ctx.viewport, ctx.viewport + 4); return true;
    case QV_COLOR_CLEAR_VALUE: values.assign(ctx.clearColor, ctx.clearColor + 4); return true;
    case QV_PRIMITIVE_BINDING: one(ctx.boundPrimitive); return true;
    case QV_TEXTURE_BINDING_2D: one(ctx.boundTexture); return true;
    case QV_ARRAY_BUFFER_BINDING: one(ctx.boundArrayBuffer); return true;
    case QV_ELEMENT_ARRAY_BUFFER_BINDING: one(ctx.boundElementBuffer); return true;
    case QV_PIXEL_PACK_BUFFER_BINDING: one(ctx.boundPixelPackBuffer); return true;
    case QV_FRAMEBUFFER_BINDING: one(ctx.boundFramebuffer); return true;
    // The program belongs to the primitive, not to the context, so with no primitive bound the
    // answer is 0.
    case QV_CURRENT_PROGRAM: {
      const Primitive* primitive = ctx.BoundPrimitive();
      one(primitive ? primitive->program : 0);
      return true;
    }
    case QV_CLIENT_STORAGE: one(ctx.clientStorage ? 1 : 0); return true;
    case QV_PENDING_ERROR: one(PendingError()); return true;
    case QV_ARRAY_BUFFER_SIZE: {
      const Buffer* buffer = ctx.FindBuffer(ctx.boundArrayBuffer);
      one(buffer != nullptr ? static_cast<double>(buffer->Bytes().size()) : 0);
      return true;
    }
    case QV_ARRAY_BUFFER_STORES: {
      const Buffer* buffer = ctx.FindBuffer(ctx.boundArrayBuffer);
      one(buffer != nullptr ? static_cast<double>(buffer->stores) : 0);
      return true;
    }
    // Not a piece of context state, so the name is looked up among the frame statistics, which
    // have a mutex of their own.
    default: break;
  }
  // Statistics of the last frame.
  std::lock_guard<std::mutex> lock(ctx.frame.mutex);
  const FrameStatistics& last = ctx.frame.lastStatistics;
  switch (pname) {
    case QV_STAT_FRAME_SECONDS: one(ctx.frame.lastSeconds); return true;
    case QV_STAT_TRACE_SECONDS: one(last.traceSeconds); return true;
    case QV_STAT_SHADE_SECONDS: one(last.shadeSeconds); return true;
    case QV_STAT_RAYS_TRACED: one(static_cast<double>(last.raysTraced)); return true;
    case QV_STAT_PRIMARY_RAYS: one(static_cast<double>(last.primaryRays)); return true;
    case QV_STAT_SECONDARY_RAYS: one(static_cast<double>(last.secondaryRays)); return true;
    // Divides by the whole frame's time, not by the tracing time alone: 1,000,000 rays in 0.5 s
    // give 2,000,000. A frame time of zero gives 0 in place of a division by zero.
    case QV_STAT_RAYS_PER_SECOND:
      one(ctx.frame.lastSeconds > 0 ? static_cast<double>(last.raysTraced) / ctx.frame.lastSeconds : 0.0);
      return true;
    case QV_STAT_FRAMES_RENDERED: one(ctx.frame.rendered); return true;
    default: return false;
  }
}

template <class T>
void Get(QVenum pname, T* params, T (*convert)(double)) {
  Api api;
  if (!api) return;
  std::vector<double> values;
  // The name is checked before the pointer, so an unknown name with null params reports
  // QV_INVALID_ENUM. Nothing is written to params on either error.
  if (!Query(*api, pname, values)) return api.Fail(QV_INVALID_ENUM);
  if (params == nullptr) return api.Fail(QV_INVALID_VALUE);
  for (size_t i = 0; i < values.size(); ++i) params[i] = convert(values[i]);
}

}  // namespace
}  // namespace quarvel

using namespace quarvel;

extern "C" {

void qvGetBooleanv(QVenum pname, QVboolean* params) {
  Get<QVboolean>(pname, params, [](double v) -> QVboolean { return v != 0 ? QV_TRUE : QV_FALSE; });
}

void qvGetIntegerv(QVenum pname, QVint* params) {
  // Rounds to the nearest integer, halves away from zero, where a plain cast would truncate: a
  // frame time of 0.6 s reads as 1 and one of 0.016 s as 0, though qvGetBooleanv answers QV_TRUE
  // for both.
  Get<QVint>(pname, params, [](double v) { return static_cast<QVint>(std::lround(v)); });
}

void qvGetLongv(QVenum pname, QVint64* params) {
  Get<QVint64>(pname, params, [](double v) { return static_cast<QVint64>(std::llround(v)); });
}

void qvGetFloatv(QVenum pname, QVfloat* params) {
  // Integers above 2^24 can lose their last digits here: 16777217 comes back as 16777216.
  Get<QVfloat>(pname, params, [](double v) { return static_cast<QVfloat>(v); });
}

void qvGetDoublev(QVenum pname, QVdouble* params) {
  Get<QVdouble>(pname, params, [](double v) { return v; });
}

const char* qvGetString(QVenum pname) {
  Api api;
  if (!api) return nullptr;
  switch (pname) {
    case QV_VERSION: {
      std::lock_guard<std::mutex> lock(Settings().mutex);
      // versionSet, not an empty string, decides whether there is an override, so a test can make
      // the version an empty text.
      return Settings().versionSet ? Settings().version.c_str() : kVersion;
    }
    case QV_INFO: {
      const char* text = nullptr;
      Guarded([&] { text = Info(*api).c_str(); });
      return text;
    }
    default: api.Fail(QV_INVALID_ENUM); return nullptr;
  }
}

}  // extern "C"
