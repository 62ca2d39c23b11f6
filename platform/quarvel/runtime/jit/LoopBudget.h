// The loop accounting of one invocation, kept by the runtime beside its
// QvInvocation: generated code spends QvInvocation::loopBudget on every loop
// back-edge and, with none left, calls qvrt_loop_check at the next one; the
// runtime answers with Check. The one place where back-edges are counted.
#pragma once

#include "jit/Abi.h"

#include <algorithm>
#include <cstdint>

namespace quarvel::jit {

class LoopBudget {
 public:
  // Before each invocation: nothing counted; answers the budget the
  // invocation starts with.
  uint32_t Reset() {
    taken_ = 0;
    cut_ = limitHit_ = false;
    return Grant();
  }
  void Start(QvInvocation& invocation) { invocation.loopBudget = Reset(); }
  // What QvInvocation::loopBudget holds now.
  uint32_t Budget() const { return cut_ ? 0 : granted_; }

  // At the back-edge that found the budget spent. 1: it is taken and loops
  // go on (the budget is refilled, never past the limit); 0: the invocation
  // took kQvLoopLimit back-edges or a stop was requested, and every loop of
  // it ends at its next back-edge (the budget stays 0 so each one asks
  // again). So an endless loop takes exactly kQvLoopLimit back-edges.
  int32_t Check(QvInvocation& invocation, bool stopRequested) {
    if (!cut_) {
      taken_ += granted_;  // the back-edges that spent the budget
      if (taken_ >= kQvLoopLimit) {
        cut_ = limitHit_ = true;
      } else if (stopRequested) {
        cut_ = true;
      } else {
        ++taken_;  // the back-edge that asked
      }
    }
    invocation.loopBudget = cut_ ? 0 : Grant();
    return cut_ ? 0 : 1;
  }

  // Whether the invocation's loops were cut, and whether by the limit (an
  // event the runtime counts) rather than a stop.
  bool Cut() const { return cut_; }
  bool LimitHit() const { return limitHit_; }

 private:
  uint32_t Grant() {
    granted_ = static_cast<uint32_t>(std::min<uint64_t>(kQvLoopCheckInterval, kQvLoopLimit - taken_));
    return granted_;
  }

  uint64_t taken_ = 0;
  uint32_t granted_ = 0;
  bool cut_ = false;
  bool limitHit_ = false;
};

}  // namespace quarvel::jit
