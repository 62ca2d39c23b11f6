// The texture-bake renderer: what differs from the progressive renderer.

#include <Orvex/Render/RendererTextureBake.h>

#include <quarvel/quarvel.h>

#include <Orvex/Render/IAdaptiveFrameSampler.h>
#include <Orvex/Render/IFrameBuffer.h>

namespace Orvex::Render {

RendererTextureBake::RendererTextureBake()
    : RendererEffectBase(kClassName, IRendererInterfaceMultiPass::kTextureBake, false) {}

void RendererTextureBake::_StartFrame() {
  // Always the whole image: a bake has no region.
  qvViewport(0, 0, m_width, m_height);
  m_frameBuffer->Clear();
  if (m_sampler != nullptr) m_sampler->InitPassSequence(m_samplesPerPass);
}

}  // namespace Orvex::Render
