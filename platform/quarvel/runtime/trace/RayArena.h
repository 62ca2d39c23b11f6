// Ray records of one worker: a fixed-size header plus the context's payload
// (every registered ray attribute), kept in chunks that grow up to the
// worker's ray memory and are reused frame after frame. Queued rays wait in
// generations by depth (normal and shadow rays apart), each an array of
// records in queue order, and are taken deepest generation first, which keeps
// the live set small.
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
  uint32_t missTarget, shadowTarget, prefix;  // frame-local primitive indices (0: none)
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

  // A free record with every field zero, or null when the memory is used up.
  RayRecord* Allocate() {
    RayRecord* record = AllocateUncleared();
    if (record != nullptr) *record = RayRecord{};
    return record;
  }
  // The same with the fields as the record's last use left them, for a
  // caller that writes every one (an emission). Inline: every emission takes one.
  RayRecord* AllocateUncleared() {
    RayRecord* record;
    if (!free_.empty()) {
      record = free_.back();
      free_.pop_back();
    } else if ((record = MakeRecord()) == nullptr) {
      return nullptr;
    }
    ++live_;
    return record;
  }
  // Queues an allocated record at the end of its generation (depth, kind).
  // Always inline: every emission queues one.
  [[gnu::always_inline]] void Queue(RayRecord* record) {
    queues_[std::min<int>(record->depth, kMaxRayDepth + 1)][record->shadow ? 1 : 0].rays.push_back(record);
    ++queued_;
  }
  // Gives a record back (taken or never queued).
  void Release(RayRecord* record) {
    free_.push_back(record);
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

  // A record never handed out before (a new chunk when needed); null when
  // the memory is used up.
  RayRecord* MakeRecord();

  // A generation: its rays in queue order, those before head already taken.
  struct Queue_ {
    std::vector<RayRecord*> rays;
    size_t head = 0;
  };

  size_t payloadBytes_ = 0;
  size_t stride_ = 0;
  size_t capacity_ = 0;
  size_t live_ = 0;
  size_t queued_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
  std::vector<RayRecord*> free_;
  size_t made_ = 0;  // records handed out at least once
  Queue_ queues_[kMaxRayDepth + 2][2];  // by depth, then normal (0) and shadow (1)
};

}  // namespace quarvel::trace
