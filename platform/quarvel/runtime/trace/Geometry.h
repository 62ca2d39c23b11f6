// One built geometry: the distinct vertices of a draw (object-space positions
// and vertex records of varyings), its triangles and the Embree scene that
// holds them. Shared by every primitive whose geometry source has its key.
#pragma once

#include "trace/Affine.h"
#include "trace/Device.h"
#include "trace/GeometrySource.h"

#include <atomic>
#include <memory>
#include <vector>

namespace quarvel::trace {

class Geometry {
 public:
  ~Geometry();
  Geometry(const Geometry&) = delete;
  Geometry& operator=(const Geometry&) = delete;

  // Builds the geometry of source on device; null when stop was set during the
  // build (or Embree failed). A draw without triangles gives an empty geometry.
  static std::shared_ptr<const Geometry> Build(const Device& device, const GeometrySource& source,
                                               const std::atomic<bool>* stop = nullptr,
                                               const ParallelFor& parallel = nullptr);

  bool Empty() const { return triangles_.empty(); }
  RTCScene Scene() const { return scene_; }
  uint32_t VertexCount() const { return static_cast<uint32_t>(positions_.size() / 4); }
  // Triangles kept (those with a non-finite corner are left out).
  uint32_t TriangleCount() const { return static_cast<uint32_t>(triangles_.size() / 3); }
  // The drawn triangle number of a kept triangle (Embree's primitive id).
  uint32_t DrawnTriangle(uint32_t kept) const { return drawn_.empty() ? kept : drawn_[kept]; }
  // The vertex numbers of a kept triangle's corners.
  const uint32_t* Corners(uint32_t kept) const { return &triangles_[3 * size_t{kept}]; }
  Vec3 Position(uint32_t vertex) const {
    const float* p = &positions_[4 * size_t{vertex}];
    return {p[0], p[1], p[2]};
  }
  uint32_t VaryingBytes() const { return varyingBytes_; }
  const unsigned char* Varyings(uint32_t vertex) const { return varyings_.data() + size_t{vertex} * varyingBytes_; }

 private:
  Geometry() = default;

  std::vector<float> positions_;     // x, y, z, unused per vertex (Embree reads 16 bytes)
  std::vector<uint32_t> triangles_;  // three vertex numbers per kept triangle
  std::vector<uint32_t> drawn_;      // drawn triangle number per kept one (empty: all kept)
  std::vector<unsigned char> varyings_;
  uint32_t varyingBytes_ = 0;
  RTCScene scene_ = nullptr;
};

}  // namespace quarvel::trace
