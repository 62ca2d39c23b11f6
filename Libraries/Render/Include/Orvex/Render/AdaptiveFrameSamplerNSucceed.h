#pragma once
// The N-succeed adaptive frame sampler. From the minimum pass on, every pass
// compares each active pixel's normalised colour with its colour at the
// previous test: a pixel that changed by more than the threshold is tagged
// and gets a fresh allowance of N successes (N = the test interval), one that
// did not change uses up a success, and one with none left is switched off.
// Tagged interior pixels switch their switched-off neighbours back on.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <Orvex/Color.h>
#include <Orvex/Mutex.h>
#include <Orvex/Render/IAdaptiveFrameSampler.h>
#include <Orvex/Render/IDisplayDataServer.h>

namespace Orvex::Render {

class IImgOpWorkDispatch;
class IImgOpWorkUnit;

class AdaptiveFrameSamplerNSucceed : public IAdaptiveFrameSampler {
 public:
  // The diagnostic images of a sampler: 0 "Compare Image" (the colours of
  // the last test), 1 "Sample Density" (samples taken per pass so far),
  // 2 "Tagged Pixels" (successes left against the allowance). Every read
  // holds the sampler's lock.
  class DisplayDataServer : public IDisplayDataServer {
   public:
    enum Channel : int { kCompareImage = 0, kSampleDensity = 1, kTaggedPixels = 2 };

    explicit DisplayDataServer(AdaptiveFrameSamplerNSucceed* sampler) : m_sampler(sampler) {}

    void SetChannel(int channel) { m_channel = channel; }
    int GetChannel() const { return m_channel.load(); }

    int GetWidth() override;
    int GetHeight() override;
    // Tone map and gamma are ignored. Sample Density before the first pass
    // of a frame answers false.
    bool GetBytes(IToneMap* toneMap, float gamma, void* destination, ByteFormat format,
                  uint64_t rowAlignment) override;
    // Four floats a pixel, every channel in 0..1.
    bool GetFloats(IToneMap* toneMap, float gamma, float* destination, FloatFormat format) override;
    Color4fSSE* GetFloatBuffer() override { return nullptr; }
    bool NormalizeByAlpha() override { return true; }
    bool ScaleColors(float) override { return true; }
    Mutex* GetLock() override;

   private:
    // What the channel shows of pixel i, and the value that counts as full
    // brightness (not above 0: the channel shows black).
    Color4f Value(int channel, size_t i) const;
    float FullScale(int channel) const;

    AdaptiveFrameSamplerNSucceed* m_sampler;
    std::atomic<int> m_channel{kCompareImage};
  };

  AdaptiveFrameSamplerNSucceed();
  ~AdaptiveFrameSamplerNSucceed() override;
  AdaptiveFrameSamplerNSucceed(const AdaptiveFrameSamplerNSucceed&) = delete;
  AdaptiveFrameSamplerNSucceed& operator=(const AdaptiveFrameSamplerNSucceed&) = delete;

  // False, with nothing allocated, for a null context, a side not above 0, a
  // failed texture creation or allocation, or a missing image-operation pool.
  bool Init(IQuarvelContext* context, int width, int height) override;
  void Shutdown() override;
  void InitPassSequence(int value) override;
  // Never fails: without a frame buffer image of the sampler's size it only
  // accumulates the totals.
  int SetPassResult(int pass, IFrameBuffer* frameBuffer) override;
  // A tested pass compares the image the pass before left (the display's
  // image is normalised after SetPassResult) and decides from the records the
  // pass renders with: its test depends on nothing the pass itself writes.
  // So it starts here on the image-operation pool, writing the next records
  // beside the ones the pass reads, and SetPassResult only waits for it and
  // puts the next records in place (the control texture then reads them).
  void StartPassTest(int pass, IFrameBuffer* frameBuffer) override;
  void WaitPassTest() override;
  void AcquireLock() override { m_lock.Acquire(); }
  void ReleaseLock() override { m_lock.Release(); }
  IQVTexImage2D* GetControlTexture() override { return m_controlTexture; }
  AFSampleData* GetAFSampleData() override { return m_records; }
  void GetDisplayChanList(std::vector<std::string>& channels) override;
  void SetDisplayChan(int channel) override;
  IDisplayDataServer* GetDisplayDataServer() override { return m_channelServer; }

