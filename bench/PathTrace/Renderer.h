// A renderer the benchmark times: the reference path tracer, ours through
// the ray-tracing API, later ours through the SDK's render manager.
#pragma once

#include "Image.h"
#include "Settings.h"

#include <string>
#include <vector>

namespace PathTrace {

struct OneTimeCost {
  std::string what;
  double seconds = 0.0;
};

struct RoundResult {
  double samplesPerSecond = 0.0;
  double raysPerSecond = 0.0;  // 0 when the renderer does not count its rays
  int frames = 0;
  std::vector<OneTimeCost> costs;  // paid again in this round (a reference process loads its scene each time)
  std::string notes;               // where the time went, when the renderer can tell
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  virtual std::string Name() const = 0;
  // Loads the scene and makes everything ready to render; what that costs goes to `costs`.
  virtual bool Prepare(const std::string& objPath, std::vector<OneTimeCost>& costs, std::string& error) = 0;
  // `warmupFrames` untimed frames, then `frames` timed ones.
  virtual bool RenderRound(int warmupFrames, int frames, RoundResult& result, std::string& error) = 0;
  // The settings as the renderer applied them (read back where it can).
  virtual RenderSettings AppliedSettings() const = 0;
  // Library versions and the threads it renders with, known after a round.
  virtual std::string Describe() const = 0;
  // The picture of the frames rendered so far.
  virtual bool LastImage(Image& image, std::string& error) const = 0;
};

}  // namespace PathTrace
