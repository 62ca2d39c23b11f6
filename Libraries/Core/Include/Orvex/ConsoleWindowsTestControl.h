#pragma once
// Test control of the window console's process-wide state. Used only by tests.

namespace Orvex::console_windows_test {

// Forgets the outcome of the window-class registration and the saved
// window placement.
void ResetProcessState();

}  // namespace Orvex::console_windows_test
