#pragma once
// The ray-tracing buffers of a mesh primitive. A vertex stream holds three
// floats per element; index streams hold one buffer of 32-bit indices per
// partition. Every attribute has its own pair of them, so a triangle corner
// may use different indices for its position, normal and coordinates.

#include <cstddef>
#include <memory>
#include <vector>

namespace Orvex {

class IQuarvelContext;
class IQVBuffer;

namespace Entities {

class VertexStream {
 public:
  static constexpr size_t kElementBytes = 12;

  // A stream of n elements (n >= 0); null when its buffer cannot be made. An
  // empty stream still owns one element, since a buffer of 0 bytes is refused.
  static std::unique_ptr<VertexStream> Create(IQuarvelContext* context, int elements);
  // The bytes a stream of n elements owns.
  static size_t BytesFor(int elements);

  ~VertexStream();
  VertexStream(const VertexStream&) = delete;
  VertexStream& operator=(const VertexStream&) = delete;

  IQVBuffer* GetBuffer() const { return _pBuffer; }
  int GetElementCount() const { return _iElements; }
  // Gives the buffer the size of n elements, contents not kept.
  bool Resize(int elements);

 private:
  VertexStream(IQuarvelContext* context, IQVBuffer* buffer, int elements)
      : _pContext(context), _pBuffer(buffer), _iElements(elements) {}

  IQuarvelContext* _pContext;
  IQVBuffer* _pBuffer;
  int _iElements;
};

class IndexStreams {
 public:
  // Stores the counts, then makes each partition's buffer in order. A
  // partition without indices gets no buffer; the first buffer that cannot be
  // made ends the creation (it and the later partitions stay without one),
  // which the answer reports.
  IndexStreams(IQuarvelContext* context, const std::vector<int>& counts);
  ~IndexStreams();
  IndexStreams(const IndexStreams&) = delete;
  IndexStreams& operator=(const IndexStreams&) = delete;

  bool IsComplete() const { return _bComplete; }
  int GetPartitionCount() const { return static_cast<int>(_vCounts.size()); }
  // 0 outside the partitions.
  int GetIndexCount(int partition) const;
  // Null outside the partitions and for a partition without a buffer.
  IQVBuffer* GetBuffer(int partition) const;

 private:
  IQuarvelContext* _pContext;
  std::vector<int> _vCounts;
  std::vector<IQVBuffer*> _vBuffers;
  bool _bComplete = true;
};

// The streams of positions, normals or one coordinate set.
struct StreamPair {
  std::unique_ptr<VertexStream> vertices;
  std::unique_ptr<IndexStreams> indices;
};

// The tangents and bitangents derived from one coordinate set: one element
// per tangent vertex, and for every corner of every partition its tangent
// vertex.
struct TangentSet {
  std::unique_ptr<VertexStream> tangents;
  std::unique_ptr<VertexStream> bitangents;
  std::unique_ptr<IndexStreams> indices;
};

}  // namespace Entities
}  // namespace Orvex
