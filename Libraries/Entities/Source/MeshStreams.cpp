/*
 * Holds mesh data in buffers made by the context: a vertex stream owns one buffer of elements, and
 * index streams own one buffer per partition. Both are created with static-draw usage through one
 * helper and handed back to the context on destruction, so the context must outlive them.
 * Partitions without triangles keep a null buffer, which callers have to expect.
 */
#include <Orvex/Entities/MeshStreams.h>

#include <algorithm>

#include <Orvex/IQVBuffer.h>
#include <Orvex/IQuarvelContext.h>

namespace Orvex {
namespace Entities {

namespace {

// A buffer of the given size with the static-draw usage, or null.
IQVBuffer* CreateBuffer(IQuarvelContext* context, size_t bytes) {
  if (context == nullptr) return nullptr;
  IQVBuffer* buffer = context->CreateBuffer();
  if (buffer == nullptr) return nullptr;
  // A buffer that fails to initialise goes back to the context here, as no stream owns it yet.
  if (!buffer->Init(IQVBuffer::kUsage_StaticDraw, bytes)) {
    context->DestroyBuffer(buffer);
    return nullptr;
  }
  return buffer;
}

}  // namespace

// An empty stream still gets room for one element: 0 and 1 both give one element's bytes, 24 gives
// 24 times that.
size_t VertexStream::BytesFor(int elements) {
  return static_cast<size_t>(std::max(elements, 1)) * kElementBytes;
}

std::unique_ptr<VertexStream> VertexStream::Create(IQuarvelContext* context, int elements) {
  if (elements < 0) return nullptr;
  IQVBuffer* buffer = CreateBuffer(context, BytesFor(elements));
  if (buffer == nullptr) return nullptr;
  return std::unique_ptr<VertexStream>(new VertexStream(context, buffer, elements));
}

VertexStream::~VertexStream() { _pContext->DestroyBuffer(_pBuffer); }

bool VertexStream::Resize(int elements) {
  if (elements < 0 || !_pBuffer->Resize(IQVBuffer::kUsage_StaticDraw, BytesFor(elements), false)) return false;
  // Changed only after the buffer has been resized, so a failure keeps the old count.
  _iElements = elements;
  return true;
}

IndexStreams::IndexStreams(IQuarvelContext* context, const std::vector<int>& counts)
    : _pContext(context), _vCounts(counts), _vBuffers(counts.size(), nullptr) {
  for (size_t p = 0; p < counts.size(); ++p) {
    // A partition without triangles has nothing to hold; the later ones are
    // still made.
    if (counts[p] <= 0) continue;
    _vBuffers[p] = CreateBuffer(context, static_cast<size_t>(counts[p]) * sizeof(unsigned));
    if (_vBuffers[p] == nullptr) {
      _bComplete = false;
      // The remaining partitions keep null buffers, though their counts stay recorded.
      break;
    }
  }
}

IndexStreams::~IndexStreams() {
  for (IQVBuffer* buffer : _vBuffers)
    if (buffer != nullptr) _pContext->DestroyBuffer(buffer);
}

int IndexStreams::GetIndexCount(int partition) const {
  if (partition < 0 || partition >= GetPartitionCount()) return 0;
  return _vCounts[static_cast<size_t>(partition)];
}

IQVBuffer* IndexStreams::GetBuffer(int partition) const {
  if (partition < 0 || partition >= GetPartitionCount()) return nullptr;
  return _vBuffers[static_cast<size_t>(partition)];
}

}  // namespace Entities
}  // namespace Orvex
