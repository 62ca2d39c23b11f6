/*
 * Turns a frame's primitive list into the world that rays are traced against. Geometries come from
 * the cache, become instances and go to the world together; a failure empties the world.
 */
#include "trace/Scene.h"

namespace quarvel::trace {

bool Scene::Prepare(const std::vector<ScenePrimitive>& primitives, const std::atomic<bool>* stop,
                    const ParallelFor& parallel) {
  std::map<uint32_t, std::shared_ptr<const Geometry>> held;
  std::vector<InstanceSource> instances;
  bool complete = true;
  for (const ScenePrimitive& primitive : primitives) {
    // Invisible primitives and draws without a triangle take no part in tracing.
    if (!primitive.visible || primitive.geometry.drawCount < 3) continue;
    std::shared_ptr<const Geometry> geometry = geometries_.Get(primitive.geometry, stop, parallel);
    if (!geometry) {
      complete = false;
      break;
    }
    // Recorded before the test for emptiness, so an empty geometry is held as well.
    held[primitive.id] = geometry;
    if (geometry->Empty()) continue;
    InstanceSource instance;
    instance.geometry = geometry;
    instance.transform = primitive.transform;
    instance.occluder = primitive.occluder;
    instance.clockwise = primitive.clockwise;
    instance.primitive = primitive.local;
    instances.push_back(std::move(instance));
  }
  const bool ready = complete ? world_.Update(std::move(instances), stop) : (world_.Update({}), false);
  // Geometries no primitive holds any more go now.
  held_ = std::move(held);
  // Must follow the replacement of held_, since the old map still shared ownership of the
  // geometries dropped this frame.
  geometries_.Purge();
  return ready;
}

}  // namespace quarvel::trace
