#include "Shell/TolvekOnlineRendererPipeline.h"

#include <atomic>

IMPLEMENT_DYNCREATE(CTolvekOnlineRendererPipeline, CUlvaneDisplayPipeline_OGL)

namespace {
std::atomic<bool> g_registered{false};
}

bool CTolvekOnlineRendererPipeline::Registered() { return g_registered; }
void CTolvekOnlineRendererPipeline::SetRegistered(bool registered) { g_registered = registered; }
