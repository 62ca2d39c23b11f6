/*
 * Keeps the test settings in memory for the life of the process. The four flags are atomic, so one
 * thread may read a flag while a command on another sets it.
 */
#include "Shell/TolvekTestFlags.h"

#include <atomic>

namespace {
std::atomic<bool> g_forceCpu{false};
std::atomic<bool> g_differentialsOff{false};
std::atomic<bool> g_useBuiltInShader{false};
std::atomic<bool> g_allowGUIConsole{false};
}  // namespace

bool TolvekForceCpu() { return g_forceCpu; }
void TolvekSetForceCpu(bool on) { g_forceCpu = on; }
bool TolvekDifferentialsOff() { return g_differentialsOff; }
void TolvekSetDifferentialsOff(bool on) { g_differentialsOff = on; }
bool TolvekUseBuiltInShader() { return g_useBuiltInShader; }
void TolvekSetUseBuiltInShader(bool on) { g_useBuiltInShader = on; }
bool TolvekAllowGUIConsole() { return g_allowGUIConsole; }
void TolvekSetAllowGUIConsole(bool on) { g_allowGUIConsole = on; }

// Built at the first call; all callers share this one object and change it in place.
TolvekProjectionFuzzSettings& TolvekProjectionFuzz() {
  static TolvekProjectionFuzzSettings settings;
  return settings;
}
