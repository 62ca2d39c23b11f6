// One built geometry: the distinct vertices of a draw (object-space positions
// and vertex records of varyings), its triangles and the Embree scene that
// holds them. Shared by every primitive whose geometry source has its key.
#pragma once

#include "trace/Affine.h"
#include "trace/Device.h"
#include "trace/GeometrySource.h"
#include "trace/HugePages.h"

#include <atomic>
#include <memory>
#include <vector>

namespace quarvel::trace {

// Starts loading the cache line that holds p: a hint that never faults and
// changes no value. (The compiler's own prefetch built-in can be dropped
// as having no effect.)
inline void PrefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

class Geometry {
 public:
  ~Geometry();
  Geometry(const Geometry&) = delete;
  Geometry& operator=(const Geometry&) = delete;

  // Builds the geometry of source on device; null when stop was set during the
  // build (or Embree failed). A draw without triangles gives an empty geometry.
  // cutShort, when given, is set to whether the stop ended the build before it
  // was done (the vertex stage or Embree's build left unfinished).
  static std::shared_ptr<const Geometry> Build(const Device& device, const GeometrySource& source,
                                               const std::atomic<bool>* stop = nullptr,
                                               const ParallelFor& parallel = nullptr, bool* cutShort = nullptr);

  bool Empty() const { return triangles_.empty(); }
  RTCScene Scene() const { return scene_; }
  uint32_t VertexCount() const { return static_cast<uint32_t>(positions_.size() / 4); }
  // Triangles kept (those with a non-finite corner are left out).
  uint32_t TriangleCount() const { return static_cast<uint32_t>(triangles_.size() / 3); }
  // Whether kept names a kept triangle: kept < TriangleCount() without the
  // division by three (every hit asks).
  bool HasTriangle(uint32_t kept) const { return 3 * (uint64_t{kept} + 1) <= triangles_.size(); }
  // The drawn triangle number of a kept triangle (Embree's primitive id).
  uint32_t DrawnTriangle(uint32_t kept) const { return drawn_.empty() ? kept : drawn_[kept]; }
  // The vertex numbers of a kept triangle's corners.
  const uint32_t* Corners(uint32_t kept) const { return &triangles_[3 * size_t{kept}]; }
  Vec3 Position(uint32_t vertex) const {
    const float* p = &positions_[4 * size_t{vertex}];
    return {p[0], p[1], p[2]};
  }
  uint32_t VaryingBytes() const { return varyingBytes_; }
  // Asks the processor to start loading what a hit on a kept triangle reads:
  // its corner numbers (only with vertex records to interpolate: the hit's
  // normal comes from Embree, so nothing else reads them at a hit) and drawn
  // number, then (once those have arrived) its corners' vertex records.
  // Values are unaffected; shading a batch of hits fetches the next ones
  // while it works on the present one. A line that nothing reads would cost a
  // load from memory per hit and push a line of the scene out of the cache.
  // PrefetchTriangle answers the corner numbers whose vertex records are to
  // be asked for later (null where there are none), so that the caller need
  // not look the hit's geometry and triangle up again for them.
  const uint32_t* PrefetchTriangle(uint32_t kept) const {
    if (!HasTriangle(kept)) return nullptr;
    if (!drawn_.empty()) PrefetchLine(&drawn_[kept]);
    if (varyingBytes_ == 0) return nullptr;
    const uint32_t* corners = Corners(kept);
    PrefetchLine(corners);
    return corners;
  }
  // corners: as PrefetchTriangle answered it (not null).
  void PrefetchVertexRecords(const uint32_t* corners) const {
    for (int k = 0; k < 3; ++k) {
      const unsigned char* record = Varyings(corners[k]);
      PrefetchLine(record);
      PrefetchLine(record + varyingBytes_ - 1);
    }
  }
  const unsigned char* Varyings(uint32_t vertex) const { return varyings_.data() + size_t{vertex} * varyingBytes_; }
  // Whether the prefetches above load anything: without vertex records and
  // with every triangle kept, a hit reads none of the geometry's arrays.
  bool PrefetchesForHits() const { return varyingBytes_ > 0 || !drawn_.empty(); }

 private:
  Geometry() = default;

  template <typename T>
  using HitArray = std::vector<T, HugePageAllocator<T>>;
  HitArray<float> positions_;     // x, y, z, unused per vertex (Embree reads 16 bytes)
  HitArray<uint32_t> triangles_;  // three vertex numbers per kept triangle
  HitArray<uint32_t> drawn_;      // drawn triangle number per kept one (empty: all kept)
  HitArray<unsigned char> varyings_;
  uint32_t varyingBytes_ = 0;
  RTCScene scene_ = nullptr;
};

}  // namespace quarvel::trace
