// The world of one context: one Embree scene with an instance per visible
// primitive that has geometry. Instance masks: 1 for every instance (normal
// and transmission rays, closest-hit queries), 2 added for occluders (shadow
// rays and occlusion queries). Rebuilt only when an instance changed. A world whose
// only drawn instance is an untransformed occluder is traced flat: its
// geometry's own scene, without the instance level.
#pragma once

#include "trace/Affine.h"
#include "trace/Geometry.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace quarvel::trace {

inline constexpr unsigned kVisibleMask = 1;
inline constexpr unsigned kOccluderMask = 2;

// One primitive placed in the world as the frame snapshot gives it.
struct InstanceSource {
  std::shared_ptr<const Geometry> geometry;
  std::array<float, 12> transform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // host rows, then translation
  bool occluder = true;
  bool clockwise = false;  // front face QV_CW
  uint32_t primitive = 0;  // the frame's index of the primitive
};

// An instance with the matrices hits need.
struct Instance {
  InstanceSource source;
  Affine toWorld;          // M
  Affine toObject;         // M^-1
  Mat3 normalMatrix;       // (M3^-1)^T
  float windingSign = 1;   // -1 when the winding normal flips: mirrored (det M3 < 0) xor clockwise

  explicit Instance(InstanceSource s);
};

class World {
 public:
  explicit World(const Device& device) : device_(device) {}
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Makes the world hold these instances (the index of each is its Embree
  // instance id). Answers false when stop was set during the build or Embree
  // failed; the world is then empty.
  bool Update(std::vector<InstanceSource> instances, const std::atomic<bool>* stop = nullptr);

  RTCScene Scene() const { return scene_; }
  // Whether Scene() is the one drawn instance's geometry scene; hits then
  // name no instance and belong to FlatInstance().
  bool Flat() const { return flat_; }
  uint32_t FlatInstance() const { return flatInstance_; }
  size_t InstanceCount() const { return instances_.size(); }
  const Instance& InstanceAt(uint32_t id) const { return instances_[id]; }
  // Whether a hit on some instance has lines of its geometry worth loading
  // ahead (Geometry::PrefetchesForHits); when none has, the tracer skips
  // the prefetches and their look-ups.
  bool PrefetchesForHits() const { return prefetchesForHits_; }
  // Whether some drawn instance is no occluder: only then can a
  // transmission ray's closest search find a surface it does not end at; in
  // a world of occluders alone its occlusion test decides everything.
  bool Passes() const { return passes_; }
  // Times the world was made anew (an Embree scene built, or a flat world
  // taken).
  int Builds() const { return builds_; }

  // Synchronous queries: an occluder lies in [tmin, tmax]; the distance to the
  // closest visible surface in [tmin, tmax], or +infinity.
  bool Occluded(Vec3 origin, Vec3 direction, float tmin, float tmax) const;
  float ClosestHit(Vec3 origin, Vec3 direction, float tmin, float tmax) const;

 private:
  bool Same(const std::vector<InstanceSource>& instances) const;
  bool TraceFlat();
  void Release();

  const Device& device_;
  std::vector<Instance> instances_;
  RTCScene scene_ = nullptr;
  bool flat_ = false;
  bool prefetchesForHits_ = false;
  bool passes_ = false;
  uint32_t flatInstance_ = 0;
  int builds_ = 0;
};

}  // namespace quarvel::trace
