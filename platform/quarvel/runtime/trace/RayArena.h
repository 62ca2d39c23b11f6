// Ray records of one worker: a fixed-size header plus the context's payload
// (every registered ray attribute), kept in chunks that grow up to the
// worker's ray memory and are reused frame after frame. Queued rays wait in
// generations by depth (normal and shadow rays apart), each an array of
// records in queue order, and are taken deepest generation first, which keeps
// the live set small.
#pragma once

#include "jit/Abi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace quarvel::trace {

inline constexpr int kMaxRayDepth = 32;
inline constexpr int kRayClassCount = 8;
inline constexpr size_t kDefaultRayMemoryBytes = size_t{32} << 20;
inline constexpr size_t kMaxRayMemoryMiB = 65536;

// A worker's ray memory: QUARVEL_RAY_MEMORY in MiB (1 to kMaxRayMemoryMiB)
// when it is set to such a number, else the default.
size_t RayMemoryBytes();

// A ray record: its ray part, sample, cone, targets and random state
// (jit/Abi.h, where generated code that queues rays finds its layout).
using RayRecord = QvRayRecord;

class RayArena {
 public:
  static constexpr size_t kLineBytes = 64;
  // The room of one record with payloadBytes of payload: whole cache lines,
  // so that every record starts on one (QvRayRecord's first line is what
  // tracing and routing read).
  static constexpr size_t StrideOf(size_t payloadBytes) {
    return (sizeof(RayRecord) + payloadBytes + kLineBytes - 1) / kLineBytes * kLineBytes;
  }

  // payloadBytes: the registry's payload; memoryBytes: the most the arena may
  // hold (at least one record). Records already made stay for reuse when the
  // sizes are unchanged.
  void Configure(size_t payloadBytes, size_t memoryBytes);

  RayArena() = default;
  // Its lists point into its own room.
  RayArena(const RayArena&) = delete;
  RayArena& operator=(const RayArena&) = delete;

  // A free record with every field zero, or null when the memory is used up.
  RayRecord* Allocate() {
    RayRecord* record = AllocateUncleared();
    if (record != nullptr) *record = RayRecord{};
    return record;
  }
  // The same with the fields as the record's last use left them, for a
  // caller that writes every one (an emission). Inline: every emission takes one.
  RayRecord* AllocateUncleared() {
    if (free_.count > 0) return free_.rays[--free_.count];
    return MakeRecord();
  }
  // Queues an allocated record at the end of its generation (depth, kind).
  // Always inline: every emission queues one.
  [[gnu::always_inline]] void Queue(RayRecord* record) {
    const int depth = std::min<int>(record->depth, kMaxRayDepth + 1), kind = record->shadow ? 1 : 0;
    QvRayList& queue = queues_[depth][kind];
    if (queue.count == queue.capacity) Grow(depth, kind);
    queue.rays[queue.count++] = record;
    ++queued_;
  }
  // Gives a record back (taken or never queued). The free list has room for
  // every record made.
  void Release(RayRecord* record) { free_.rays[free_.count++] = record; }
  // Takes up to max queued rays of one kind from the deepest generation that
  // has any (shadow rays before normal rays of a depth). Answers the count.
  size_t TakeBatch(RayRecord** out, size_t max);
  // Forgets every record (queued or not).
  void Reset();

  unsigned char* Payload(RayRecord* record) const { return reinterpret_cast<unsigned char*>(record) + sizeof(RayRecord); }
  size_t PayloadBytes() const { return payloadBytes_; }
  // The room of one record with its payload (StrideOf).
  size_t Stride() const { return stride_; }
  size_t Capacity() const { return capacity_; }
  size_t Live() const { return made_ - free_.count; }
  size_t Queued() const { return queued_; }

  // What generated code queues rays through (QvEmitter): the free records,
  // the two queues (normal, shadow) of the generation at depth, the count of
  // queued rays.
  QvRayList* FreeRecords() { return &free_; }
  QvRayList* QueuesAt(int depth) { return queues_[std::min(depth, kMaxRayDepth + 1)]; }
  uint64_t* QueuedCount() { return &queued_; }

 private:
  static constexpr size_t kChunkRecords = 256;

  // A record never handed out before (a new chunk when needed); null when
  // the memory is used up.
  RayRecord* MakeRecord();

  // Makes room in a generation's queue for at least one more ray.
  void Grow(int depth, int kind);

  size_t payloadBytes_ = 0;
  size_t stride_ = 0;
  size_t capacity_ = 0;
  uint64_t queued_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
  // The free records, with room for every record made (one chunk's worth is
  // added with each chunk).
  std::vector<RayRecord*> freeRoom_;
  QvRayList free_{};
  size_t made_ = 0;  // records handed out at least once
  // The generations by depth, then normal (0) and shadow (1): rays in queue
  // order in room that only grows, those before the head already taken.
  QvRayList queues_[kMaxRayDepth + 2][2]{};
  std::vector<RayRecord*> queueRoom_[kMaxRayDepth + 2][2];
  size_t heads_[kMaxRayDepth + 2][2]{};
};

}  // namespace quarvel::trace
