// Event counts a worker gathers during a frame, summed when the frame ends.
#pragma once

#include <cstdint>

namespace quarvel::trace {

struct WorkerCounts {
  int64_t samples = 0;
  int64_t nonFiniteDropped = 0;
  int64_t loopsCut = 0;  // invocations whose loops hit the limit (not those a stop ended)
  double shadeSeconds = 0.0;

  WorkerCounts& operator+=(const WorkerCounts& other) {
    samples += other.samples;
    nonFiniteDropped += other.nonFiniteDropped;
    loopsCut += other.loopsCut;
    shadeSeconds += other.shadeSeconds;
    return *this;
  }
};

}  // namespace quarvel::trace
