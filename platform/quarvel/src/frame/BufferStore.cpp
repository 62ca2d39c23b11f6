#include "frame/BufferStore.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace quarvel {
namespace {

unsigned char* Checked(void* bytes) {
  if (bytes == nullptr) throw std::bad_alloc();
  return static_cast<unsigned char*>(bytes);
}

}  // namespace

// calloc hands out fresh pages of the system as they are (already zero)
// and clears only reused heap memory.
BufferStore::BufferStore(size_t size) : size_(size) {
  if (size != 0) bytes_.reset(Checked(std::calloc(size, 1)));
}

// Copied into memory that is not cleared first: the copy writes every byte.
BufferStore::BufferStore(const unsigned char* bytes, size_t size) : size_(size) {
  if (size == 0) return;
  bytes_.reset(Checked(std::malloc(size)));
  std::memcpy(bytes_.get(), bytes, size);
}

}  // namespace quarvel
