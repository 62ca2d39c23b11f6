// What a context traces against, kept from frame to frame: its Embree device,
// the geometries by key, each primitive's geometry and the world of
// instances. Prepare brings it up to a frame's primitives: geometry only for
// visible primitives whose key changed, the world only when an instance did.
#pragma once

#include "trace/GeometryCache.h"
#include "trace/World.h"

#include <map>

namespace quarvel::trace {

// A primitive of the frame as the scene needs it.
struct ScenePrimitive {
  uint32_t id = 0;     // the API handle (keeps its geometry between frames)
  uint32_t local = 0;  // the frame's index of the primitive
  bool visible = true;
  bool occluder = true;
  bool clockwise = false;
  std::array<float, 12> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  GeometrySource geometry;
};

class Scene {
 public:
  Scene() : geometries_(device_), world_(device_) {}

  // Builds what changed. False when stopped (or Embree failed): the world is
  // then empty and the next frame builds again.
  bool Prepare(const std::vector<ScenePrimitive>& primitives, const std::atomic<bool>* stop = nullptr,
               const ParallelFor& parallel = nullptr);

  const Device& GetDevice() const { return device_; }
  const World& GetWorld() const { return world_; }
  const GeometryCache& Geometries() const { return geometries_; }

 private:
  Device device_;
  GeometryCache geometries_;
  World world_;
  std::map<uint32_t, std::shared_ptr<const Geometry>> held_;  // by primitive id
};

}  // namespace quarvel::trace
