/*
 * Turns the draw's corners into distinct vertices, runs the vertex stage once per vertex, drops
 * triangles that cannot be traced and commits the rest to an Embree scene. Streams reduces the
 * attributes to their distinct index streams, and TupleTable numbers each new tuple of indices
 * read from them. Those numbers index positions, varyings and triangle corners alike. The stop
 * flag is polled through every long step, and a build it interrupts yields null instead of a
 * partial geometry.
 */
#include "trace/Geometry.h"

#include "trace/AttributeReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarvel::trace {
namespace {

constexpr uint32_t kStopCheckInterval = 4096;

// A null flag means the build cannot be stopped. Relaxed order is enough because no other data is
// read on the strength of the flag.
bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// The index streams of a source: every distinct index stream of its data
// attributes, or the corner number. Each corner has one tuple of indices, one
// per stream; equal tuples are one vertex.
struct Streams {
  std::vector<const AttributeSource*> first;  // an attribute reading each stream (null: the corner number)
  std::vector<int> ofAttribute;               // stream number per attribute (-1: constant)

  // Null and non-indexed attributes both read the corner number, so they count as one stream; an
  // indexed one never matches them.
  static bool SameStream(const AttributeSource* a, const AttributeSource* b) {
    if (a == nullptr || b == nullptr || !a->indexed || !b->indexed) return (a == nullptr || !a->indexed) && (b == nullptr || !b->indexed);
    return a->indices.data == b->indices.data && a->indices.size == b->indices.size &&
           a->indexType == b->indexType && a->indexStride == b->indexStride && a->indexOffset == b->indexOffset;
  }

  // Keeps pointers into attributes, so that vector must outlive this object. If two attributes
  // share an index buffer and a third has its own, first holds two entries and ofAttribute is 0,
  // 0, 1.
  explicit Streams(const std::vector<AttributeSource>& attributes) {
    for (const AttributeSource& a : attributes) {
      if (a.constant) {
        ofAttribute.push_back(-1);
        continue;
      }
      auto found = std::find_if(first.begin(), first.end(), [&](const AttributeSource* s) { return SameStream(s, &a); });
      if (found == first.end()) found = first.insert(first.end(), &a);
      ofAttribute.push_back(static_cast<int>(found - first.begin()));
    }
    // Keeps the tuple width at least 1, which TupleTable::Count divides by. With only constant
    // attributes, each corner then becomes its own vertex.
    if (first.empty()) first.push_back(nullptr);
  }

  uint32_t Index(size_t stream, uint32_t corner) const {
    return first[stream] == nullptr ? corner : ReadIndex(*first[stream], corner);
  }
};

// Open-addressing set of index tuples of one width; gives each distinct tuple
// the next vertex number.
class TupleTable {
 public:
  TupleTable(size_t width, size_t expected) : width_(width) {
    // A power of two, so that a mask can wrap the probe, and at least twice the expected tuples,
    // so that a free slot always ends it: 100 expected tuples give 256 slots. The table never
    // grows, so callers must not insert more distinct tuples than expected.
    size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, 0);
    tuples_.reserve(expected * width);
  }

  uint32_t Insert(const uint32_t* tuple) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < width_; ++i) hash = (hash ^ tuple[i]) * 1099511628211ull;
    // The mask keeps only low bits, so the high ones are folded into them first.
    hash ^= hash >> 29;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const uint32_t entry = slots_[slot];
      if (entry == 0) {
        tuples_.insert(tuples_.end(), tuple, tuple + width_);
        // The tuple is already appended, so Count() is its vertex number plus one: the first tuple
        // stores 1 and answers 0.
        slots_[slot] = static_cast<uint32_t>(Count());
        return slots_[slot] - 1;
      }
      if (std::equal(tuple, tuple + width_, &tuples_[(entry - 1) * width_])) return entry - 1;
    }
  }
  size_t Count() const { return tuples_.size() / width_; }
  const uint32_t* Tuple(size_t vertex) const { return &tuples_[vertex * width_]; }

 private:
  size_t width_;
  std::vector<uint32_t> slots_;  // vertex number + 1, 0 for a free slot
  std::vector<uint32_t> tuples_;
};

