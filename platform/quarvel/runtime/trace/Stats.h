// Event counts a worker gathers during a frame, summed when the frame ends.
#pragma once

#include <cstdint>

namespace quarvel::trace {

struct WorkerCounts {
  int64_t samples = 0;
  int64_t nonFiniteDropped = 0;
  int64_t loopsCut = 0;  // invocations whose loops hit the limit (not those a stop ended)
  double shadeSeconds = 0.0;
  double traceSeconds = 0.0;
  int64_t raysTraced = 0;
  int64_t primaryRays = 0;    // queued by the frame program
  int64_t secondaryRays = 0;  // all other queued rays
  int64_t refusedByBudget = 0;
  int64_t refusedByDepth = 0;
  int64_t refusedByMemory = 0;
  int64_t refusedBadRay = 0;

  WorkerCounts& operator+=(const WorkerCounts& other) {
    traceSeconds += other.traceSeconds;
    raysTraced += other.raysTraced;
    primaryRays += other.primaryRays;
    secondaryRays += other.secondaryRays;
    refusedByBudget += other.refusedByBudget;
    refusedByDepth += other.refusedByDepth;
    refusedByMemory += other.refusedByMemory;
    refusedBadRay += other.refusedBadRay;
    samples += other.samples;
    nonFiniteDropped += other.nonFiniteDropped;
    loopsCut += other.loopsCut;
    shadeSeconds += other.shadeSeconds;
    return *this;
  }
};

}  // namespace quarvel::trace
