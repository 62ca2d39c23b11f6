// The N-succeed adaptive frame sampler: the records and their control
// texture, the pass bookkeeping and the convergence test on the
// image-operation pool.

#include <Orvex/Render/AdaptiveFrameSamplerNSucceed.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include <quarvel/quarvel.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/MutexLock.h>
#include <Orvex/Render/IFrameBuffer.h>
#include <Orvex/Render/IToneMap.h>
#include <Orvex/Render/ImgOpWorkDispatch.h>

namespace Orvex::Render {

namespace {

const char* const kChannelNames[] = {"Compare Image", "Sample Density", "Tagged Pixels"};

}  // namespace

// One thread's share of a test (a pool thread's, or the render thread's
// while the pool's threads wake): rows taken one at a time from the
// sampler's count, first the test of every row, then the spread of the tags
// and the switch of the neighbours. A row's spread reads the changes of the
// rows around it, so it waits until their tests are done; every test row is
// taken before any spread row, so the wait never depends on a unit not yet
// started. Threads that wake late find fewer rows left instead of a band
// the others wait for, and the test takes one dispatch.
class AdaptiveFrameSamplerNSucceed::TestUnit : public IImgOpWorkUnit {
 public:
  explicit TestUnit(AdaptiveFrameSamplerNSucceed* sampler) : m_sampler(sampler) {}

  void Execute(int, int) override {
    AdaptiveFrameSamplerNSucceed& s = *m_sampler;
    const int h = s.m_height;
    for (;;) {
      const int job = s.m_nextRow.fetch_add(1, std::memory_order_relaxed);
      if (job >= 2 * h) return;
      if (job < h) {
        s.TestRow(job);
        s.m_rowsTested[job].store(s.m_testRound, std::memory_order_release);
        continue;
      }
      const int y = job - h;
      for (int row = std::max(y - 1, 0); row <= std::min(y + 1, h - 1); ++row)
        while (s.m_rowsTested[row].load(std::memory_order_acquire) != s.m_testRound) std::this_thread::yield();
      s.SpreadAndSwitchRows(y, y + 1, s.m_testRun.interval);
    }
  }

