#include "trace/Generations.h"

#include <chrono>

namespace quarvel::trace {

bool Generations::Run(const World& world, RayArena& arena, ShadingSink& sink) {
  permutation_.reserve(kMaxBatchRays);
  for (;;) {
    if (sink.StopRequested()) {
      while (size_t count = arena.TakeBatch(batch_, kMaxBatchRays))
        for (size_t i = 0; i < count; ++i) arena.Release(batch_[i]);
      return false;
    }
    const size_t count = arena.TakeBatch(batch_, kMaxBatchRays);
    if (count == 0) return true;
    const auto start = std::chrono::steady_clock::now();
    statistics_.raysTraced += tracer_.Trace(world, batch_, count, resolved_);
    statistics_.traceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++statistics_.batches;
    // The tracer wrote every ray's delivery in place; the ones whose ray
    // goes on are kept by pointer.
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
      keys_[live] = delivery.primitive;
      live_[live++] = &delivery;
    }
    // Deliveries run sorted by primitive (stable). A batch of one program
    // (the common case) is in order already; one of two (camera rays: the
    // surface and the environment) takes one stable pass; more take the sort.
    const Delivery* const* deliveries = live_;
    uint32_t low = live > 0 ? keys_[0] : 0, high = low;
    bool twoAtMost = true;
    for (size_t i = 1; i < live && twoAtMost; ++i) {
      const uint32_t key = keys_[i];
      if (key == low || key == high) continue;
      if (low != high) {
        twoAtMost = false;
      } else if (key < low) {
        low = key;
      } else {
        high = key;
      }
    }
    if (!twoAtMost) {
      order_.Sort(keys_, live, permutation_);
      for (size_t i = 0; i < live; ++i) sorted_[i] = live_[permutation_[i]];
      deliveries = sorted_;
    } else if (low != high) {
      size_t lows = 0;
      for (size_t i = 0; i < live; ++i) lows += keys_[i] == low;
      size_t nextLow = 0, nextHigh = lows;
      for (size_t i = 0; i < live; ++i) sorted_[keys_[i] == low ? nextLow++ : nextHigh++] = live_[i];
      deliveries = sorted_;
    }
    statistics_.deliveries += live;
    if (live > 0) sink.Shade(deliveries, live);
  }
}

}  // namespace quarvel::trace
