#include "trace/RayArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quarvel::trace {

size_t RayMemoryBytes() {
  const char* text = std::getenv("QUARVEL_RAY_MEMORY");
  if (text == nullptr || *text == '\0') return kDefaultRayMemoryBytes;
  char* end = nullptr;
  const unsigned long long mib = std::strtoull(text, &end, 10);
  if (*end != '\0' || text[0] == '-' || mib < 1 || mib > kMaxRayMemoryMiB) return kDefaultRayMemoryBytes;
  return static_cast<size_t>(mib) << 20;
}

void RayArena::Configure(size_t payloadBytes, size_t memoryBytes) {
  const size_t stride = (sizeof(RayRecord) + payloadBytes + 15) / 16 * 16;
  const size_t capacity = std::max<size_t>(memoryBytes / stride, 1);
  if (stride != stride_) chunks_.clear();
  payloadBytes_ = payloadBytes;
  stride_ = stride;
  capacity_ = capacity;
  Reset();
}

void RayArena::Reset() {
  free_.clear();
  made_ = 0;
  live_ = 0;
  queued_ = 0;
  for (auto& depth : queues_)
    for (Queue_& queue : depth) {
      queue.rays.clear();
      queue.head = 0;
    }
}

RayRecord* RayArena::MakeRecord() {
  if (made_ >= capacity_) return nullptr;
  const size_t index = made_;
  if (index / kChunkRecords >= chunks_.size()) {
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kChunkRecords * stride_]);
    if (!chunk) {
      capacity_ = index;  // the machine is out of memory: this is the arena's size from now on
      return nullptr;
    }
    chunks_.push_back(std::move(chunk));
    free_.reserve(chunks_.size() * kChunkRecords);
  }
  ++made_;
  return reinterpret_cast<RayRecord*>(chunks_[index / kChunkRecords].get() + (index % kChunkRecords) * stride_);
}

size_t RayArena::TakeBatch(RayRecord** out, size_t max) {
  for (int depth = kMaxRayDepth + 1; depth >= 0; --depth)
    for (int kind = 1; kind >= 0; --kind) {
      Queue_& queue = queues_[depth][kind];
      const size_t count = std::min(max, queue.rays.size() - queue.head);
      if (count == 0) continue;
      std::copy_n(queue.rays.begin() + static_cast<std::ptrdiff_t>(queue.head), count, out);
      queue.head += count;
      if (queue.head == queue.rays.size()) {
        queue.rays.clear();
        queue.head = 0;
      }
      queued_ -= count;
      return count;
    }
  return 0;
}

}  // namespace quarvel::trace
