#pragma once
// Memory that runs out at a chosen allocation: the program's operator new
// and delete are replaced (plain and array, sized and nothrow; the aligned
// forms are left alone), and while a FailAllocation lives, the given
// allocation on its own thread fails (std::bad_alloc, or null for the
// nothrow forms). Other threads allocate as usual.
//
// Include it in exactly one source file of a test program: it defines the
// replacements, which the program and the libraries it loads then call.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace AllocationFaults {

// Allocations on this thread before the one that fails; -1: none fails.
inline thread_local long t_before = -1;

// Whether the allocation now made is the one to fail.
inline bool Fails() {
  if (t_before < 0) return false;
  return t_before-- == 0;
}

// Out of line, so that the compiler does not pair the replaced operators'
// inlined bodies with its own idea of what new and delete do.
[[gnu::noinline]] inline void* Allocate(std::size_t size) noexcept {
  if (Fails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] inline void Release(void* memory) noexcept { std::free(memory); }

}  // namespace AllocationFaults

// The allocation after `before` more on this thread fails, once; gone, it
// leaves allocations alone.
class FailAllocation {
 public:
  explicit FailAllocation(long before) { AllocationFaults::t_before = before; }
  ~FailAllocation() { AllocationFaults::t_before = -1; }
  FailAllocation(const FailAllocation&) = delete;
  FailAllocation& operator=(const FailAllocation&) = delete;
  // Whether the failure came (some allocation met it).
  bool Met() const { return AllocationFaults::t_before < 0; }
};

void* operator new(std::size_t size) {
  if (void* memory = AllocationFaults::Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* memory = AllocationFaults::Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocationFaults::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocationFaults::Allocate(size); }
void operator delete(void* memory) noexcept { AllocationFaults::Release(memory); }
void operator delete[](void* memory) noexcept { AllocationFaults::Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { AllocationFaults::Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { AllocationFaults::Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { AllocationFaults::Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { AllocationFaults::Release(memory); }
