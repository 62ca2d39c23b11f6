#pragma once
// The fixed-size allocator behind the many small objects of XML trees and
// variants: one free list per object size (up to 1024 bytes), fed from blocks
// that double in item count up to about 64 KB, all under one process-wide lock.
// Blocks are returned to the system only when the process ends.

#include <cstddef>

class CQFTFixedAllocator {
 public:
  static constexpr size_t kMaxSize = 1024;
  static constexpr size_t kHeader = 16;
  static void* Allocate(size_t size);
  static void Free(void* object);
  // Items the next block of this size will hold (for tests and diagnostics).
  static size_t NextBlockCount(size_t size);
  // Makes the allocator's block chain and its at-exit destroyer now, so that
  // the blocks outlive every static object made afterwards.
  static void Prepare();
};

// Classes that derive from CQFTFixAlloc are created with new from the fixed-size
// allocator; objects larger than 1024 bytes (and size 0) go to the global heap.
class CQFTFixAlloc {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* object, size_t size);
};
