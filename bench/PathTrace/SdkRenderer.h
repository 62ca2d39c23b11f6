// Ours through the SDK: the OBJ as one mesh primitive of the entity library
// with one diffuse material of the standard effect classes, a perspective
// camera and a uniform sky (a dome light with one shadow ray a hit, and the
// environment of the rays that leave the scene), rendered pass by pass by a
// render session of the render manager with the multi-pass renderer.
#pragma once

#include "Renderer.h"

#include <memory>

namespace PathTrace {

class SdkRenderer : public Renderer {
 public:
  // layoutFolder: where the effect libraries and the sample sequences are.
  SdkRenderer(RenderSettings settings, std::string layoutFolder);
  ~SdkRenderer() override;
  SdkRenderer(const SdkRenderer&) = delete;
  SdkRenderer& operator=(const SdkRenderer&) = delete;

  std::string Name() const override { return "ours (SDK)"; }
  bool Prepare(const std::string& objPath, std::vector<OneTimeCost>& costs, std::string& error) override;
  bool RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) override;
  RenderSettings AppliedSettings() const override;
  std::string Describe() const override;
  bool LastImage(Image& image, std::string& error) const override;

 private:
  struct Scene;
  bool Frame(int warmupPasses, int passes, double& seconds, std::string& error);

  RenderSettings settings_;
  std::string layoutFolder_;
  std::unique_ptr<Scene> scene_;
};

}  // namespace PathTrace
