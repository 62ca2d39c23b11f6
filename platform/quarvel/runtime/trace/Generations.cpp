#include "trace/Generations.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace quarvel::trace {

// Every primitive of a batch gets its own rank.
static_assert(ShadingOrder::kMaxRanked >= kMaxBatchRays);

bool Generations::Run(const World& world, RayArena& arena, ShadingSink& sink) {
  for (;;) {
    if (sink.StopRequested()) {
      while (size_t count = arena.TakeBatch(batch_, kMaxBatchRays))
        for (size_t i = 0; i < count; ++i) arena.Release(batch_[i]);
      return false;
    }
    const size_t count = arena.TakeBatch(batch_, kMaxBatchRays);
    if (count == 0) return true;
    const auto start = std::chrono::steady_clock::now();
    statistics_.raysTraced += tracer_.Trace(world, batch_, count, resolved_, arena.Stride());
    statistics_.traceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++statistics_.batches;
    // The tracer wrote every ray's delivery in place; the ones whose ray
    // goes on are kept by pointer, with their primitive's rank in the batch.
    order_.BeginBatch();
    // The ranks of the last two primitives met: a run of one primitive, or a
    // batch that goes back and forth between two (a surface and the
    // environment, the common case), looks its ranks up once.
    uint32_t lastPrimitive = 0, lastRank = 0, otherPrimitive = 0, otherRank = 0;
    int remembered = 0;  // how many of the two pairs hold a primitive of this batch
    size_t live = 0;
    for (size_t i = 0; i < count; ++i) {
      const Delivery& delivery = resolved_[i];
      // A ray with a prefix primitive runs it whatever it found, unless it is a blocked shadow ray.
      const bool prefix = delivery.prefix != 0 && !(delivery.kind == DeliveryKind::Target && delivery.result.hit);
      if (delivery.primitive == 0 && !prefix) {
        ++statistics_.raysEnded;
        arena.Release(delivery.ray);
        continue;
      }
      if (remembered == 0 || delivery.primitive != lastPrimitive) {
        if (remembered == 2 && delivery.primitive == otherPrimitive) {
          std::swap(lastPrimitive, otherPrimitive);
          std::swap(lastRank, otherRank);
        } else {
          otherPrimitive = lastPrimitive;
          otherRank = lastRank;
          lastPrimitive = delivery.primitive;
          lastRank = order_.Rank(lastPrimitive);
          remembered = std::min(remembered + 1, 2);
        }
      }
      keys_[live] = lastRank;
      live_[live++] = &delivery;
    }
    // Deliveries run grouped by primitive, the groups in the order of their
    // first delivery (ShadingOrder.h). A batch of one primitive (the common
    // case) is in order already; one of more is grouped by its ranks.
    const Delivery* const* deliveries = live_;
    const uint32_t groups = order_.Ranked();
    if (groups > 1) {
      order_.Group(keys_, live_, live, groups, sorted_);
      deliveries = sorted_;
    }
    statistics_.deliveries += live;
    if (live > 0) sink.Shade(deliveries, live);
  }
}

}  // namespace quarvel::trace
