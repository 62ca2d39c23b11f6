// The floating-point mode of the threads that run a frame's invocations:
// results below the smallest normal float become zero and such inputs read
// as zero. Denormal arithmetic takes a slow path on x86 processors (a
// hundred cycles and more per operation) and the values are far below what a
// picture can show.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QUARVEL_HAS_MXCSR 1
#endif

namespace quarvel::trace {

// Sets flush-to-zero and denormals-are-zero for its lifetime and restores
// the thread's earlier mode after, so the caller's thread leaves a frame as
// it came.
class DenormalsAsZero {
 public:
#ifdef QUARVEL_HAS_MXCSR
  // Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of MXCSR.
  static constexpr unsigned kBits = 0x8040u;
  DenormalsAsZero() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kBits); }
  ~DenormalsAsZero() { _mm_setcsr(saved_); }
#else
  DenormalsAsZero() = default;
#endif
  DenormalsAsZero(const DenormalsAsZero&) = delete;
  DenormalsAsZero& operator=(const DenormalsAsZero&) = delete;

 private:
#ifdef QUARVEL_HAS_MXCSR
  unsigned saved_;
#endif
};

}  // namespace quarvel::trace
