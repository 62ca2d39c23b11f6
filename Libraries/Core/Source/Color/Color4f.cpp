#include <Orvex/Color.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Orvex {

namespace {

constexpr size_t kAlignment = 16;

// Blocks of this many bytes or more (an image, a denoiser's level) are
// mapped from the system: their pages come zeroed and are made when first
// written, so a block nobody writes yet costs nothing and one written later
// is not cleared twice. Smaller blocks come from the heap and are cleared.
// (The heap's own mapping threshold moves after a large block is freed, so
// a zeroing allocation from it may clear again what the system cleared.)
constexpr size_t kMappedBytes = size_t{256} << 10;

// Every block starts with one aligned slot before the colours: how many
// bytes were mapped for it, 0 for a heap block.
constexpr size_t kHeader = kAlignment;
static_assert(kHeader >= sizeof(size_t));

// Zeroed, 16-byte aligned memory for count elements of 16 bytes; null when
// the size does not fit or memory runs out.
void* AllocateZeroed(size_t count) {
  if (count > (std::numeric_limits<size_t>::max() - kHeader) / 16 - 1) return nullptr;
  const size_t bytes = kHeader + (count == 0 ? kAlignment : count * 16);
  uint8_t* base = nullptr;
  size_t mapped = 0;
  if (bytes >= kMappedBytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) {
      base = static_cast<uint8_t*>(pages);
      mapped = bytes;
    }
  }
  if (base == nullptr) {
    base = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, bytes));
    if (base == nullptr) return nullptr;
    std::memset(base, 0, bytes);
  }
  std::memcpy(base, &mapped, sizeof(mapped));
  return base + kHeader;
}

// Gives back a block of AllocateZeroed; null is allowed.
void Release(void* colours) {
  if (colours == nullptr) return;
  uint8_t* base = static_cast<uint8_t*>(colours) - kHeader;
  size_t mapped = 0;
  std::memcpy(&mapped, base, sizeof(mapped));
  if (mapped != 0)
    munmap(base, mapped);
  else
    std::free(base);
}

// The size a new-expression asks for is a whole number of colours.
void* AllocateBytes(size_t bytes) { return AllocateZeroed((bytes + 15) / 16); }

}  // namespace

Color4f* Color4f::Allocate(size_t count) { return static_cast<Color4f*>(AllocateZeroed(count)); }
void Color4f::Deallocate(Color4f* colours) { Release(colours); }

Color4fSSE* Color4fSSE::Allocate(size_t count) {
  return static_cast<Color4fSSE*>(AllocateZeroed(count));
}
void Color4fSSE::Deallocate(Color4fSSE* colours) { Release(colours); }

void* Color4fSSE::operator new(size_t size) noexcept { return AllocateBytes(size); }
void* Color4fSSE::operator new[](size_t size) noexcept { return AllocateBytes(size); }
void Color4fSSE::operator delete(void* p) noexcept { Release(p); }
void Color4fSSE::operator delete[](void* p) noexcept { Release(p); }

}  // namespace Orvex
