// How many threads render: the process pool (one fewer than the processor
// count, at least one, or the environment variable QUARVEL_THREADS) and the
// team one frame of a context runs on it with the rendering thread. Shared by the runtime, which starts the pool, and the object
// model, which reports the count without loading the runtime.
#pragma once

namespace quarvel {

inline constexpr int kMaxPoolThreads = 256;

// Threads the process pool starts with.
int PoolThreadsWanted();

// Members of one frame's team: the pool's threads and the rendering thread,
// at most threadLimit of them when it is positive.
int FrameTeamSize(int threadLimit, int poolThreads);

}  // namespace quarvel
