#pragma once
// Injected failures of the debug-help steps (set through the test control).

#include <cstdint>

#include <Orvex/DebugHelpTestControl.h>

namespace Orvex::debughelp_detail {

// True (with the error) when the step was told to fail.
bool StepFails(debughelp_test::Step step, uint32_t* error);

}  // namespace Orvex::debughelp_detail