bool FinitePosition(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Embree cancels the build when this answers false.
bool ProgressMonitor(void* stop, double) { return !Stopped(static_cast<const std::atomic<bool>*>(stop)); }

}  // namespace

// The body runs before the member arrays are freed, so the scene is released while the buffers it
// shares still exist.
Geometry::~Geometry() {
  if (scene_ != nullptr) rtcReleaseScene(scene_);
}

std::shared_ptr<const Geometry> Geometry::Build(const Device& device, const GeometrySource& source,
                                                const std::atomic<bool>* stop, const ParallelFor& parallel,
                                                bool* cutShort) {
  bool unused = false;
  bool& stoppedEarly = cutShort != nullptr ? *cutShort : unused;
  stoppedEarly = false;
  std::shared_ptr<Geometry> geometry(new Geometry());
  // Clamped before the cast so that a negative or huge count cannot wrap, then cut to whole
  // triangles: 7 corners become 6.
  const uint32_t corners = static_cast<uint32_t>(std::clamp<int64_t>(source.drawCount, 0, 0xFFFFFFF0) / 3 * 3);
  if (corners == 0) return geometry;

  // Distinct index tuples over the corners become the vertices.
  const Streams streams(source.attributes);
  const size_t width = streams.first.size();
  TupleTable table(width, corners);
  std::vector<uint32_t> vertexOfCorner(corners);
  std::vector<uint32_t> tuple(width);
  for (uint32_t corner = 0; corner < corners; ++corner) {
    if (corner % kStopCheckInterval == 0 && Stopped(stop)) {
      stoppedEarly = true;
      return nullptr;
    }
    for (size_t s = 0; s < width; ++s) tuple[s] = streams.Index(s, corner);
    vertexOfCorner[corner] = table.Insert(tuple.data());
  }

  // Each vertex's attribute values, then its position and varyings.
  const size_t vertices = table.Count();
  // A ready stage is preferred; otherwise one is made here, after the corner loop, so a stop
  // during that loop spares the work.
  const VertexStage stage =
      source.vertexStage || !source.makeVertexStage ? source.vertexStage : source.makeVertexStage();
  const bool hasStage = static_cast<bool>(stage);
  geometry->varyingBytes_ = hasStage ? source.varyingBytes : 0;
  geometry->positions_.assign(vertices * 4, 0.0f);
  geometry->varyings_.assign(vertices * geometry->varyingBytes_, 0);
  std::atomic<bool> abandoned{false};
  // Chunks may run at once: each writes only its own vertices' slots in arrays already sized, and
  // shares nothing else but the abandoned flag.
  auto runVertices = [&](size_t begin, size_t end) {
    float attributes[kMaxAttributeLocations][4];
    for (size_t v = begin; v < end; ++v) {
      if ((v - begin) % kStopCheckInterval == 0 && Stopped(stop)) {
        abandoned = true;
        return;
      }
      // Reset for each vertex, so locations that no attribute supplies read 0, 0, 0, 1.
      for (auto& value : attributes) value[0] = value[1] = value[2] = 0.0f, value[3] = 1.0f;
      const uint32_t* indices = table.Tuple(v);
      for (size_t i = 0; i < source.attributes.size(); ++i) {
        const AttributeSource& a = source.attributes[i];
        if (a.location < 0 || a.location >= kMaxAttributeLocations) continue;
        const int stream = streams.ofAttribute[i];
        ReadAttribute(a, stream < 0 ? 0 : indices[stream], attributes[a.location]);
      }
      float* position = &geometry->positions_[4 * v];
      // Without a stage, location 0 is the position itself.
      if (!hasStage) {
        std::copy(attributes[0], attributes[0] + 3, position);
        continue;
      }
      float written[4] = {0, 0, 0, 1};
      stage(VertexInput{static_cast<uint32_t>(v), attributes}, written,
                         geometry->varyings_.data() + v * geometry->varyingBytes_);
      // A w of zero counts as 1 to avoid dividing by it; a written 2, 4, 6, 2 becomes 1, 2, 3.
      const float w = written[3] == 0.0f ? 1.0f : written[3];
      for (int c = 0; c < 3; ++c) position[c] = written[c] / w;
    }
  };
  if (parallel)
    parallel(vertices, runVertices);
  else
    runVertices(0, vertices);
  if (abandoned || Stopped(stop)) {
    stoppedEarly = true;
    return nullptr;
  }

  // Triangles with a non-finite corner are left out; the others keep their drawn number.
  geometry->triangles_.reserve(corners);
  for (uint32_t t = 0; t < corners / 3; ++t) {
    const uint32_t* v = &vertexOfCorner[3 * size_t{t}];
    const bool finite = FinitePosition(&geometry->positions_[4 * size_t{v[0]}]) &&
                        FinitePosition(&geometry->positions_[4 * size_t{v[1]}]) &&
                        FinitePosition(&geometry->positions_[4 * size_t{v[2]}]);
    if (!finite) {
      // drawn_ stays empty while kept and drawn numbers agree. The first gap fills in the numbers
      // kept so far: if triangle 2 of 4 is dropped, it becomes 0, 1 and then gains 3.
      if (geometry->drawn_.empty())
        for (uint32_t kept = 0; kept < geometry->TriangleCount(); ++kept) geometry->drawn_.push_back(kept);
      continue;
    }
    // The count test covers dropped leading triangles, where the fill above had nothing to add and
    // left drawn_ empty.
    if (!geometry->drawn_.empty() || geometry->TriangleCount() != t) geometry->drawn_.push_back(t);
    geometry->triangles_.insert(geometry->triangles_.end(), v, v + 3);
  }
  if (geometry->triangles_.empty()) return geometry;

  RTCScene scene = rtcNewScene(device.Handle());
  if (scene == nullptr) return nullptr;
  // Owned by the geometry from here on, so the early returns below release it too.
  geometry->scene_ = scene;
  // Low quality builds faster for shapes that change often; high quality takes longer to build but
  // traces faster.
  const RTCBuildQuality quality = source.deforming ? RTC_BUILD_QUALITY_LOW : RTC_BUILD_QUALITY_HIGH;
  rtcSetSceneBuildQuality(scene, quality);
  if (source.deforming) rtcSetSceneFlags(scene, RTC_SCENE_FLAG_DYNAMIC);
  RTCGeometry mesh = rtcNewGeometry(device.Handle(), RTC_GEOMETRY_TYPE_TRIANGLE);
  if (mesh == nullptr) return nullptr;
  // Embree reads both arrays in place, so neither may be resized or moved once shared.
  rtcSetSharedGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, geometry->positions_.data(), 0,
                             4 * sizeof(float), vertices);
  rtcSetSharedGeometryBuffer(mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, geometry->triangles_.data(), 0,
                             3 * sizeof(uint32_t), geometry->TriangleCount());
  rtcSetGeometryBuildQuality(mesh, quality);
  rtcCommitGeometry(mesh);
  rtcAttachGeometry(scene, mesh);
  // The scene holds its own reference after the attach.
  rtcReleaseGeometry(mesh);
  if (stop != nullptr) rtcSetSceneProgressMonitorFunction(scene, &ProgressMonitor, const_cast<std::atomic<bool>*>(stop));
  rtcCommitScene(scene);
  const RTCError error = rtcGetDeviceError(device.Handle());
  // Only a cancelled build counts as cut short. A stop that arrives after the commit finished
  // still gives null, but leaves this false.
  stoppedEarly = error == RTC_ERROR_CANCELLED;
  if (Stopped(stop) || error != RTC_ERROR_NONE) return nullptr;
  return geometry;
}

}  // namespace quarvel::trace
