#pragma once
// Adaptive frame sampling: per pixel, how many samples the next pass takes.
// The records are shared with the ray-tracing API as an RGBA8 texture (the
// control texture) that the renderer effect reads to decide where to trace.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvex {
class IQuarvelContext;
class IQVTexImage2D;
}  // namespace Orvex

namespace Orvex::Render {

class IDisplayDataServer;
class IFrameBuffer;

// One pixel's record, read by the API as the R, G, B and A bytes of a texel.
struct AFSampleData {
  uint8_t samples;        // samples of the next pass; 0: switched off (converged)
  uint8_t successesLeft;  // tests without change still allowed before switching off
  uint16_t total;         // sum of samples over the passes accumulated so far (wraps)
};
static_assert(sizeof(AFSampleData) == 4, "a record is one RGBA8 texel");
static_assert(std::endian::native == std::endian::little, "the texture reads the total little-endian");

class IAdaptiveFrameSampler {
 public:
  virtual ~IAdaptiveFrameSampler() {}
  // Allocates the records, the control texture over them and the diagnostic
  // channel server for a width x height image.
  virtual bool Init(IQuarvelContext* context, int width, int height) = 0;
  virtual void Shutdown() = 0;
  // Starts a frame: every pixel on with value samples and a full allowance.
  virtual void InitPassSequence(int value) = 0;
  // Updates the records after a rendered pass; answers the sample count of
  // the next pass.
  virtual int SetPassResult(int pass, IFrameBuffer* frameBuffer) = 0;
  virtual void AcquireLock() = 0;
  virtual void ReleaseLock() = 0;
  virtual IQVTexImage2D* GetControlTexture() = 0;
  virtual AFSampleData* GetAFSampleData() = 0;
  // The names of the diagnostic channels, in channel order.
  virtual void GetDisplayChanList(std::vector<std::string>& channels) = 0;
  virtual void SetDisplayChan(int channel) = 0;
  // Serves the chosen diagnostic channel as an image.
  virtual IDisplayDataServer* GetDisplayDataServer() = 0;

  // Added after the published operations, which keep their slots.
  // Called before the pass renders: a sampler whose test of the pass reads
  // only what the passes before left may start it here, beside the pass, and
  // SetPassResult(pass) then takes its result. None by default.
  virtual void StartPassTest(int pass, IFrameBuffer* frameBuffer) { (void)pass, (void)frameBuffer; }
  // Called when the pass StartPassTest was called for did not render: returns
  // once a test started for it has finished (what it reads may change once
  // this returns); a retry of the same pass takes its result.
  virtual void WaitPassTest() {}
};

}  // namespace Orvex::Render
