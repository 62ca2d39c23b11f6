/*
 * Finds a source's geometry by key or builds it. The map holds weak pointers, so the callers own
 * the geometries; an expired entry still counts in Size until Purge erases it or a new build
 * refills it.
 */
#include "trace/GeometryCache.h"

namespace quarvel::trace {

std::shared_ptr<const Geometry> GeometryCache::Get(const GeometrySource& source, const std::atomic<bool>* stop,
                                                   const ParallelFor& parallel) {
  GeometryKey key = GeometryKey::Of(source);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(key);
    if (found != entries_.end())
      if (std::shared_ptr<const Geometry> geometry = found->second.lock()) {
        ++shared_;
        return geometry;
      }
  }
  bool cutShort = false;
  // Built without the mutex, so lookups need not wait for it. Two threads that miss the same key
  // both build, and the later one's entry stays.
  std::shared_ptr<const Geometry> geometry = Geometry::Build(device_, source, stop, parallel, &cutShort);
  if (!geometry) {
    if (cutShort) ++cutShort_;
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++built_;
  entries_[std::move(key)] = geometry;
  return geometry;
}

void GeometryCache::Purge() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) it = it->second.expired() ? entries_.erase(it) : std::next(it);
}

size_t GeometryCache::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}

}  // namespace quarvel::trace
