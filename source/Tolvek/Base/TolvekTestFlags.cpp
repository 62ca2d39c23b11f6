/*
 * Each switch sits in its own atomic, so one thread can set it while another reads it. Two
 * switches set one after the other can still be seen with only the first one changed.
 */
#include "Base/TolvekTestFlags.h"

#include <atomic>

namespace {
std::atomic<bool> g_forceCpu{false};
std::atomic<bool> g_differentialsOff{false};
std::atomic<bool> g_useBuiltInShader{false};
std::atomic<bool> g_allowGUIConsole{false};
std::atomic<bool> g_shadowBiasControl{false};
std::atomic<float> g_forcedShadowBias{0.01f};
}  // namespace

bool TolvekForceCpu() { return g_forceCpu; }
void TolvekSetForceCpu(bool on) { g_forceCpu = on; }
bool TolvekDifferentialsOff() { return g_differentialsOff; }
void TolvekSetDifferentialsOff(bool on) { g_differentialsOff = on; }
bool TolvekUseBuiltInShader() { return g_useBuiltInShader; }
void TolvekSetUseBuiltInShader(bool on) { g_useBuiltInShader = on; }
bool TolvekAllowGUIConsole() { return g_allowGUIConsole; }
void TolvekSetAllowGUIConsole(bool on) { g_allowGUIConsole = on; }

bool TolvekShadowBiasControl() { return g_shadowBiasControl; }
void TolvekSetShadowBiasControl(bool on) { g_shadowBiasControl = on; }
float TolvekForcedShadowBias() { return g_forcedShadowBias; }
void TolvekSetForcedShadowBias(float bias) { g_forcedShadowBias = bias; }

// Callers write the fields of this one shared record through the reference. They are plain values,
// unlike the atomics above, hence the rule about the thread that sets them.
TolvekProjectionFuzzSettings& TolvekProjectionFuzz() {
  static TolvekProjectionFuzzSettings settings;
  return settings;
}
