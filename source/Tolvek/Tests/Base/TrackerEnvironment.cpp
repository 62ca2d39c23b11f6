#include "TrackerEnvironment.h"

namespace {
// Registered before main runs the tests; gtest owns it.
[[maybe_unused]] ::testing::Environment* const kTracker = ::testing::AddGlobalTestEnvironment(new TrackerEnvironment);
}  // namespace
