/*
 * Wraps the C heap so that a failed request throws std::bad_alloc and a request for 0 bytes takes
 * 1.
 */
#include "Utilities/QFTMemory.h"

#include <cstdlib>
#include <new>

void* QFTMemAlloc(size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (!block) throw std::bad_alloc();
  return block;
}

void* QFTMemRealloc(void* block, size_t bytes) {
  void* grown = std::realloc(block, bytes == 0 ? 1 : bytes);
  // The old block is still allocated here and stays the caller's to free.
  if (!grown) throw std::bad_alloc();
  return grown;
}

void QFTMemFree(void* block) { std::free(block); }
