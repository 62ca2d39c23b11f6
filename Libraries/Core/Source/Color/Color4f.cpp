#include <Orvex/Color.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Orvex {

namespace {

constexpr size_t kAlignment = 16;

// Zeroed, 16-byte aligned memory for count elements of 16 bytes; null when
// the size does not fit or memory runs out.
void* AllocateZeroed(size_t count) {
  if (count > std::numeric_limits<size_t>::max() / 16) return nullptr;
  const size_t bytes = count == 0 ? kAlignment : count * 16;
  void* p = std::aligned_alloc(kAlignment, bytes);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

// The size a new-expression asks for is a whole number of colours.
void* AllocateBytes(size_t bytes) { return AllocateZeroed((bytes + 15) / 16); }

}  // namespace

Color4f* Color4f::Allocate(size_t count) { return static_cast<Color4f*>(AllocateZeroed(count)); }
void Color4f::Deallocate(Color4f* colours) { std::free(colours); }

Color4fSSE* Color4fSSE::Allocate(size_t count) {
  return static_cast<Color4fSSE*>(AllocateZeroed(count));
}
void Color4fSSE::Deallocate(Color4fSSE* colours) { std::free(colours); }

void* Color4fSSE::operator new(size_t size) noexcept { return AllocateBytes(size); }
void* Color4fSSE::operator new[](size_t size) noexcept { return AllocateBytes(size); }
void Color4fSSE::operator delete(void* p) noexcept { std::free(p); }
void Color4fSSE::operator delete[](void* p) noexcept { std::free(p); }

}  // namespace Orvex
