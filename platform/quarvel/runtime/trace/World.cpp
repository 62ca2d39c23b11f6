#include "trace/World.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarvel::trace {
namespace {

bool ProgressMonitor(void* stop, double) {
  return !static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed);
}

RTCRay MakeRay(Vec3 origin, Vec3 direction, float tmin, float tmax, unsigned mask) {
  RTCRay ray{};
  ray.org_x = origin.x;
  ray.org_y = origin.y;
  ray.org_z = origin.z;
  ray.dir_x = direction.x;
  ray.dir_y = direction.y;
  ray.dir_z = direction.z;
  ray.tnear = tmin;
  ray.tfar = tmax;
  ray.mask = mask;
  ray.flags = 0;
  ray.time = 0.0f;
  return ray;
}

// Bounds a query may use: ordered, not NaN, tmin not negative.
bool UsableQuery(Vec3 origin, Vec3 direction, float tmin, float tmax) {
  return IsFinite(origin) && IsFinite(direction) && Dot(direction, direction) > 0.0f && !std::isnan(tmin) &&
         !std::isnan(tmax) && tmax > tmin;
}

}  // namespace

Instance::Instance(InstanceSource s) : source(std::move(s)) {
  toWorld = Affine::FromHostRows(source.transform);
  toObject = toWorld.Inverse();
  normalMatrix = toObject.linear.Transposed();
  const bool mirrored = toWorld.linear.Determinant() < 0.0f;
  windingSign = mirrored != source.clockwise ? -1.0f : 1.0f;
}

World::~World() { Release(); }

void World::Release() {
  if (scene_ != nullptr) rtcReleaseScene(scene_);
  scene_ = nullptr;
  flat_ = false;
}

bool World::Same(const std::vector<InstanceSource>& instances) const {
  if (scene_ == nullptr || instances.size() != instances_.size()) return false;
  for (size_t i = 0; i < instances.size(); ++i) {
    const InstanceSource& a = instances[i];
    const InstanceSource& b = instances_[i].source;
    if (a.geometry != b.geometry || a.transform != b.transform || a.occluder != b.occluder ||
        a.clockwise != b.clockwise || a.primitive != b.primitive)
      return false;
  }
  return true;
}

bool World::Update(std::vector<InstanceSource> instances, const std::atomic<bool>* stop) {
  if (Same(instances)) return true;
  Release();
  instances_.clear();
  instances_.reserve(instances.size());
  for (InstanceSource& source : instances) instances_.emplace_back(std::move(source));
  prefetchesForHits_ = false;
  passes_ = false;
  for (const Instance& instance : instances_) {
    const Geometry* geometry = instance.source.geometry.get();
    if (geometry && geometry->PrefetchesForHits()) prefetchesForHits_ = true;
    if (geometry && !geometry->Empty() && !instance.source.occluder) passes_ = true;
  }
  if (TraceFlat()) {
    ++builds_;
    // A stop leaves the world empty here too.
    if (stop == nullptr || !stop->load(std::memory_order_relaxed)) return true;
    Release();
    instances_.clear();
    return false;
  }

  RTCScene scene = rtcNewScene(device_.Handle());
  if (scene == nullptr) return false;
  rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_LOW);
  for (size_t i = 0; i < instances_.size(); ++i) {
    const InstanceSource& source = instances_[i].source;
    if (!source.geometry || source.geometry->Empty()) continue;
    RTCGeometry instance = rtcNewGeometry(device_.Handle(), RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(instance, source.geometry->Scene());
    rtcSetGeometryTimeStepCount(instance, 1);
    rtcSetGeometryTransform(instance, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, source.transform.data());
    rtcSetGeometryMask(instance, kVisibleMask | (source.occluder ? kOccluderMask : 0u));
    rtcCommitGeometry(instance);
    rtcAttachGeometryByID(scene, instance, static_cast<unsigned>(i));
    rtcReleaseGeometry(instance);
  }
  if (stop != nullptr) rtcSetSceneProgressMonitorFunction(scene, &ProgressMonitor, const_cast<std::atomic<bool>*>(stop));
  rtcCommitScene(scene);
  if (stop != nullptr) rtcSetSceneProgressMonitorFunction(scene, nullptr, nullptr);
  ++builds_;
  const bool failed = rtcGetDeviceError(device_.Handle()) != RTC_ERROR_NONE ||
                      (stop != nullptr && stop->load(std::memory_order_relaxed));
  if (failed) {
    rtcReleaseScene(scene);
    instances_.clear();
    return false;
  }
  scene_ = scene;
  return true;
}

bool World::TraceFlat() {
  static constexpr std::array<float, 12> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const Instance* drawn = nullptr;
  for (const Instance& instance : instances_) {
    if (!instance.source.geometry || instance.source.geometry->Empty()) continue;
    if (drawn != nullptr) return false;
    drawn = &instance;
  }
  // The geometry's triangles keep Embree's default mask (every bit): only an
  // occluder may be seen by shadow rays without an instance mask.
  if (drawn == nullptr || !drawn->source.occluder || drawn->source.transform != kIdentity) return false;
  scene_ = drawn->source.geometry->Scene();
  rtcRetainScene(scene_);
  flat_ = true;
  flatInstance_ = static_cast<uint32_t>(drawn - instances_.data());
  return true;
}

bool World::Occluded(Vec3 origin, Vec3 direction, float tmin, float tmax) const {
  if (scene_ == nullptr || !UsableQuery(origin, direction, tmin, tmax)) return false;
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRay ray = MakeRay(origin, Normalize(direction), std::max(tmin, 0.0f), tmax, kOccluderMask);
  rtcOccluded1(scene_, &context, &ray);
  return ray.tfar < 0.0f;
}

float World::ClosestHit(Vec3 origin, Vec3 direction, float tmin, float tmax) const {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (scene_ == nullptr || !UsableQuery(origin, direction, tmin, tmax)) return kInfinity;
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit hit{};
  hit.ray = MakeRay(origin, Normalize(direction), std::max(tmin, 0.0f), tmax, kVisibleMask);
  hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  hit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene_, &context, &hit);
  return hit.hit.geomID == RTC_INVALID_GEOMETRY_ID ? kInfinity : hit.ray.tfar;
}

}  // namespace quarvel::trace
