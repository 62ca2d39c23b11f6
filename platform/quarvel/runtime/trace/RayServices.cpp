// The runtime services of rays that generated code calls: emissions (those
// it does not queue itself), continuations, synchronous queries, per-corner
// hit data and the seeding of the invocation's random stream (its numbers
// and origin offsets are computed inline in the generated code).
#include "jit/Symbols.h"
#include "trace/Random.h"
#include "trace/RayWorker.h"
#include "trace/Worker.h"

#include <algorithm>
#include <cstring>
#include <limits>

using quarvel::trace::RayWorker;
using quarvel::trace::Vec3;

namespace {

// Null when the invocation has no worker or its worker has no ray state. Callers treat null as a
// refusal, a neutral answer or nothing to do, so generated code may call the services in such
// invocations too.
RayWorker* Rays(QvInvocation* invocation) {
  return invocation->worker != nullptr ? invocation->worker->rays : nullptr;
}

// Fills the emitter's sample from the frame invocation's current sample
// (starting the implicit one when none was begun). Never inline: a call
// only for camera rays, which the emission's fast path does not spill
// its registers around.
[[gnu::noinline]] void TakeSample(QvInvocation* invocation, RayWorker& rays) {
  // The worker is dereferenced without a test because Queue comes here only after Rays returned
  // non-null, which implies a worker.
  QvWorker& worker = *invocation->worker;
  // The implicit sample lies at the pixel's centre with weight 1: pixel (3, 7) gives film position
  // (3.5, 7.5). It has to begin before the built-ins and the weight are read below.
  if (worker.samples.count == 0)
    qvrt_begin_sample(invocation, static_cast<float>(worker.pixelX) + 0.5f, static_cast<float>(worker.pixelY) + 0.5f,
                      1.0f);
  worker.contributed = true;
  const QvBuiltins& builtins = *invocation->builtins;
  rays.BeginCameraSample(builtins.sampleIndex, builtins.samplePosition[0], builtins.samplePosition[1],
                         worker.samples.weight);
}

// Always inline: the emission services are its callers, one call per emission.
[[gnu::always_inline]] inline bool Queue(QvInvocation* invocation, const quarvel::trace::RayRequest& request,
                                         bool inherit) {
  // The refusals come first, so an emission turned down here neither starts an implicit sample nor
  // marks the worker as having contributed.
  RayWorker* rays = Rays(invocation);
  if (rays == nullptr || !rays->canEmit) return false;
  if (invocation->worker->control != nullptr && invocation->worker->control->StopRequested()) return false;
  // Only the frame program has camera samples. For a ray program the emitter keeps the start
  // record it already holds.
  if (rays->emitter.frameProgram) TakeSample(invocation, *rays);
  // Set at each emission, before Emit reads the emitter, so that the ray gets the attributes of
  // the invocation emitting it.
  rays->emitter.payload = invocation->payload;
  return quarvel::trace::Emit(rays->emitter, request, inherit, rays->arena, rays->counters);
}

// Non-null only when the delivered ray hit an instance. Misses, targets and invocations that
// deliver no ray give null, so callers may dereference the instance of a non-null result without
// testing it.
const quarvel::trace::DeliveredRay* Hit(QvInvocation* invocation) {
  RayWorker* rays = Rays(invocation);
  if (rays == nullptr || rays->delivered == nullptr || rays->delivered->instance == nullptr) return nullptr;
  return rays->delivered;
}

}  // namespace

