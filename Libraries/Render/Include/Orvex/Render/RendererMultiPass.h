#pragma once
// The progressive renderer: its renderer effect runs the library class
// "RendererMultiPass" once per pixel and pass. The first pass of a frame
// renders into the render region (the whole image without one) after
// clearing the frame buffer; every pass adds its samples.

#include <Orvex/Render/RendererEffectBase.h>

namespace Orvex::Render {

class RendererMultiPass : public RendererEffectBase {
 public:
  static constexpr const char* kClassName = "RendererMultiPass";

  RendererMultiPass();

 protected:
  void _StartFrame() override;
  void _AfterRenderCall() override;
};

}  // namespace Orvex::Render
