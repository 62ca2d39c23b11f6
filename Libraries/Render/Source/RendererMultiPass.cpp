// The progressive renderer, and the factory of the standard renderers.

#include <Orvex/Render/RendererMultiPass.h>

#include <new>

#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/MgrStats.h>
#include <Orvex/Render/IAdaptiveFrameSampler.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/RendererTextureBake.h>

namespace Orvex::Render {

// An unknown type and a failed allocation of the renderer object both come back as null, so a
// caller has one value to test before it uses the result.
IRenderer* CreateStdRenderer(int type) {
  switch (type) {
    case IRendererInterfaceMultiPass::kMultiPass: return new (std::nothrow) RendererMultiPass();
    case IRendererInterfaceMultiPass::kTextureBake: return new (std::nothrow) RendererTextureBake();
    default: return nullptr;
  }
}

RendererMultiPass::RendererMultiPass() : RendererEffectBase(kClassName, IRendererInterfaceMultiPass::kMultiPass, true) {}

// RenderPass calls this just on the pass that equals the initial one, after it has checked the
// context and the frame buffer for null, which is why both are used unchecked here. Later passes
// keep what the frame buffer holds.
void RendererMultiPass::_StartFrame() {
  int x = 0, y = 0, width = 0, height = 0;
  _GetViewport(x, y, width, height);
  m_context->SetViewport(x, y, width, height);
  m_frameBuffer->Clear();
  if (m_sampler != nullptr) m_sampler->InitPassSequence(1);
}

void RendererMultiPass::_AfterRenderCall() { MgrStats::GetMgrStats()->Dump(); }

}  // namespace Orvex::Render