extern "C" {

// The missTarget argument has two uses: for a shadow ray it is stored as the shadow target,
// otherwise as the miss target. Returns 1 when the ray was queued and 0 when it was refused.
int32_t qvrt_emit_ray(QvInvocation* invocation, int32_t cls, float ox, float oy, float oz, float dx, float dy, float dz,
                      float tmin, float tmax, int32_t missTarget, int32_t prefix, int32_t shadow, int32_t flags) {
  quarvel::trace::RayRequest request;
  request.rayClass = cls;
  request.origin = {ox, oy, oz};
  request.direction = {dx, dy, dz};
  request.tmin = tmin;
  request.tmax = tmax;
  request.shadow = shadow != 0;
  // Negative targets become 0 before the cast; -1 would otherwise turn into 4294967295.
  if (request.shadow)
    request.shadowTarget = static_cast<uint32_t>(std::max(missTarget, 0));
  else
    request.missTarget = static_cast<uint32_t>(std::max(missTarget, 0));
  request.prefix = (flags & kQvEmitHasPrefix) ? static_cast<uint32_t>(std::max(prefix, 0)) : 0u;
  request.stopsAtOccluders = (flags & kQvEmitStopsAtOccluders) != 0;
  // Only a ray that is no shadow ray and came without the miss-target flag asks Emit to inherit.
  // With shadow = 0 and flags = 0 this is true; setting either one makes it false.
  const bool inherit = !request.shadow && !(flags & kQvEmitHasMissTarget);
  return Queue(invocation, request, inherit) ? 1 : 0;
}

// Reaches a primitive through a shadow request with tmin = tmax = 0, so the ray covers no distance
// and the target alone says where it goes.
int32_t qvrt_emit_to_primitive(QvInvocation* invocation, int32_t cls, int32_t target) {
  const QvBuiltins& b = *invocation->builtins;
  RayWorker* rays = Rays(invocation);
  // A frame program has no hit or incoming ray to copy, so it sends a fixed origin and the +z
  // direction. Without ray state the same branch is taken, and Queue then refuses the request.
  const bool frame = rays == nullptr || rays->emitter.frameProgram;
  quarvel::trace::RayRequest request;
  request.rayClass = cls;
  request.origin = frame ? Vec3{0, 0, 0} : Vec3{b.hitPosition[0], b.hitPosition[1], b.hitPosition[2]};
  request.direction = frame ? Vec3{0, 0, 1} : Vec3{b.rayDirection[0], b.rayDirection[1], b.rayDirection[2]};
  request.tmin = request.tmax = 0.0f;
  request.shadow = true;
  request.shadowTarget = static_cast<uint32_t>(std::max(target, 0));
  return Queue(invocation, request, false) ? 1 : 0;
}

// Builds on the delivered ray, its result and the hit facts instead of the emitter, and so
// bypasses Queue. The payload is the invocation's current one, so changes the program made to the
// attributes before the call go along.
int32_t qvrt_continue_ray(QvInvocation* invocation) {
  RayWorker* rays = Rays(invocation);
  const quarvel::trace::DeliveredRay* hit = Hit(invocation);
  // A non-null hit implies that rays is non-null, so the hit must be tested before canEmit is
  // read.
  if (hit == nullptr || !rays->canEmit) return 0;
  return quarvel::trace::ContinueRay(*hit->delivery->ray, hit->delivery->result, hit->facts, invocation->payload,
                                     rays->arena, rays->counters)
             ? 1
             : 0;
}

// The cone goes into the emitter's start record, which Queue hands to Emit with the rest of the
// emitter, so a program sets it before emitting. With ray cones off the call does nothing.
void qvrt_set_ray_cone(QvInvocation* invocation, float width, float spread) {
  RayWorker* rays = Rays(invocation);
  if (rays != nullptr && rays->emitter.rayCones != 0) {
    rays->emitter.start.coneWidth = width;
    rays->emitter.start.coneSpread = spread;
  }
}

// Only raises a flag: control returns to the prefix program, and whoever ran it acts on rayEnded
// afterwards. Outside a prefix program the call is ignored.
void qvrt_end_ray(QvInvocation* invocation) {
  RayWorker* rays = Rays(invocation);
  if (rays != nullptr && rays->inPrefix) rays->rayEnded = true;
}

// Answered at once from the world, without the arena or canEmit. With no world nothing occludes,
// and the query is not counted.
int32_t qvrt_occluded(QvInvocation* invocation, float ox, float oy, float oz, float dx, float dy, float dz, float tmin,
                      float tmax) {
  RayWorker* rays = Rays(invocation);
  if (rays == nullptr || rays->world == nullptr) return 0;
  ++rays->queriesTraced;
  return rays->world->Occluded({ox, oy, oz}, {dx, dy, dz}, tmin, tmax) ? 1 : 0;
}

// With no world the answer is infinity, which is beyond every finite tmax.
float qvrt_closest_hit(QvInvocation* invocation, float ox, float oy, float oz, float dx, float dy, float dz, float tmin,
                       float tmax) {
  RayWorker* rays = Rays(invocation);
  if (rays == nullptr || rays->world == nullptr) return std::numeric_limits<float>::infinity();
  ++rays->queriesTraced;
  return rays->world->ClosestHit({ox, oy, oz}, {dx, dy, dz}, tmin, tmax);
}

void qvrt_corner_position(QvInvocation* invocation, int32_t corner, float* out) {
  const quarvel::trace::DeliveredRay* hit = Hit(invocation);
  const Vec3 p = hit == nullptr ? Vec3{} : CornerPosition(*hit->instance, hit->delivery->result.kept, corner);
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

void qvrt_varying_at_corner(QvInvocation* invocation, int32_t offset, int32_t components, int32_t corner, float* out) {
  // All four floats are cleared first, so the early returns below leave zeros, not stale values.
  // The caller must therefore provide room for four floats whatever components says.
  std::memset(out, 0, 4 * sizeof(float));
  const quarvel::trace::DeliveredRay* hit = Hit(invocation);
  if (hit == nullptr || hit->varyings == nullptr || offset < 0) return;
  const quarvel::trace::VaryingSlot* slot = hit->varyings->AtOffset(static_cast<uint32_t>(offset));
  if (slot == nullptr || slot->floats > 4 || components < 1 || components > 4) return;
  quarvel::trace::VaryingAtCorner(*slot, *hit->instance, hit->delivery->result.kept, corner, out);
}

int32_t qvrt_position_derivatives(QvInvocation* invocation, int32_t offset, int32_t, float* dPdu, float* dPdv) {
  Vec3 u, v;
  const quarvel::trace::DeliveredRay* hit = Hit(invocation);
  // The offset is tested for a negative value before its cast to unsigned, and a missing hit or
  // layout also ends in a null slot.
  const quarvel::trace::VaryingSlot* slot =
      hit == nullptr || hit->varyings == nullptr || offset < 0 ? nullptr
                                                               : hit->varyings->AtOffset(static_cast<uint32_t>(offset));
  const bool found =
      slot != nullptr && quarvel::trace::PositionDerivatives(*slot, *hit->instance, hit->delivery->result.kept, u, v);
  const float values[6] = {u.x, u.y, u.z, v.x, v.y, v.z};
  // Both outputs are written even when nothing was found; the return value tells the caller
  // whether they came from the surface.
  std::memcpy(dPdu, values, 3 * sizeof(float));
  std::memcpy(dPdv, values + 3, 3 * sizeof(float));
  return found ? 1 : 0;
}

// Replaces the emitter's random state outright, so the same seed gives the same state whatever was
// drawn before.
void qvrt_seed_random(QvInvocation* invocation, int32_t seed) {
  if (RayWorker* rays = Rays(invocation)) rays->emitter.random = quarvel::trace::SeededState(seed);
}

}  // extern "C"

namespace quarvel::trace {

void RayWorker::PrepareInlineEmissions(const FrameControl* control) {
  // Static, so that emitter.stop stays valid after this call. Its constant zero serves when there
  // is no frame control, and readers of the flag need no null test.
  static const uint8_t kNoStop = 0;
  // These are pointers into the arena and the counters, so they must be taken again if the arena's
  // storage is set up anew.
  emitter.freeRecords = arena.FreeRecords();
  emitter.queued = arena.QueuedCount();
  emitter.emitted = &counters.queued;
  emitter.queues = arena.QueuesAt(1);
  emitter.stop = control != nullptr ? reinterpret_cast<const uint8_t*>(&control->StopFlag()) : &kNoStop;
  const size_t payloadBytes = arena.PayloadBytes();
  emitter.payloadBytes = static_cast<uint32_t>(payloadBytes);
  // Payloads of 0, 8 or 64 bytes pass; 4 or 72 bytes turn inline emission off, and rays then go
  // through the emission services.
  inlineEmissions = payloadBytes == 0 || (payloadBytes >= 8 && payloadBytes <= 64);
}

void RayWorker::BeginCameraSample(int32_t sampleIndex, float filmX, float filmY, float weight) {
  RayRecord& start = emitter.start;
  start.sampleIndex = sampleIndex;
  start.sampleWeight = weight;
  start.filmPosition[0] = filmX;
  start.filmPosition[1] = filmY;
  // Derived from the pixel's state, the frame number and the sample index, not from the preceding
  // sample's state, so the numbers one sample draws do not shift the next one's. The pixel's state
  // must be set before this.
  emitter.sampleState = CameraSampleState(emitter.pixelState, emitter.frameNumber, sampleIndex);
  emitter.queues = arena.QueuesAt(1);
  // With maxDepth 0 not even a camera ray may be queued inline, so the flag stays 0 and emissions
  // take the service path, where Emit decides.
  emitter.queueInline = canEmit && inlineEmissions && emitter.maxDepth >= 1 ? 1 : 0;
}

// Generated code finds the services by these strings, so a new service needs an entry here as well
// as its definition.
void RegisterRayServices(jit::SymbolRegistry& registry) {
  registry.RegisterFunction("qvrt_emit_ray", &qvrt_emit_ray);
  registry.RegisterFunction("qvrt_emit_to_primitive", &qvrt_emit_to_primitive);
  registry.RegisterFunction("qvrt_continue_ray", &qvrt_continue_ray);
  registry.RegisterFunction("qvrt_set_ray_cone", &qvrt_set_ray_cone);
  registry.RegisterFunction("qvrt_end_ray", &qvrt_end_ray);
  registry.RegisterFunction("qvrt_occluded", &qvrt_occluded);
  registry.RegisterFunction("qvrt_closest_hit", &qvrt_closest_hit);
  registry.RegisterFunction("qvrt_corner_position", &qvrt_corner_position);
  registry.RegisterFunction("qvrt_varying_at_corner", &qvrt_varying_at_corner);
  registry.RegisterFunction("qvrt_position_derivatives", &qvrt_position_derivatives);
  registry.RegisterFunction("qvrt_seed_random", &qvrt_seed_random);
}

}  // namespace quarvel::trace
