/*
 * Derives tangents and bitangents for a coordinate set from buffers that are already filled. The
 * index map is built first: it gives each triangle corner a tangent vertex and reports how many
 * there are, which sets the size of the two vertex streams. The computation then adds each face's
 * vectors onto the tangent vertices of its corners and normalises the sums. It can be repeated on
 * the same map when positions or coordinates change. Both steps rely on corner k of a partition
 * being the same corner in all index streams.
 */
#include "MeshTangents.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IQVBuffer.h>
#include <Orvex/QVBuffer.h>
#include <Orvex/Vector.h>

namespace Orvex {
namespace Entities {

namespace {

const char kSource[] = "MeshPrimitive";

// One partition's index buffer mapped for the scope: its indices, or null
// when it could not be mapped.
class MappedIndices {
 public:
  // The mapping is declared before the pointer and so is initialised first, which the pointer's
  // initialiser needs.
  MappedIndices(IQVBuffer* buffer, QVBufferMapping::Access access)
      : _mapping(buffer, access), _pIndices(static_cast<unsigned*>(_mapping.GetMap())) {}
  unsigned* Get() const { return _pIndices; }

 private:
  QVBufferMapping _mapping;
  unsigned* _pIndices;
};

// Three floats to an element: index 4 reads floats 12 to 14. The index is not checked here;
// callers run Within first.
Vector3f Element(const float* data, unsigned index) {
  const float* p = data + static_cast<size_t>(index) * 3;
  return Vector3f(p[0], p[1], p[2]);
}

void AddTo(float* data, unsigned index, const Vector3f& v) {
  float* p = data + static_cast<size_t>(index) * 3;
  p[0] += v.x;
  p[1] += v.y;
  p[2] += v.z;
}

// A tangent perpendicular to the face normal n = e1 x e2, in the plane x = 0
// when |n.x| <= |n.y|, otherwise in the plane y = 0; the bitangent is n x t.
// A face without a normal gets zero vectors.
void FallbackTangents(const Vector3f& e1, const Vector3f& e2, Vector3f& tangent, Vector3f& bitangent) {
  const Vector3f n = e1.CrossProd(e2);
  float length = 0.0f;
  // Dropping the smaller of x and y keeps the length above zero for a real normal: in this branch
  // n.y and n.z can both be 0 only if n.x is 0 too. Edges (1,0,0) and (0,1,0) give n = (0,0,1),
  // tangent (0,1,0) and bitangent (-1,0,0).
  if (std::fabs(n.x) <= std::fabs(n.y)) {
    tangent = Vector3f(0.0f, n.z, -n.y);
    length = std::sqrt(n.y * n.y + n.z * n.z);
  } else {
    tangent = Vector3f(-n.z, 0.0f, n.x);
    length = std::sqrt(n.x * n.x + n.z * n.z);
  }
  tangent = length > 0.0f ? tangent / length : Vector3f();
  bitangent = n.CrossProd(tangent);
}

// The tangent and bitangent of one face from its corners' positions and
// coordinates (u and v the first two components), both normalised.
void FaceTangents(const Vector3f (&p)[3], const Vector3f (&c)[3], Vector3f& tangent, Vector3f& bitangent) {
  // Both edges start at corner 2, and so do the coordinate differences below; the two must use the
  // same corner for the equations to match.
  const Vector3f e1 = p[0] - p[2];
  const Vector3f e2 = p[1] - p[2];
  const float du1 = c[0].x - c[2].x, dv1 = c[0].y - c[2].y;
  const float du2 = c[1].x - c[2].x, dv2 = c[1].y - c[2].y;
  const float det = du1 * dv2 - du2 * dv1;
  // Solves e1 = du1 * T + dv1 * B and e2 = du2 * T + dv2 * B for T and B. With e1 = (1,0,0), e2 =
  // (0,1,0) and coordinate differences (1,0) and (0,1), det is 1, T is e1 and B is e2. A det of 0
  // means the three coordinates lie on one line or coincide, which leaves no solution.
  if (det != 0.0f) {
    const float r = 1.0f / det;
    tangent = (e1 * dv2 - e2 * dv1) * r;
    bitangent = (e2 * du1 - e1 * du2) * r;
  } else {
    FallbackTangents(e1, e2, tangent, bitangent);
  }
  // Unit length gives each face the same weight in the sums, whatever its size or its coordinate
  // scale.
  tangent.Normalize();
  bitangent.Normalize();
}

bool Within(const unsigned* indices, int count, int elements) {
  for (int k = 0; k < count; ++k)
    if (indices[k] >= static_cast<unsigned>(elements)) return false;
  return true;
}

}  // namespace

// Corners share a tangent vertex when both their coordinate and their normal index agree, so
// tangents are smoothed across such faces and split where the normals differ. If coordinate 5 is
// used by three corners with normals 2, 2 and 7, the first two share one tangent vertex and the
// third gets another.
bool BuildTangentIndexMap(int positionCount, const StreamPair& coords, const IndexStreams& normalIndices,
                          const IndexStreams& tangentIndices, int& tangentVertexCount) {
  tangentVertexCount = 0;
  // A mesh without positions has no tangent vertices, and that counts as success.
  if (positionCount == 0) return true;
  if (!coords.vertices || !coords.indices) return false;
  const IndexStreams& coordIndices = *coords.indices;
  const int coordCount = coords.vertices->GetElementCount();

  // How many corners use each coordinate.
  std::vector<int> usage(static_cast<size_t>(coordCount), 0);
  for (int p = 0; p < coordIndices.GetPartitionCount(); ++p) {
    IQVBuffer* buffer = coordIndices.GetBuffer(p);
    if (buffer == nullptr) continue;
    MappedIndices mapped(buffer, QVBufferMapping::kAccess_ReadOnly);
    const int corners = coordIndices.GetIndexCount(p);
    // The indices are used as subscripts into usage here and into first in the second pass, so one
    // out of range has to end the work now.
    if (mapped.Get() == nullptr || !Within(mapped.Get(), corners, coordCount)) return false;
    for (int k = 0; k < corners; ++k) ++usage[mapped.Get()[k]];
  }

  // Each coordinate owns usage(c) consecutive slots of (normal index, tangent vertex).
  struct Slot {
    // Wider than the unsigned indices, so -1 for a free slot cannot collide with any normal index.
    int64_t normal = -1;
    int tangent = 0;
  };
  // Running totals: a usage of 2, 0, 3 gives first = 0, 2, 2, 5. Coordinate 2 then owns slots 2 to
  // 4, and coordinate 1 owns none.
  std::vector<size_t> first(usage.size() + 1, 0);
  for (size_t c = 0; c < usage.size(); ++c) first[c + 1] = first[c] + static_cast<size_t>(usage[c]);
  std::vector<Slot> slots(first.back());

  int count = 0;
  for (int p = 0; p < normalIndices.GetPartitionCount(); ++p) {
    const int corners = normalIndices.GetIndexCount(p);
    if (corners == 0) continue;
    // The loop below reads and writes as many coordinate and tangent indices as there are normal
    // ones, so shorter streams are refused.
    if (coordIndices.GetIndexCount(p) < corners || tangentIndices.GetIndexCount(p) < corners) return false;
    IQVBuffer* normalBuffer = normalIndices.GetBuffer(p);
    IQVBuffer* coordBuffer = coordIndices.GetBuffer(p);
    IQVBuffer* tangentBuffer = tangentIndices.GetBuffer(p);
    if (normalBuffer == nullptr || coordBuffer == nullptr || tangentBuffer == nullptr) return false;
    MappedIndices normal(normalBuffer, QVBufferMapping::kAccess_ReadOnly);
    MappedIndices coord(coordBuffer, QVBufferMapping::kAccess_ReadOnly);
    MappedIndices tangent(tangentBuffer, QVBufferMapping::kAccess_WriteOnly);
    if (normal.Get() == nullptr || coord.Get() == nullptr || tangent.Get() == nullptr) return false;
    for (int k = 0; k < corners; ++k) {
      const unsigned c = coord.Get()[k];
      const int64_t m = normal.Get()[k];
      bool found = false;
      // A coordinate's slots fill from the front, so meeting a free one means this normal has not
      // been seen with it yet. The slot is claimed with the next tangent number and then matches
      // at once in the test that follows.
      for (size_t s = first[c]; s < first[c + 1] && !found; ++s) {
        Slot& slot = slots[s];
        if (slot.normal == -1) {
          slot.normal = m;
          slot.tangent = count++;
        }
        if (slot.normal == m) {
          tangent.Get()[k] = static_cast<unsigned>(slot.tangent);
          found = true;
        }
      }
      // A coordinate has as many slots as corners using it, so even a different normal at every
      // corner fits. Running out would mean that the two passes disagree.
      if (!found) {
        ORVEX_ASSERT_AT(found, "found", kSource, __LINE__, "Error generating tangent index map");
        return false;
      }
    }
  }
  tangentVertexCount = count;
  return true;
}

// Reads positions and coordinates and overwrites both tangent streams. None of these buffers, nor
// the index buffers, may be mapped by the caller at the time, as they are mapped here.
bool ComputeTangents(const StreamPair& positions, const StreamPair& coords, const TangentSet& tangents) {
  if (!positions.vertices || !positions.indices || !coords.vertices || !coords.indices || !tangents.tangents ||
      !tangents.bitangents || !tangents.indices)
    return false;
  QVBufferMappingMultiple sources({positions.vertices->GetBuffer(), coords.vertices->GetBuffer()},
                                  QVBufferMapping::kAccess_ReadOnly);
  QVBufferMappingMultiple sums({tangents.tangents->GetBuffer(), tangents.bitangents->GetBuffer()},
                               QVBufferMapping::kAccess_WriteOnly);
  const float* position = static_cast<const float*>(sources.GetMap(0));
  const float* coord = static_cast<const float*>(sources.GetMap(1));
  float* tangent = static_cast<float*>(sums.GetMap(0));
  float* bitangent = static_cast<float*>(sums.GetMap(1));
  if (position == nullptr || coord == nullptr || tangent == nullptr || bitangent == nullptr) return false;
  // A write mapping hands back what the buffer held: the sums start from zero.
  std::memset(tangent, 0, tangents.tangents->GetBuffer()->GetSize());
  std::memset(bitangent, 0, tangents.bitangents->GetBuffer()->GetSize());

  const int positionCount = positions.vertices->GetElementCount();
  const int coordCount = coords.vertices->GetElementCount();
  const int tangentCount = tangents.tangents->GetElementCount();
  for (int p = 0; p < positions.indices->GetPartitionCount(); ++p) {
    // Rounds down to whole triangles, so 37 indices would count as 36.
    const int corners = positions.indices->GetIndexCount(p) / 3 * 3;
    if (corners == 0) continue;
    if (coords.indices->GetIndexCount(p) < corners || tangents.indices->GetIndexCount(p) < corners) return false;
    IQVBuffer* buffers[3] = {positions.indices->GetBuffer(p), coords.indices->GetBuffer(p),
                             tangents.indices->GetBuffer(p)};
    if (buffers[0] == nullptr || buffers[1] == nullptr || buffers[2] == nullptr) return false;
    QVBufferMappingMultiple indices({buffers[0], buffers[1], buffers[2]}, QVBufferMapping::kAccess_ReadOnly);
    const unsigned* positionIndex = static_cast<const unsigned*>(indices.GetMap(0));
    const unsigned* coordIndex = static_cast<const unsigned*>(indices.GetMap(1));
    const unsigned* tangentIndex = static_cast<const unsigned*>(indices.GetMap(2));
    if (positionIndex == nullptr || coordIndex == nullptr || tangentIndex == nullptr) return false;
    // Checked before any use, because these indices address mapped memory directly, for reading
    // the sources and for writing the sums.
    if (!Within(positionIndex, corners, positionCount) || !Within(coordIndex, corners, coordCount) ||
        !Within(tangentIndex, corners, tangentCount))
      return false;
    // The same corner number reads all three index streams, which is how a position, a coordinate
    // and a tangent vertex come together.
    for (int corner = 0; corner < corners; corner += 3) {
      Vector3f p3[3], c3[3];
      for (int i = 0; i < 3; ++i) {
        p3[i] = Element(position, positionIndex[corner + i]);
        c3[i] = Element(coord, coordIndex[corner + i]);
      }
      Vector3f t, b;
      FaceTangents(p3, c3, t, b);
      for (int i = 0; i < 3; ++i) {
        // Added rather than assigned, since several faces may share this tangent vertex.
        AddTo(tangent, tangentIndex[corner + i], t);
        AddTo(bitangent, tangentIndex[corner + i], b);
      }
    }
  }
  // Normalising the sum gives the average direction of the faces that met here: (1,0,0) and
  // (0,1,0) add up to (1,1,0), which becomes about (0.71, 0.71, 0). Tangent and bitangent are
  // treated separately and are not made perpendicular to each other.
  for (int i = 0; i < tangentCount; ++i) {
    float* sumsOf[2] = {tangent + static_cast<size_t>(i) * 3, bitangent + static_cast<size_t>(i) * 3};
    for (float* v : sumsOf) {
      const Vector3f unit = Normalized(Vector3f(v[0], v[1], v[2]));
      v[0] = unit.x;
      v[1] = unit.y;
      v[2] = unit.z;
    }
  }
  return true;
}

}  // namespace Entities
}  // namespace Orvex
