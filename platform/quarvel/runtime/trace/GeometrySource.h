// What a primitive's drawn geometry is made from, as a frame sees it: the
// attribute bindings and index streams over buffer storage held by the frame,
// the draw count and the vertex stage. Equal sources give equal keys, and
// primitives with equal keys share one built geometry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quarvel::trace {

inline constexpr int kMaxAttributeLocations = 32;

// A buffer's storage: its bytes, kept alive by owner, and the version the
// object model gave them.
struct ByteStore {
  std::shared_ptr<const void> owner;
  const unsigned char* data = nullptr;
  size_t size = 0;
  uint64_t version = 0;
};

struct AttributeSource {
  int location = 0;
  bool constant = false;
  float value[3] = {0, 0, 0};  // a constant attribute (w is 1)
  // Data: size 1-4 components of type (the API's type codes), stride 0 = packed.
  ByteStore data;
  int size = 0;
  uint32_t type = 0;
  bool normalized = false;
  int64_t stride = 0;
  int64_t offset = 0;
  // The attribute's own index stream; without one the corner number is the index.
  bool indexed = false;
  ByteStore indices;
  uint32_t indexType = 0;  // unsigned int or unsigned short
  int64_t indexStride = 0;
  int64_t indexOffset = 0;
};

// One vertex as the vertex stage receives it: each attribute location's value.
struct VertexInput {
  uint32_t vertexId = 0;
  const float (*attributes)[4] = nullptr;  // kMaxAttributeLocations entries
};

// Runs the vertex stage for one vertex: writes the object-space position
// (x, y, z, w) and the vertex record of varyings. Called from several threads.
using VertexStage = std::function<void(const VertexInput& input, float position[4], unsigned char* varyings)>;

// Runs body(begin, end) over the ranges of 0..count, possibly in parallel.
using ParallelFor = std::function<void(size_t count, const std::function<void(size_t, size_t)>& body)>;

struct GeometrySource {
  std::vector<AttributeSource> attributes;  // those in use, any order
  int64_t drawCount = 0;                    // corners drawn; count / 3 triangles
  // The vertex stage (none: positions from attribute location 0, no varyings);
  // vertexCode identifies its code for the key.
  VertexStage vertexStage;
  // Or, when vertexStage is empty, what makes the stage: called once when the
  // geometry is built, so that a frame which finds its geometry kept does not
  // gather what the stage would read. Called before the source's frame ends.
  std::function<VertexStage()> makeVertexStage;
  const void* vertexCode = nullptr;
  uint32_t varyingBytes = 0;
  // What else the vertex stage reads of its primitive (uniform values,
  // blocks, matrices, textures) as words of the key, and the storage that
  // keeps those identities valid; empty when it reads only attributes.
  std::vector<uint64_t> stageInputs;
  std::vector<std::shared_ptr<const void>> stageOwners;
  // Build quality: true for a deforming primitive (fast builds), false otherwise.
  bool deforming = false;
};

// The identity of a geometry source: what it reads and how.
class GeometryKey {
 public:
  static GeometryKey Of(const GeometrySource& source);
  bool operator==(const GeometryKey& other) const { return words_ == other.words_; }
  size_t Hash() const { return hash_; }

 private:
  std::vector<uint64_t> words_;
  std::vector<std::shared_ptr<const void>> owners_;  // keeps the identities of the storage valid
  size_t hash_ = 0;
};

struct GeometryKeyHash {
  size_t operator()(const GeometryKey& key) const { return key.Hash(); }
};

}  // namespace quarvel::trace
