#include "Shell/TolvekTestFlags.h"

#include <atomic>

namespace {
std::atomic<bool> g_forceCpu{false};
std::atomic<bool> g_differentialsOff{false};
}  // namespace

bool TolvekForceCpu() { return g_forceCpu; }
void TolvekSetForceCpu(bool on) { g_forceCpu = on; }
bool TolvekDifferentialsOff() { return g_differentialsOff; }
void TolvekSetDifferentialsOff(bool on) { g_differentialsOff = on; }
