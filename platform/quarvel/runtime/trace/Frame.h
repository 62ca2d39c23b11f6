// The frame program over the viewport: setup once, then main once per pixel,
// tile by tile on a team of workers, into the attachments.
#pragma once

#include "frame/RuntimeInterface.h"
#include "frame/Snapshot.h"
#include "jit/JitEngine.h"
#include "trace/RayFrame.h"
#include "trace/Stats.h"

#include <memory>

namespace quarvel::trace {

// What a frame did, for statistics, counters and diagnostics.
struct FrameOutcome {
  WorkerCounts counts;
  int64_t setupsRun = 0;
};

// The pixels a frame covers: the viewport, clipped at 0 and to the largest attachment.
struct PixelRegion {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
PixelRegion FrameRegion(const Snapshot& snapshot);

// Runs the frame primitive's program with its native code; members is the
// number of workers (the calling thread included). Returns once no worker
// touches the attachments any more; tiles not finished when a stop arrives
// are dropped whole.
// Rays the frame program emits are traced against rays.world and shaded by
// the primitives' programs in rays.codeByLocal, tile by tile.
FrameOutcome RunFrameProgram(const Snapshot& snapshot, const jit::CompiledProgram& code, FrameControl& control,
                             int members, const RaySetup& rays);

}  // namespace quarvel::trace
