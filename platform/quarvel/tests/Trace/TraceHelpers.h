// Geometry made from plain arrays, and rays traced through the batch tracer,
// for the tracer's tests.
#pragma once

#include "trace/BatchTracer.h"
#include "trace/Emission.h"
#include "trace/Geometry.h"
#include "trace/World.h"

#include "quarvel/quarvel.h"

#include <limits>
#include <ostream>
#include <memory>
#include <vector>

namespace quarvel::trace {

// Compares exactly, with no tolerance: -0 equals 0, and a vector with a NaN component is unequal
// even to itself.
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline void PrintTo(Vec3 v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

}  // namespace quarvel::trace

namespace quarvel::trace::testing {

inline constexpr float kInf = std::numeric_limits<float>::infinity();

// The vector's type is erased, but the store's shared owner keeps its elements alive for as long
// as the bytes are used. The size is in bytes: nine floats give 36.
template <class T>
ByteStore Store(std::vector<T> values, uint64_t version = 1) {
  auto owner = std::make_shared<std::vector<T>>(std::move(values));
  ByteStore store;
  // Taken only after the values have moved into the shared vector, which is never resized
  // afterwards, so the pointer stays good.
  store.data = reinterpret_cast<const unsigned char*>(owner->data());
  store.size = owner->size() * sizeof(T);
  store.version = version;
  store.owner = owner;
  return store;
}

inline AttributeSource FloatAttribute(int location, ByteStore data, int size = 3) {
  AttributeSource a;
  a.location = location;
  a.data = std::move(data);
  a.size = size;
  a.type = QV_FLOAT;
  return a;
}

// The index type is fixed here, so the store must hold 32-bit unsigned values.
inline AttributeSource Indexed(AttributeSource a, ByteStore indices) {
  a.indexed = true;
  a.indices = std::move(indices);
  a.indexType = QV_UNSIGNED_INT;
  return a;
}

// Positions at location 0 drawn through one index stream.
inline GeometrySource Mesh(std::vector<float> xyz, std::vector<uint32_t> indices) {
  GeometrySource source;
  // Counts indices, not vertices or triangles: {0, 1, 2, 3, 1, 2} gives 6 for two triangles. It is
  // read before the next statement moves the indices away.
  source.drawCount = static_cast<int64_t>(indices.size());
  source.attributes.push_back(Indexed(FloatAttribute(0, Store(std::move(xyz))), Store(std::move(indices))));
  return source;
}

// The last three floats of the transform are the translation, so element 9 moves the instance
// along x; the default is the identity.
inline InstanceSource Place(std::shared_ptr<const Geometry> geometry, std::array<float, 12> transform =
                                                                         {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}) {
  InstanceSource instance;
  instance.geometry = std::move(geometry);
  instance.transform = transform;
  return instance;
}

// TraceAll normalises the direction, so tmin and tmax are distances along the unit vector:
// direction (0, 0, -2) with tmax 4 reaches 4 units, not 8.
struct TestRay {
  Vec3 origin;
  Vec3 direction;
  float tmin = 0.0f;
  float tmax = kInf;
  bool shadow = false;
};

// Traces the rays (all normal or all shadow rays) in batches through one
// arena and tracer, as a worker does.
inline std::vector<TraceResult> TraceAll(const World& world, const std::vector<TestRay>& rays, bool coherent = false) {
  RayArena arena;
  arena.Configure(0, kDefaultRayMemoryBytes);
  BatchTracer tracer;
  std::vector<TraceResult> results(rays.size());
  std::vector<Delivery> deliveries(kMaxBatchRays);
  for (size_t first = 0; first < rays.size(); first += kMaxBatchRays) {
    // The last batch may be short; no rays at all means no batch and an empty result.
    const size_t count = std::min(kMaxBatchRays, rays.size() - first);
    std::vector<RayRecord*> batch;
    for (size_t i = 0; i < count; ++i) {
      const TestRay& ray = rays[first + i];
      RayRecord* record = arena.Allocate();
      const Vec3 d = Normalize(ray.direction);
      const float values[] = {ray.origin.x, ray.origin.y, ray.origin.z, d.x, d.y, d.z};
      std::copy(values, values + 3, record->origin);
      std::copy(values + 3, values + 6, record->direction);
      record->tmin = ray.tmin;
      record->tmax = ray.tmax;
      record->shadow = ray.shadow;
      record->coherent = coherent;
      batch.push_back(record);
    }
    tracer.Trace(world, batch.data(), count, deliveries.data());
    // Delivery i answers batch ray i, so results keep the order of the rays. They are copied out
    // here because the next batch writes over the deliveries.
    for (size_t i = 0; i < count; ++i) results[first + i] = deliveries[i].result;
    // Returning the records after each batch keeps at most kMaxBatchRays of them in use, however
    // many rays are traced.
    for (RayRecord* record : batch) arena.Release(record);
  }
  return results;
}

// One ray per pixel of an n x n film over [-1, 1]^2, looking down -z from z = 5.
inline std::vector<TestRay> CameraGrid(int n) {
  // Rays pass through pixel centres, row by row, so ray i belongs to pixel (i % n, i / n). For n =
  // 8 the first centre is at -0.875 and the step is 0.25.
  std::vector<TestRay> rays;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      rays.push_back({{(x + 0.5f) * 2.0f / n - 1.0f, (y + 0.5f) * 2.0f / n - 1.0f, 5.0f}, {0, 0, -1}});
  return rays;
}

}  // namespace quarvel::trace::testing
