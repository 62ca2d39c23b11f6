#pragma once
// The texture-bake renderer: the multi-pass renderer's protocol over the
// library class "RendererTextureBake", which decides what is baked. Every
// first pass covers the whole image (the render region is ignored) and starts
// the adaptive sampler's sequence with the samples per pass; the effects
// manager is updated by the render control only.

#include <Orvex/Render/RendererEffectBase.h>

namespace Orvex::Render {

class RendererTextureBake : public RendererEffectBase {
 public:
  static constexpr const char* kClassName = "RendererTextureBake";

  RendererTextureBake();

 protected:
  void _StartFrame() override;
};

}  // namespace Orvex::Render
