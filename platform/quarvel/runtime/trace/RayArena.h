// Ray records of one worker: a fixed-size header plus the context's payload
// (every registered ray attribute), kept in chunks that grow up to the
// worker's ray memory and are reused frame after frame. Queued rays wait in
// generations by depth (normal and shadow rays apart) and are taken deepest
// generation first, which keeps the live set small.
#pragma once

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
inline constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

// A worker's ray memory: QUARVEL_RAY_MEMORY in MiB (1 to kMaxRayMemoryMiB)
// when it is set to such a number, else the default.
size_t RayMemoryBytes();

struct RayRecord {
  float origin[3];
  float direction[3];  // unit length
  float tmin, tmax;
  float coneWidth, coneSpread;
  float filmPosition[2];
  int32_t pixel[2];
  int32_t sampleIndex;  // the sample's index within its pixel this frame
  float sampleWeight;   // the weight of that sample
  uint32_t sample;      // the open sample of the chunk the ray adds to
  uint32_t missTarget, shadowTarget, prefix;  // frame-local primitive indices (0: none)
  uint32_t next;        // queue link (record number)
  uint32_t index;       // this record's number in its arena
  uint64_t random;      // state of the random stream its invocation starts from
  uint16_t continued;   // times the ray went on past a surface
  uint8_t rayClass;
  uint8_t depth;
  uint8_t shadow;
  uint8_t coherent;     // a camera ray
};

class RayArena {
 public:
  // payloadBytes: the registry's payload; memoryBytes: the most the arena may
  // hold (at least one record). Records already made stay for reuse when the
  // sizes are unchanged.
  void Configure(size_t payloadBytes, size_t memoryBytes);

  // A free record, or null when the memory is used up. Inline: every
  // emission takes one.
  RayRecord* Allocate() {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else if (!MakeRecord(index)) {
      return nullptr;
    }
    ++live_;
    RayRecord* record = At(index);
    // Copied from a zero record: the compiler makes that seven wide stores,
    // where it turns a memset of this size into a slow string store.
    static constexpr RayRecord kZero{};
    std::memcpy(record, &kZero, sizeof(RayRecord));
    record->next = kNoRecord;
    record->index = index;
    return record;
  }
  // Queues an allocated record in its generation (depth, kind).
  void Queue(RayRecord* record) {
    const uint32_t index = record->index;
    Queue_& queue = queues_[std::min<int>(record->depth, kMaxRayDepth + 1)][record->shadow ? 1 : 0];
    record->next = kNoRecord;
    if (queue.tail == kNoRecord)
      queue.head = index;
    else
      At(queue.tail)->next = index;
    queue.tail = index;
    ++queued_;
  }
  // Gives a record back (taken or never queued).
  void Release(RayRecord* record) {
    free_.push_back(record->index);
    --live_;
  }
  // Takes up to max queued rays of one kind from the deepest generation that
  // has any (shadow rays before normal rays of a depth). Answers the count.
  size_t TakeBatch(RayRecord** out, size_t max);
  // Forgets every record (queued or not).
  void Reset();

  unsigned char* Payload(RayRecord* record) const { return reinterpret_cast<unsigned char*>(record) + sizeof(RayRecord); }
  size_t PayloadBytes() const { return payloadBytes_; }
  size_t Capacity() const { return capacity_; }
  size_t Live() const { return live_; }
  size_t Queued() const { return queued_; }

 private:
  static constexpr size_t kChunkRecords = 256;
  RayRecord* At(uint32_t index) const {
    return reinterpret_cast<RayRecord*>(chunks_[index / kChunkRecords].get() + (index % kChunkRecords) * stride_);
  }

  // A record never handed out before (a new chunk when needed); false when
  // the memory is used up.
  bool MakeRecord(uint32_t& index);

  struct Queue_ {
    uint32_t head = kNoRecord, tail = kNoRecord;
  };

  size_t payloadBytes_ = 0;
  size_t stride_ = 0;
  size_t capacity_ = 0;
  size_t live_ = 0;
  size_t queued_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
  std::vector<uint32_t> free_;
  uint32_t made_ = 0;  // records handed out at least once
  Queue_ queues_[kMaxRayDepth + 2][2];  // by depth, then normal (0) and shadow (1)
};

}  // namespace quarvel::trace
