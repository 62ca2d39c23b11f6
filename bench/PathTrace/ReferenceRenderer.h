// The reference: Embree's tutorial path tracer, run once per round with its
// own benchmark mode over the same OBJ file.
#pragma once

#include "Renderer.h"

namespace PathTrace {

class ReferenceRenderer : public Renderer {
 public:
  ReferenceRenderer(std::string program, RenderSettings settings, std::string outputFolder);

  std::string Name() const override { return "reference"; }
  bool Prepare(const std::string& objPath, std::vector<OneTimeCost>& costs, std::string& error) override;
  bool RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) override;
  RenderSettings AppliedSettings() const override;
  std::string Describe() const override;
  bool LastImage(Image& image, std::string& error) const override;

 private:
  std::string program_;
  RenderSettings settings_;
  std::string imagePath_;
  std::string objPath_;
  std::string version_ = "version unknown";
  std::string threads_ = "?";
  bool imageWritten_ = false;
};

}  // namespace PathTrace
