// Faults the test-control header (quarvel_test.h) asks of the renderer; the
// renderer library reads them here, the settings stay in this library.
// Threads: any thread; the settings are under their own mutex.
#pragma once

namespace quarvel {

// Whether the frame about to render is to run out of memory (counting it).
bool TakeFrameExhaustion();

// The member of its team that the frame about to render is to have throw
// as it starts (taking it).
struct FrameMemberFault {
  enum class Where { kNone, kCaller, kPoolMember };
  Where where = Where::kNone;
  bool outOfMemory = false;  // std::bad_alloc, else another exception
};
FrameMemberFault TakeFrameMemberFault();

}  // namespace quarvel
