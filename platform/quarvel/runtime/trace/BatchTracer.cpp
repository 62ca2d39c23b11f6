#include "trace/BatchTracer.h"

#include <algorithm>

namespace quarvel::trace {
namespace {

void FillRay(RTCRay& ray, const RayRecord& record, unsigned mask) {
  ray.org_x = record.origin[0];
  ray.org_y = record.origin[1];
  ray.org_z = record.origin[2];
  ray.dir_x = record.direction[0];
  ray.dir_y = record.direction[1];
  ray.dir_z = record.direction[2];
  ray.tnear = std::max(record.tmin, 0.0f);
  ray.tfar = record.tmax;
  ray.mask = mask;
  ray.time = 0.0f;
  ray.flags = 0;
  ray.id = 0;
}

}  // namespace

size_t BatchTracer::Trace(const World& world, RayRecord* const* rays, size_t count, TraceResult* results) {
  count = std::min(count, kMaxBatchRays);
  if (count == 0) return 0;
  const bool shadow = rays[0]->shadow != 0;
  // Only rays with room between their bounds go to Embree; each result is
  // written once, the others' here and the traced rays' after Embree.
  size_t traced = 0;
  for (size_t i = 0; i < count; ++i) {
    if (rays[i]->tmax > std::max(rays[i]->tmin, 0.0f))
      slot_[traced++] = static_cast<uint32_t>(i);
    else
      results[i] = TraceResult{};
  }
  if (world.Scene() == nullptr) {
    for (size_t j = 0; j < traced; ++j) results[slot_[j]] = TraceResult{};
    return traced;
  }
  if (traced == 0) return 0;

  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  context.flags = rays[0]->coherent ? RTC_INTERSECT_CONTEXT_FLAG_COHERENT : RTC_INTERSECT_CONTEXT_FLAG_INCOHERENT;
  if (shadow) {
    for (size_t j = 0; j < traced; ++j) FillRay(shadows_[j], *rays[slot_[j]], kOccluderMask);
    rtcOccluded1M(world.Scene(), &context, shadows_, static_cast<unsigned>(traced), sizeof(RTCRay));
    for (size_t j = 0; j < traced; ++j) {
      TraceResult& result = results[slot_[j]];
      result = TraceResult{};
      result.hit = shadows_[j].tfar < 0.0f;
    }
    return traced;
  }
  for (size_t j = 0; j < traced; ++j) {
    FillRay(hits_[j].ray, *rays[slot_[j]], kVisibleMask);
    hits_[j].hit.geomID = RTC_INVALID_GEOMETRY_ID;
    hits_[j].hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  }
  rtcIntersect1M(world.Scene(), &context, hits_, static_cast<unsigned>(traced), sizeof(RTCRayHit));
  for (size_t j = 0; j < traced; ++j) {
    const RTCHit& hit = hits_[j].hit;
    TraceResult& result = results[slot_[j]];
    if (hit.geomID == RTC_INVALID_GEOMETRY_ID) {
      result = TraceResult{};
      continue;
    }
    result.hit = true;
    result.instance = world.Flat() ? world.FlatInstance() : hit.instID[0];
    result.kept = hit.primID;
    result.u = hit.u;
    result.v = hit.v;
    result.t = hits_[j].ray.tfar;
    result.hasNormal = true;
    result.ng[0] = hit.Ng_x;
    result.ng[1] = hit.Ng_y;
    result.ng[2] = hit.Ng_z;
  }
  return traced;
}

}  // namespace quarvel::trace