  void SetTestThreshold(float threshold) { m_testThreshold = threshold; }
  float GetTestThreshold() const { return m_testThreshold; }
  void SetMinPasses(int passes) { m_minPasses = passes; }
  int GetMinPasses() const { return m_minPasses; }
  // The allowance of successes, the N of N-succeed.
  void SetTestInterval(int interval) { m_testInterval = interval; }
  int GetTestInterval() const { return m_testInterval; }
  // Kept for callers; spreading to neighbours always happens.
  void SetTagSpreadOn(bool on) { m_tagSpreadOn = on; }
  bool GetTagSpreadON() const { return m_tagSpreadOn; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // The last pass given to SetPassResult; -1 before the first of a frame.
  int GetLastPass() const { return m_lastPass; }

 private:
  class TestUnit;

  bool Allocate();
  void Accumulate(int pass);
  // The test's values for the image; the units then test it.
  void BeginTest(const Color4fSSE* image);
  // The tested records become the ones the control texture reads.
  void ApplyTest();
  // A test started ahead: waits until it has finished (it may still be
  // taken), or drops it. A dropped test has written the compare image
  // already; with compareWritten set the next pass that would test copies
  // the image instead, as the first tested pass's predecessor does.
  void WaitAheadTest();
  void DropAheadTest(bool compareWritten);
  // The image a pass is compared with (the display's float image of the
  // sampler's size), or null when the pass has no comparison.
  const Color4fSSE* ComparedImage(int pass, IFrameBuffer* frameBuffer) const;
  // The convergence test of every pixel of row y against its compare colour
  // with the current test's values, after adding the pass's samples to its
  // total: the records the pass rendered with are read, the next records
  // written.
  void TestRow(int y);
  // The tags of rows [start, end) and the switch of their pixels: a pixel
  // changed at this test counts 1, each changed interior pixel adds 4 to its
  // edge neighbours and 2 to its corner neighbours, and a switched-off pixel
  // with a tag of 2 or more is switched on with tag / 2 successes (at most
  // the interval). A pixel reads only the changes of its own and the
  // neighbouring rows, written by their tests, and writes only itself.
  void SpreadAndSwitchRows(int start, int end, int interval);

  IQuarvelContext* m_context = nullptr;
  IQVTexImage2D* m_controlTexture = nullptr;
  AFSampleData* m_records = nullptr;
  // What a test writes: the records of the pass after the tested one.
  AFSampleData* m_nextRecords = nullptr;
  Color4fSSE* m_compareImage = nullptr;
  uint8_t* m_tags = nullptr;
  // 1 where the pixel changed at the last test.
  uint8_t* m_changed = nullptr;
  int m_lastPass = -1;
  int m_width = 0;
  int m_height = 0;
  std::atomic<float> m_testThreshold{0.001f};
  std::atomic<int> m_minPasses{8};
  std::atomic<int> m_testInterval{8};
  std::atomic<bool> m_tagSpreadOn{false};
  int m_sequenceValue = 1;
  bool m_accumulated = false;
  DisplayDataServer* m_channelServer = nullptr;
  Mutex m_lock;
  IImgOpWorkDispatch* m_pool = nullptr;
  // One TestUnit per pool thread.
  std::vector<IImgOpWorkUnit*> m_units;
  // The test under way: the image and the values it tests with, the next
  // row to take (rows 0..h-1 to test, h..2h-1 to spread) and, per row, the
  // round of the last test done on it (m_testRound counts the tests).
  struct TestRun {
    const Color4fSSE* image = nullptr;
    float threshold = 0.0f;
    int interval = 0;
  };
  TestRun m_testRun;
  std::atomic<int> m_nextRow{0};
  std::unique_ptr<std::atomic<uint32_t>[]> m_rowsTested;
  uint32_t m_testRound = 0;
  // A test started ahead of its pass's result: none, running on the pool,
  // or finished and not yet taken (its pass did not render; a retry takes it).
  enum class Ahead { kNone, kRunning, kFinished };
  Ahead m_ahead = Ahead::kNone;
  int m_aheadPass = 0;
  // The compare image holds a dropped test's colours: copy before testing again.
  bool m_compareStale = false;
};

}  // namespace Orvex::Render