 private:
  AdaptiveFrameSamplerNSucceed* m_sampler;
};

AdaptiveFrameSamplerNSucceed::AdaptiveFrameSamplerNSucceed() = default;

AdaptiveFrameSamplerNSucceed::~AdaptiveFrameSamplerNSucceed() { Shutdown(); }

bool AdaptiveFrameSamplerNSucceed::Init(IQuarvelContext* context, int width, int height) {
  Shutdown();
  if (context == nullptr || width <= 0 || height <= 0) return false;
  MutexLock guard(m_lock);
  m_context = context;
  m_width = width;
  m_height = height;
  m_lastPass = -1;
  if (Allocate()) return true;
  Shutdown();
  return false;
}

bool AdaptiveFrameSamplerNSucceed::Allocate() {
  const size_t count = ImagePixelCount(m_width, m_height);
  m_records = new (std::nothrow) AFSampleData[count]();
  m_nextRecords = new (std::nothrow) AFSampleData[count]();
  if (m_records == nullptr || m_nextRecords == nullptr) return false;

  // The texture keeps the records as its storage: the sampler changes them
  // in place, and a test hands over the next records it wrote beside them.
  m_controlTexture = m_context->CreateTexImage2D();
  if (m_controlTexture == nullptr) return false;
  if (!m_controlTexture->SetImage(m_width, m_height, IQVTexImage::kTF_RGBA8, QV_REPEAT, QV_NEAREST, QV_NEAREST,
                                  m_records, true))
    return false;

  m_compareImage = Color4fSSE::Allocate(count);
  m_tags = new (std::nothrow) uint8_t[count]();
  m_rowsTested.reset(new (std::nothrow) std::atomic<uint32_t>[static_cast<size_t>(m_height)]());
  // A row of zeros past the image stands for the rows that do not spread.
  m_changed = new (std::nothrow) uint8_t[count + static_cast<size_t>(m_width)]();
  if (m_compareImage == nullptr || m_tags == nullptr || m_changed == nullptr || !m_rowsTested) return false;

  m_channelServer = new (std::nothrow) DisplayDataServer(this);
  if (m_channelServer == nullptr) return false;

  m_pool = AcquireImgOpWorkDispatch();
  ORVEX_ASSERT_AT(m_pool != nullptr, "_pImgOpWorkDispatcher", __FILE__, __LINE__, nullptr);
  if (m_pool == nullptr) return false;
  for (int i = 0; i < m_pool->GetNumThreads(); ++i) {
    IImgOpWorkUnit* unit = new (std::nothrow) TestUnit(this);
    if (unit == nullptr) return false;
    m_units.push_back(unit);
  }
  return true;
}

void AdaptiveFrameSamplerNSucceed::Shutdown() {
  MutexLock guard(m_lock);
  DropAheadTest(false);
  m_compareStale = false;
  if (m_pool != nullptr) ReleaseImgOpWorkDispatch();
  m_pool = nullptr;
  delete m_channelServer;
  m_channelServer = nullptr;
  if (m_controlTexture != nullptr) m_context->DestroyTexImage2D(m_controlTexture);
  m_controlTexture = nullptr;
  delete[] m_records;
  m_records = nullptr;
  delete[] m_nextRecords;
  m_nextRecords = nullptr;
  delete[] m_tags;
  m_tags = nullptr;
  delete[] m_changed;
  m_changed = nullptr;
  m_rowsTested.reset();
  Color4fSSE::Deallocate(m_compareImage);
  m_compareImage = nullptr;
  for (IImgOpWorkUnit* unit : m_units) delete unit;
  m_units.clear();
  m_context = nullptr;
  m_width = m_height = 0;
}

void AdaptiveFrameSamplerNSucceed::InitPassSequence(int value) {
  MutexLock guard(m_lock);
  // A new frame's passes copy the compare image before they test, as ever.
  DropAheadTest(false);
  m_sequenceValue = value;
  const auto samples = static_cast<uint8_t>(value);
  const auto allowance = static_cast<uint8_t>(m_testInterval.load());
  const size_t count = m_records != nullptr ? ImagePixelCount(m_width, m_height) : 0;
  for (size_t i = 0; i < count; ++i) m_records[i] = AFSampleData{samples, allowance, 0};
  m_accumulated = false;
  m_lastPass = -1;
}

void AdaptiveFrameSamplerNSucceed::Accumulate(int pass) {
  // Sub-sampled passes and pass 0 cover the frame once between them.
  if (pass <= 0) {
    if (m_accumulated) return;
    m_accumulated = true;
  }
  const size_t count = m_records != nullptr ? ImagePixelCount(m_width, m_height) : 0;
  for (size_t i = 0; i < count; ++i)
    m_records[i].total = static_cast<uint16_t>(m_records[i].total + m_records[i].samples);
}

const Color4fSSE* AdaptiveFrameSamplerNSucceed::ComparedImage(int pass, IFrameBuffer* frameBuffer) const {
  if (m_records == nullptr || pass <= 0 || pass < m_minPasses - 1) return nullptr;
  // Only an image of the sampler's own size is compared; any other would be
  // read past its end or beside its pixels.
  if (frameBuffer == nullptr || frameBuffer->GetAttachment(0) == nullptr) return nullptr;
  IDisplayDataServer* server = frameBuffer->GetDisplayDataServer();
  const Color4fSSE* image = server != nullptr ? server->GetFloatBuffer() : nullptr;
  if (image == nullptr || server->GetWidth() != m_width || server->GetHeight() != m_height) return nullptr;
  return image;
}

int AdaptiveFrameSamplerNSucceed::SetPassResult(int pass, IFrameBuffer* frameBuffer) {
  MutexLock guard(m_lock);
  m_lastPass = pass;
  if (m_ahead != Ahead::kNone) {
    if (m_aheadPass == pass) {
      WaitAheadTest();
      m_ahead = Ahead::kNone;
      ApplyTest();
      return m_sequenceValue;
    }
    DropAheadTest(true);
  }
  const Color4fSSE* image = ComparedImage(pass, frameBuffer);
  if (image == nullptr || pass == m_minPasses - 1 || m_compareStale) {
    Accumulate(pass);
    if (image != nullptr) {
      std::memcpy(static_cast<void*>(m_compareImage), image, sizeof(Color4fSSE) * ImagePixelCount(m_width, m_height));
      m_compareStale = false;
    }
    return m_sequenceValue;
  }
  // A tested pass (pass > 0) adds each pixel's samples to its total in the
  // test's rows (TestRow), not in a walk of the whole image here.
  BeginTest(image);
  // The render thread takes rows too: it starts at once, while the pool's threads wake.
  m_pool->DispatchJoined(m_units.data(), static_cast<int>(m_units.size()), m_units.front());
  ApplyTest();
  return m_sequenceValue;
}

void AdaptiveFrameSamplerNSucceed::StartPassTest(int pass, IFrameBuffer* frameBuffer) {
  MutexLock guard(m_lock);
  if (m_ahead != Ahead::kNone) {
    if (m_aheadPass == pass) return;  // a retried pass: the same test, already under way or done
    DropAheadTest(true);
  }
  if (m_pool == nullptr) return;
  const Color4fSSE* image = ComparedImage(pass, frameBuffer);
  if (image == nullptr || pass == m_minPasses - 1 || m_compareStale) return;
  BeginTest(image);
  if (!m_pool->DispatchDetached(m_units.data(), static_cast<int>(m_units.size()))) return;
  m_ahead = Ahead::kRunning;
  m_aheadPass = pass;
}

void AdaptiveFrameSamplerNSucceed::WaitPassTest() {
  MutexLock guard(m_lock);
  WaitAheadTest();
}

void AdaptiveFrameSamplerNSucceed::BeginTest(const Color4fSSE* image) {
  m_testRun = TestRun{image, m_testThreshold, m_testInterval};
  // Rounds are never 0, the mark of a row never tested (even once the count wraps).
  if (++m_testRound == 0) m_testRound = 1;
  m_nextRow.store(0, std::memory_order_relaxed);
}

void AdaptiveFrameSamplerNSucceed::ApplyTest() {
  std::swap(m_records, m_nextRecords);
  m_controlTexture->SetImage(m_width, m_height, IQVTexImage::kTF_RGBA8, QV_REPEAT, QV_NEAREST, QV_NEAREST, m_records,
                             true);
}

void AdaptiveFrameSamplerNSucceed::WaitAheadTest() {
  if (m_ahead != Ahead::kRunning) return;
  m_pool->WaitDetached();
  m_ahead = Ahead::kFinished;
}

void AdaptiveFrameSamplerNSucceed::DropAheadTest(bool compareWritten) {
  if (m_ahead == Ahead::kNone) return;
  WaitAheadTest();
  m_ahead = Ahead::kNone;
  if (compareWritten) m_compareStale = true;
}

void AdaptiveFrameSamplerNSucceed::TestRow(int y) {
  // The row's arrays and the test's values in locals: the stores to the
  // records and images cannot then make the compiler read them again for
  // every pixel.
  const size_t width = static_cast<size_t>(m_width);
  const size_t first = static_cast<size_t>(y) * width;
  const AFSampleData* const records = m_records + first;
  AFSampleData* const next = m_nextRecords + first;
  uint8_t* const changed = m_changed + first;
  Color4fSSE* const compare = m_compareImage + first;
  const Color4fSSE* const current = m_testRun.image + first;
  const float threshold = m_testRun.threshold;
  const auto interval = static_cast<uint8_t>(m_testRun.interval);
  const auto sequence = static_cast<uint8_t>(m_sequenceValue);
  for (size_t x = 0; x < width; ++x) {
    AFSampleData record = records[x];
    // The pass's samples first, as Accumulate adds them.
    record.total = static_cast<uint16_t>(record.total + record.samples);
    uint8_t moved = 0;
    if (record.samples != 0) {
      const Color4fSSE& now = current[x];
      Color4fSSE& before = compare[x];
      // Every channel compared, without a branch for each.
      moved = static_cast<uint8_t>((std::fabs(now.r - before.r) > threshold) |
                                   (std::fabs(now.g - before.g) > threshold) |
                                   (std::fabs(now.b - before.b) > threshold));
      before = now;
      if (moved != 0) {
        record.successesLeft = interval;
      } else if (record.successesLeft > 0) {
        --record.successesLeft;
        record.samples = sequence;
      } else {
        record.samples = 0;
      }
    }
    next[x] = record;
    changed[x] = moved;
  }
}

void AdaptiveFrameSamplerNSucceed::SpreadAndSwitchRows(int start, int end, int interval) {
  const int w = m_width, h = m_height;
  const size_t width = static_cast<size_t>(w);
  // The changes of a row where it spreads (an interior row), else zeros.
  const uint8_t* const zeros = m_changed + ImagePixelCount(w, h);
  auto spreadingRow = [&](int y) { return y >= 1 && y < h - 1 ? m_changed + static_cast<size_t>(y) * width : zeros; };
  // Only interior columns spread.
  auto at = [w](const uint8_t* row, int x) -> int { return x >= 1 && x < w - 1 ? row[x] : 0; };
  for (int y = start; y < end; ++y) {
    const uint8_t* up = spreadingRow(y - 1);
    const uint8_t* mid = spreadingRow(y);
    const uint8_t* down = spreadingRow(y + 1);
    const size_t row = static_cast<size_t>(y) * width;
    for (int x = 0; x < w; ++x) {
      int edges = 0, corners = 0;
      if (x >= 2 && x < w - 2) {  // every neighbour's column is interior
        edges = mid[x - 1] + mid[x + 1] + up[x] + down[x];
        corners = up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1];
      } else {
        edges = at(mid, x - 1) + at(mid, x + 1) + at(up, x) + at(down, x);
        corners = at(up, x - 1) + at(up, x + 1) + at(down, x - 1) + at(down, x + 1);
      }
      const size_t i = row + static_cast<size_t>(x);
      const int tag = m_changed[i] + 4 * edges + 2 * corners;
      m_tags[i] = static_cast<uint8_t>(tag);
      AFSampleData& record = m_nextRecords[i];
      if (tag < 2 || record.samples != 0) continue;
      record.samples = static_cast<uint8_t>(m_sequenceValue);
      record.successesLeft = static_cast<uint8_t>(std::max(0, std::min(tag / 2, interval)));
    }
  }
}

void AdaptiveFrameSamplerNSucceed::GetDisplayChanList(std::vector<std::string>& channels) {
  channels.assign(std::begin(kChannelNames), std::end(kChannelNames));
}

void AdaptiveFrameSamplerNSucceed::SetDisplayChan(int channel) {
  if (m_channelServer != nullptr) m_channelServer->SetChannel(channel);
}

}  // namespace Orvex::Render
