#include "trace/BatchTracer.h"

#include <algorithm>

namespace quarvel::trace {
namespace {

// The fields of Embree's ray that every ray of a batch shares (Embree
// writes only tfar and the hit), set once for the tracer's arrays.
void SetConstantFields(RTCRay& ray, unsigned mask) {
  ray.mask = mask;
  ray.time = 0.0f;
  ray.flags = 0;
  ray.id = 0;
}

// The ray part of a record; the constant fields are already there.
void FillRay(RTCRay& ray, const RayRecord& record) {
  ray.org_x = record.origin[0];
  ray.org_y = record.origin[1];
  ray.org_z = record.origin[2];
  ray.dir_x = record.direction[0];
  ray.dir_y = record.direction[1];
  ray.dir_z = record.direction[2];
  ray.tnear = std::max(record.tmin, 0.0f);
  ray.tfar = record.tmax;
}

// Occlusion tests run as incoherent streams whatever the rays are: with
// Embree 3.13.5 a coherent occlusion stream after a coherent closest-hit one
// did not return (the frame program's transmission rays past a surface that
// is no occluder, to lights beyond it). The flag is only a hint: the
// answers are the same.
RTCIntersectContext OcclusionContext() {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = RTC_INTERSECT_CONTEXT_FLAG_INCOHERENT;
  return context;
}

}  // namespace

BatchTracer::BatchTracer() {
  for (size_t i = 0; i < kMaxBatchRays; ++i) {
    SetConstantFields(hits_[i].ray, kVisibleMask);
    SetConstantFields(shadows_[i], kOccluderMask);
  }
}

size_t BatchTracer::Trace(const World& world, RayRecord* const* rays, size_t count, Delivery* deliveries,
                          size_t recordBytes) {
  count = std::min(count, kMaxBatchRays);
  if (count == 0) return 0;
  const bool shadow = rays[0]->shadow != 0;
  const bool scene = world.Scene() != nullptr;
  // One pass over the rays' first lines: each delivery as if nothing was
  // found (a shadow ray to its target, a normal ray to its miss target), and
  // Embree's ray for those with room between their bounds.
  size_t traced = 0, occlusionOnly = 0;
  // Read once: the deliveries' stores could otherwise be the world's fields for the compiler.
  const bool passes = world.Passes();
  // The records were written when their rays were emitted, a batch or more
  // (and Embree's traversal of it) ago: their first lines are asked for a
  // few rays ahead. (It adds about four instructions a ray; the tracer's
  // share of the samples fell by 5-7 % in alternating profiles.)
  // Their next lines (the sample's fields and the payload, which the
  // deliveries' shading reads) are asked for with them, up to kLinesAsked
  // in all: Embree's traversal of the batch lies between, time enough for
  // them to arrive.
  constexpr size_t kRecordsAhead = 8, kLinesAsked = 3;
  const size_t lines = std::clamp<size_t>((recordBytes + RayArena::kLineBytes - 1) / RayArena::kLineBytes, 1, kLinesAsked);
  const auto ask = [lines](const RayRecord* record) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
    for (size_t line = 0; line < lines; ++line) __builtin_prefetch(bytes + line * RayArena::kLineBytes);
  };
  for (size_t i = 0; i < std::min(count, kRecordsAhead); ++i) ask(rays[i]);
  for (size_t i = 0; i < count; ++i) {
    if (i + kRecordsAhead < count) ask(rays[i + kRecordsAhead]);
    const RayRecord& ray = *rays[i];
    Delivery& delivery = deliveries[i];
    delivery.ray = rays[i];
    delivery.result = TraceResult{};
    delivery.kind = shadow ? DeliveryKind::Target : DeliveryKind::Miss;
    delivery.primitive = shadow ? ray.shadowTarget : ray.missTarget;
    delivery.prefix = ray.prefix;
    delivery.vertexRecords = nullptr;
    if (!(ray.tmax > std::max(ray.tmin, 0.0f))) continue;
    if (scene) {
      if (shadow) {
        FillRay(shadows_[traced], ray);
      } else {
        // A transmission ray finds its closest surface among all, as a
        // normal ray does: where that is an occluder, the ray ends. Where
        // every surface is one (a flat world's too) its occlusion test alone
        // decides, and it stays out of the closest search.
        const bool stops = (ray.coherent & kQvRayStopsAtOccluders) != 0;
        if (stops && !passes) {
          FillRay(shadows_[occlusionOnly], ray);
          occlusionSlot_[occlusionOnly++] = static_cast<uint32_t>(i);
          continue;
        }
        stops_[traced] = stops;
        FillRay(hits_[traced].ray, ray);
        hits_[traced].hit.geomID = RTC_INVALID_GEOMETRY_ID;
        hits_[traced].hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
      }
    }
    slot_[traced++] = static_cast<uint32_t>(i);
  }
  if (!scene || traced + occlusionOnly == 0) return traced + occlusionOnly;

  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = (rays[0]->coherent & kQvRayCoherent) ? RTC_INTERSECT_CONTEXT_FLAG_COHERENT
                                                       : RTC_INTERSECT_CONTEXT_FLAG_INCOHERENT;
  if (shadow) {
    RTCIntersectContext occlusion = OcclusionContext();
    rtcOccluded1M(world.Scene(), &occlusion, shadows_, static_cast<unsigned>(traced), sizeof(RTCRay));
    for (size_t j = 0; j < traced; ++j) {
      if (!(shadows_[j].tfar < 0.0f)) continue;
      Delivery& delivery = deliveries[slot_[j]];
      delivery.result.hit = true;
      delivery.primitive = 0;
    }
    return traced;
  }
  if (occlusionOnly > 0) EndAtOccluders(world, occlusionOnly, deliveries);
  if (traced == 0) return occlusionOnly;
  rtcIntersect1M(world.Scene(), &context, hits_, static_cast<unsigned>(traced), sizeof(RTCRayHit));
  const bool flat = world.Flat();
  const uint32_t flatInstance = world.FlatInstance();
  const size_t instanceCount = world.InstanceCount();
  const bool prefetches = world.PrefetchesForHits();
  for (size_t j = 0; j < traced; ++j) {
    const RTCHit& hit = hits_[j].hit;
    if (hit.geomID == RTC_INVALID_GEOMETRY_ID) continue;
    Delivery& delivery = deliveries[slot_[j]];
    const uint32_t instance = flat ? flatInstance : hit.instID[0];
    // A transmission ray whose closest surface is an occluder ends there:
    // nothing is found, nothing runs, not even its prefix.
    if (stops_[j] && instance < instanceCount && world.InstanceAt(instance).source.occluder) {
      delivery.primitive = 0;
      delivery.prefix = 0;
      continue;
    }
    TraceResult& result = delivery.result;
    result.hit = true;
    result.instance = instance;
    result.kept = hit.primID;
    result.u = hit.u;
    result.v = hit.v;
    result.t = hits_[j].ray.tfar;
    result.hasNormal = true;
    result.ng[0] = hit.Ng_x;
    result.ng[1] = hit.Ng_y;
    result.ng[2] = hit.Ng_z;
    if (result.instance < instanceCount) {
      const Instance& instance = world.InstanceAt(result.instance);
      delivery.kind = DeliveryKind::Hit;
      delivery.primitive = instance.source.primitive;
      // The hit's drawn number and corner numbers start loading now, a
      // batch's shading before they are read; shading asks for the corners'
      // vertex records a few deliveries ahead.
      if (prefetches)
        if (const Geometry* geometry = instance.source.geometry.get();
            geometry != nullptr && geometry->PrefetchTriangle(result.kept) != nullptr)
          delivery.vertexRecords = geometry;
    }
  }
  return traced + occlusionOnly;
}

void BatchTracer::EndAtOccluders(const World& world, size_t count, Delivery* deliveries) {
  // Any occluder up to the ray's end ends it, nothing runs, not even its
  // prefix; otherwise it goes to its miss target as if nothing was found.
  RTCIntersectContext occlusion = OcclusionContext();
  rtcOccluded1M(world.Scene(), &occlusion, shadows_, static_cast<unsigned>(count), sizeof(RTCRay));
  for (size_t k = 0; k < count; ++k) {
    if (!(shadows_[k].tfar < 0.0f)) continue;
    Delivery& delivery = deliveries[occlusionSlot_[k]];
    delivery.primitive = 0;
    delivery.prefix = 0;
  }
}

}  // namespace quarvel::trace
