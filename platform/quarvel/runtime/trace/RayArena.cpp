/*
 * Cuts ray records from cache-aligned chunks and hands queued ones over in batches. Configure sets
 * the record size and count limit before the first allocation; MakeRecord then supplies new
 * records when the free list is empty, and TakeBatch drains the per-depth queues. Reset only
 * rewinds counters, so chunks and queue arrays are reused.
 */
#include "trace/RayArena.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quarvel::trace {

// Tracing reads the ray part and the kind, routing the targets: all in a record's first line.
static_assert(offsetof(RayRecord, tmax) + sizeof(float) <= RayArena::kLineBytes &&
              offsetof(RayRecord, prefix) + sizeof(uint32_t) <= RayArena::kLineBytes &&
              offsetof(RayRecord, coherent) < RayArena::kLineBytes);

size_t RayMemoryBytes() {
  const char* text = std::getenv("QUARVEL_RAY_MEMORY");
  if (text == nullptr || *text == '\0') return kDefaultRayMemoryBytes;
  char* end = nullptr;
  const unsigned long long mib = std::strtoull(text, &end, 10);
  // strtoull wraps a negative number to a positive one instead of failing, hence the test for a
  // minus sign; text after the digits, as in "64M", also gives the default.
  if (*end != '\0' || text[0] == '-' || mib < 1 || mib > kMaxRayMemoryMiB) return kDefaultRayMemoryBytes;
  return static_cast<size_t>(mib) << 20;
}

void RayArena::Configure(size_t payloadBytes, size_t memoryBytes) {
  const size_t stride = StrideOf(payloadBytes);
  const size_t capacity = std::max<size_t>(memoryBytes / stride, 1);
  // Records sit at multiples of the stride, so chunks cut for another stride cannot be reused;
  // with the same stride they stay even if the capacity shrinks.
  if (stride != stride_) chunks_.clear();
  payloadBytes_ = payloadBytes;
  stride_ = stride;
  capacity_ = capacity;
  Reset();
}

void RayArena::Reset() {
  free_.count = 0;
  made_ = 0;
  queued_ = 0;
  for (int depth = 0; depth < kMaxRayDepth + 2; ++depth)
    for (int kind = 0; kind < 2; ++kind) {
      queues_[depth][kind].count = 0;
      heads_[depth][kind] = 0;
    }
}

void RayArena::Grow(int depth, int kind) {
  std::vector<RayRecord*>& room = queueRoom_[depth][kind];
  // Resizing may move the array, so the list's pointer is fetched again; count and head still hold
  // because entries keep their indices.
  room.resize(std::max<size_t>(room.size() * 2, kChunkRecords));
  queues_[depth][kind].rays = room.data();
  queues_[depth][kind].capacity = room.size();
}

RayRecord* RayArena::MakeRecord() {
  if (made_ >= capacity_) return nullptr;
  const size_t index = made_;
  if (index / kChunkRecords >= chunks_.size()) {
    // Room to start the first record on a cache line.
    std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kChunkRecords * stride_ + kLineBytes]);
    if (!chunk) {
      capacity_ = index;  // the machine is out of memory: this is the arena's size from now on
      return nullptr;
    }
    chunks_.push_back(std::move(chunk));
    if (freeRoom_.size() < chunks_.size() * kChunkRecords) {
      freeRoom_.resize(chunks_.size() * kChunkRecords);
      free_.rays = freeRoom_.data();
      free_.capacity = freeRoom_.size();
    }
  }
  ++made_;
  unsigned char* room = chunks_[index / kChunkRecords].get();
  // An address 16 bytes past a line skips 48; the outer remainder makes an aligned address skip 0
  // rather than 64.
  room += (kLineBytes - reinterpret_cast<uintptr_t>(room) % kLineBytes) % kLineBytes;
  return reinterpret_cast<RayRecord*>(room + (index % kChunkRecords) * stride_);
}

size_t RayArena::TakeBatch(RayRecord** out, size_t max) {
  for (int depth = kMaxRayDepth + 1; depth >= 0; --depth)
    for (int kind = 1; kind >= 0; --kind) {
      QvRayList& queue = queues_[depth][kind];
      size_t& head = heads_[depth][kind];
      const size_t count = std::min<size_t>(max, queue.count - head);
      if (count == 0) continue;
      std::copy_n(queue.rays + head, count, out);
      head += count;
      // Only a drained queue rewinds; until then new rays go after those already taken.
      if (head == queue.count) {
        queue.count = 0;
        head = 0;
      }
      queued_ -= count;
      return count;
    }
  return 0;
}

}  // namespace quarvel::trace
