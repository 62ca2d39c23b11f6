// Built geometries of one context by key: primitives whose sources have equal
// keys share one geometry, which lives as long as a primitive holds it.
#pragma once

#include "trace/Geometry.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace quarvel::trace {

class GeometryCache {
 public:
  explicit GeometryCache(const Device& device) : device_(device) {}

  // The geometry of source: the cached one for its key, or a new build (null
  // when stopped during the build; nothing is cached then).
  std::shared_ptr<const Geometry> Get(const GeometrySource& source, const std::atomic<bool>* stop = nullptr,
                                      const ParallelFor& parallel = nullptr);
  // Forgets the entries no primitive holds any more.
  void Purge();

  int Built() const { return built_; }
  int Shared() const { return shared_; }
  // Builds a stop ended before they were done.
  int CutShort() const { return cutShort_; }
  size_t Size() const;

 private:
  const Device& device_;
  mutable std::mutex mutex_;
  std::unordered_map<GeometryKey, std::weak_ptr<const Geometry>, GeometryKeyHash> entries_;
  std::atomic<int> built_{0};
  std::atomic<int> shared_{0};
  std::atomic<int> cutShort_{0};
};

}  // namespace quarvel::trace
