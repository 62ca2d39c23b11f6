// The loop accounting of one invocation, kept by the runtime beside its
// QvInvocation: generated code spends QvInvocation::loopBudget on every loop
// back-edge and calls qvrt_loop_check at zero; the runtime answers with Check.
#pragma once

#include "jit/Abi.h"

#include <cstdint>

namespace quarvel::jit {

class LoopBudget {
 public:
  // Before each invocation.
  void Start(QvInvocation& invocation) {
    used_ = 0;
    cut_ = false;
    invocation.loopBudget = kQvLoopCheckInterval;
  }

  // 1: loops go on (the budget is refilled); 0: the invocation took
  // kQvLoopLimit back-edges or a stop was requested, and every loop of it
  // ends at its next back-edge (the budget stays 0 so each one asks again).
  int32_t Check(QvInvocation& invocation, bool stopRequested) {
    if (!cut_) {
      used_ += kQvLoopCheckInterval + 1;  // the refilled budget and the back-edge that asked
      cut_ = stopRequested || used_ >= kQvLoopLimit;
    }
    invocation.loopBudget = cut_ ? 0 : kQvLoopCheckInterval;
    return cut_ ? 0 : 1;
  }

  // Whether the invocation's loops were cut (an event the runtime counts).
  bool Cut() const { return cut_; }

 private:
  uint64_t used_ = 0;
  bool cut_ = false;
};

}  // namespace quarvel::jit
