#include "trace/Generations.h"

#include <chrono>

namespace quarvel::trace {

Delivery Generations::Resolve(const World& world, RayRecord* ray, const TraceResult& result) {
  Delivery delivery;
  delivery.ray = ray;
  delivery.result = result;
  if (ray->shadow) {
    delivery.kind = DeliveryKind::Target;
    delivery.primitive = result.hit ? 0 : ray->shadowTarget;
  } else if (result.hit && result.instance < world.InstanceCount()) {
    delivery.kind = DeliveryKind::Hit;
    delivery.primitive = world.InstanceAt(result.instance).source.primitive;
  } else {
    delivery.kind = DeliveryKind::Miss;
    delivery.primitive = ray->missTarget;
  }
  return delivery;
}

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
    statistics_.raysTraced += tracer_.Trace(world, batch_, count, results_);
    statistics_.traceSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++statistics_.batches;
    size_t live = 0;
    for (size_t i = 0; i < count; ++i) {
      const Delivery delivery = Resolve(world, batch_[i], results_[i]);
      // A ray with a prefix primitive runs it whatever it found, unless it is a blocked shadow ray.
      const bool prefix = delivery.ray->prefix != 0 && !(delivery.ray->shadow && delivery.result.hit);
      if (delivery.primitive == 0 && !prefix) {
        ++statistics_.raysEnded;
        arena.Release(batch_[i]);
        continue;
      }
      keys_[live] = delivery.primitive;
      resolved_[live++] = delivery;
    }
    // A batch whose deliveries all run one program (the common case) is in order already.
    bool oneProgram = true;
    for (size_t i = 1; i < live && oneProgram; ++i) oneProgram = keys_[i] == keys_[0];
    const Delivery* deliveries = resolved_;
    if (!oneProgram) {
      order_.Sort(keys_, live, permutation_);
      for (size_t i = 0; i < live; ++i) sorted_[i] = resolved_[permutation_[i]];
      deliveries = sorted_;
    }
    statistics_.deliveries += live;
    if (live > 0) sink.Shade(deliveries, live);
    for (size_t i = 0; i < live; ++i) arena.Release(deliveries[i].ray);
  }
}

}  // namespace quarvel::trace
