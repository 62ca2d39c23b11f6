// The content manager's bitmap textures: the read of a host texture into
// texels (clamped size, rows bottom-up, rows in parallel), the shared API
// texture per content and use with its counts, video frames read again
// into the same texture, and the texels the texture reads as its own.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/IQVTexImage2D.h>

#include "../../../../Libraries/Core/Tests/Threading/ProcessThreads.h"
#include "Materials/ContentManager.h"
#include "TextureReadback.h"
#include "TranslationFixture.h"

namespace {

using Orvex::IQVTexImage;

// What the test textures share with the test: reads made, failures asked
// for and the video frame number. The test changes them only while no read
// runs.
struct TextureControl {
  std::atomic<int> evaluators{0};
  bool noEvaluator = false;
  bool failProbe = false;
  // A row at or above this v fails (after the probe at the origin), by
  // throwing when `throwing` is set.
  double failFromV = 2.0;
  bool throwing = false;
  // An evaluator's evaluation at the origin of this number (1 the first)
  // throws; 0 for none.
  int throwAtOriginCall = 0;
  bool video = false;
  uint32_t frame = 0;
  float blue = 0.25f;
  // The threads (system ids) that evaluated texels, from any thread.
  mutable std::mutex threadsLock;
  mutable std::set<pid_t> threads;
};

// The colour at (u, v) is (u, v, blue, 1), blue as the texture had it when
// it was copied for the read (a snapshot, as the host's evaluators are).
class TestEvaluator : public CUlMpxTextureEvaluator {
 public:
  explicit TestEvaluator(const TextureControl& control) : TestEvaluator(control, control.blue) {}
  TestEvaluator(const TextureControl& control, float blue) : m_control(control), m_blue(blue) {}
  bool GetColor(const KV_3dPoint& uvw, const KV_3dVector&, const KV_3dVector&, CUlMpxColor& out) const override {
    if (uvw.x == 0 && uvw.y == 0 && ++m_originCalls == m_control.throwAtOriginCall)
      throw std::runtime_error("the decoder gave up");
    if (m_control.throwing && uvw.y >= m_control.failFromV) throw std::runtime_error("the decoder gave up");
    if (m_control.failProbe || uvw.y >= m_control.failFromV) return false;
    {
      std::lock_guard<std::mutex> lock(m_control.threadsLock);
      m_control.threads.insert(static_cast<pid_t>(syscall(SYS_gettid)));
    }
    out = CUlMpxColor(static_cast<float>(uvw.x), static_cast<float>(uvw.y), m_blue, 1.0f);
    return true;
  }

 private:
  const TextureControl& m_control;
  float m_blue;
  mutable std::atomic<int> m_originCalls{0};
};

class TestTexture : public CUlMpxTexture {
 public:
  TestTexture(TextureControl& control, bool hdr)
      : CUlMpxTexture(KV_UuidFromString("7E57C0DE-0000-4000-8000-0000000000BB"), L"test-texture"),
        m_control(control), m_hdr(hdr), m_blue(control.blue) {
    SetInstanceName(L"test texture");
  }
  CUlMpxContent* MakeCopy() const override {
    auto* copy = new TestTexture(m_control, m_hdr);
    copy->CopyStateFrom(*this);
    return copy;
  }
  bool IsHDRCapable() const override { return m_hdr; }
  CUlMpxTextureEvaluator* NewTextureEvaluator() const override {
    if (m_control.noEvaluator) return nullptr;
    ++m_control.evaluators;
    return new TestEvaluator(m_control, m_blue);
  }
  void* EVF(const wchar_t* name, void* data) override {
    if (m_control.video && std::wstring(name) == L"IsVispundVideoSource") {
      *static_cast<uint32_t*>(data) = m_control.frame;
      return this;
    }
    return CUlMpxTexture::EVF(name, data);
  }

 private:
  TextureControl& m_control;
  bool m_hdr;
  float m_blue;
};

class BitmapCache : public TranslationTest {
 protected:
  void TearDown() override {
    Manager().ReleaseAllBitmapTextures();
    TranslationTest::TearDown();
  }
  static ContentManager& Manager() { return ContentManager::GetInstance(); }
  std::unique_ptr<TestTexture> Texture(int width, int height, bool hdr = false) {
    auto texture = std::make_unique<TestTexture>(m_control, hdr);
    texture->SetParameter(L"pixel-width", CUlMpxVariant(width));
    texture->SetParameter(L"pixel-height", CUlMpxVariant(height));
    return texture;
  }
  // The float texture holds the test evaluator's image of the size, blue
  // as given, as its own texels.
  void ExpectImage(_QVtexture* handle, int width, int height, float blue);
  TextureControl m_control;
};

TEST_F(BitmapCache, SizesAreClampedAndTheFormatFollowsTheRange) {
  const struct {
    int width, height;
    bool hdr;
    int expectedWidth, expectedHeight;
    IQVTexImage::TextureFormat format;
  } cases[] = {{8192, 0, false, 4096, 1, IQVTexImage::kTF_RGBA8},
               {-5, 3, true, 1, 3, IQVTexImage::kTF_RGBAFloat},
               {16, 8, false, 16, 8, IQVTexImage::kTF_RGBA8}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    auto content = Texture(c.width, c.height, c.hdr);
    Orvex::IQVTexImage2D* texture = Manager().GetBitmapTexture(content.get());
    ASSERT_NE(texture, nullptr) << name;
    EXPECT_EQ(texture->GetWidth(), c.expectedWidth) << name;
    EXPECT_EQ(texture->GetHeight(), c.expectedHeight) << name;
    EXPECT_EQ(texture->GetTextureFormat(), c.format) << name;
    EXPECT_EQ(Manager().GetTextureCount(ContentManager::TextureKey(*content)), 1) << name;
  }
}

// The texel the read must put at buffer row `row`: rows are stored bottom-up.
void ExpectedTexel(int column, int row, int width, int height, float out[4]) {
  out[0] = static_cast<float>((column + 0.5) / width);
  out[1] = static_cast<float>((height - 1 - row + 0.5) / height);
  out[2] = 0.25f;
  out[3] = 1.0f;
}

void BitmapCache::ExpectImage(_QVtexture* handle, int width, int height, float blue) {
  TextureReadback read;
  ASSERT_TRUE(ReadTexture(*Session(), handle, read));
  EXPECT_TRUE(read.info.clientStorage);
  ASSERT_EQ(read.texels.size(), 4u * width * height);
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column) {
      float expected[4];
      ExpectedTexel(column, row, width, height, expected);
      expected[2] = blue;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(read.At(column, row, k), expected[k]) << row << " " << column;
    }
}

TEST_F(BitmapCache, ReadsRowsBottomUpTheSameOnAnyNumberOfThreads) {
  TestEvaluator evaluator(m_control);
  std::vector<int> threadCounts{1};
#ifdef _OPENMP
  threadCounts.push_back(4);
  const int saved = omp_get_max_threads();
#endif
  std::vector<std::vector<float>> results;
  for (int threads : threadCounts) {
#ifdef _OPENMP
    omp_set_num_threads(threads);
#endif
    int width = 7, height = 5;
    std::unique_ptr<float[]> floats;
    ASSERT_TRUE(Manager().ReadUlMpxTextureEvaluatorToOrvexColor(false, evaluator, width, height, floats)) << threads;
    ASSERT_EQ(width * height, 35);
    results.emplace_back(floats.get(), floats.get() + 4 * 35);
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 7; ++column) {
        float expected[4];
        ExpectedTexel(column, row, 7, 5, expected);
        for (int k = 0; k < 4; ++k)
          EXPECT_EQ(floats[(row * 7 + column) * 4 + k], expected[k]) << threads << " " << row << " " << column;
      }
    int bytesWidth = 7, bytesHeight = 5;
    std::unique_ptr<uint8_t[]> bytes;
    ASSERT_TRUE(Manager().ReadUlMpxTextureEvaluatorToOrvexColor(false, evaluator, bytesWidth, bytesHeight, bytes));
    for (int row = 0; row < 5; ++row) {
      float expected[4];
      ExpectedTexel(0, row, 7, 5, expected);
      CUlMpxColor colour(expected[0], expected[1], expected[2], expected[3]);
      EXPECT_EQ(bytes[row * 7 * 4 + 1], colour.IGreen()) << row;
    }
  }
#ifdef _OPENMP
  omp_set_num_threads(saved);
  EXPECT_EQ(results.front(), results.back());
#endif
}

TEST_F(BitmapCache, AFailedReadGivesNothingAndKeepsNothing) {
  TestEvaluator evaluator(m_control);
  for (bool probe : {true, false}) {
    m_control.failProbe = probe;
    m_control.failFromV = probe ? 2.0 : 0.5;  // rows in the upper half fail
    int width = 8, height = 8;
    std::unique_ptr<uint8_t[]> bytes;
    EXPECT_FALSE(Manager().ReadUlMpxTextureEvaluatorToOrvexColor(false, evaluator, width, height, bytes)) << probe;
    EXPECT_EQ(bytes, nullptr) << probe;

    auto content = Texture(8, 8);
    ClearLines();
    EXPECT_EQ(Manager().GetBitmapTexture(content.get()), nullptr) << probe;
    EXPECT_EQ(Manager().GetTextureCount(ContentManager::TextureKey(*content)), -1) << probe;
    // A warning: an error line would be raised as an assertion.
    EXPECT_EQ(Errors(), std::vector<std::string>{}) << probe;
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Content Manager::GetBitmapTexture: Failed to read texture\n"})
        << probe;
  }
  EXPECT_EQ(Manager().GetBitmapTexture(nullptr), nullptr);
}

TEST_F(BitmapCache, OneTexturePerContentWithCountsThatStopAtZero) {
  auto content = Texture(4, 4), twin = Texture(4, 4);
  const uint32_t key = ContentManager::TextureKey(*content);
  Orvex::IQVTexImage2D* texture = Manager().GetBitmapTexture(content.get());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Manager().GetBitmapTexture(twin.get()), texture);
  EXPECT_EQ(m_control.evaluators, 1);
  EXPECT_EQ(Manager().GetTextureCount(key), 2);

  Manager().ReleaseBitmapTexture(texture);
  Manager().ReleaseBitmapTexture(key);
  EXPECT_EQ(Manager().GetTextureCount(key), 0);
  ClearLines();
  Manager().ReleaseBitmapTexture(key);
  EXPECT_EQ(Manager().GetTextureCount(key), 0);
  EXPECT_EQ(Warnings().size(), 1u);

  Manager().CollectGarbage(true);
  EXPECT_EQ(Manager().FindTexture(key), nullptr);
  EXPECT_EQ(Manager().GetTextureCount(key), -1);
}

TEST_F(BitmapCache, ABumpUseIsASecondTexture) {
  CUlMpxBasicMaterial material;
  auto* bump = Texture(4, 4).release();
  bump->SetChildSlotName(L"bump-texture");
  ASSERT_TRUE(material.AddChild(bump));
  auto colour = Texture(4, 4);
  ASSERT_EQ(bump->RenderCRC(), colour->RenderCRC());
  EXPECT_NE(ContentManager::TextureKey(*bump), ContentManager::TextureKey(*colour));
  Orvex::IQVTexImage2D* bumpTexture = Manager().GetBitmapTexture(bump);
  Orvex::IQVTexImage2D* colourTexture = Manager().GetBitmapTexture(colour.get());
  ASSERT_NE(bumpTexture, nullptr);
  ASSERT_NE(colourTexture, nullptr);
  EXPECT_NE(bumpTexture, colourTexture);
  EXPECT_EQ(m_control.evaluators, 2);
}

TEST_F(BitmapCache, ANewVideoFrameIsReadIntoTheSameTexture) {
  m_control.video = true;
  m_control.frame = 0;
  auto content = Texture(4, 4);
  const uint32_t key = ContentManager::TextureKey(*content);
  Orvex::IQVTexImage2D* texture = Manager().GetBitmapTexture(content.get());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Manager().GetBitmapTexture(content.get()), texture);
  EXPECT_EQ(m_control.evaluators, 1) << "an unchanged frame is not read again";

  m_control.frame = 7;
  EXPECT_EQ(Manager().GetBitmapTexture(content.get()), texture);
  EXPECT_EQ(m_control.evaluators, 2);
  EXPECT_EQ(Manager().GetTextureCount(key), 3);

  // A frame that cannot be read gives nothing and takes no reference; the
  // next call tries it again.
  m_control.frame = 8;
  m_control.failProbe = true;
  EXPECT_EQ(Manager().GetBitmapTexture(content.get()), nullptr);
  EXPECT_EQ(Manager().GetTextureCount(key), 3);
  EXPECT_EQ(Manager().FindTexture(key), texture);
  m_control.failProbe = false;
  EXPECT_EQ(Manager().GetBitmapTexture(content.get()), texture);
  EXPECT_EQ(m_control.evaluators, 4);
  EXPECT_EQ(Manager().GetTextureCount(key), 4);
}

// The texture's memory is the content manager's read (no copy): a new
// frame's texels are in place before the old ones go, and a collected
// texture leaves the context before its texels do. Under the address
// sanitizer a read of texels already freed fails here.
TEST_F(BitmapCache, ATextureReadsItsOwnTexelsUntilNewOnesOrItsDeletion) {
  m_control.video = true;
  auto content = Texture(4, 2, true);
  const uint32_t key = ContentManager::TextureKey(*content);
  Orvex::IQVTexImage2D* texture = Manager().GetBitmapTexture(content.get());
  ASSERT_NE(texture, nullptr);
  _QVtexture* handle = texture->GetQVTexture();
  for (float blue : {0.25f, 0.75f}) {
    if (blue != m_control.blue) {
      m_control.blue = blue;
      ++m_control.frame;
      ASSERT_EQ(Manager().GetBitmapTexture(content.get()), texture);
    }
    SCOPED_TRACE(blue);
    ExpectImage(handle, 4, 2, blue);
  }
  Manager().ReleaseBitmapTexture(key);
  Manager().ReleaseBitmapTexture(key);
  Manager().CollectGarbage(true);
  EXPECT_EQ(Manager().FindTexture(key), nullptr);
  TextureReadback gone;
  EXPECT_FALSE(ReadTexture(*Session(), handle, gone));
}

// Inside a change run the rows are read on another thread, but what a
// request answers is what a read at once answers: a bitmap that cannot be
// opened gives nothing and keeps nothing, and is read when asked for again.
TEST_F(BitmapCache, InAChangeRunABitmapThatCannotBeOpenedFailsItsRequest) {
  const struct {
    const char* name;
    bool noEvaluator, failProbe;
  } cases[] = {{"no evaluator", true, false}, {"fails at the origin", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_control.noEvaluator = c.noEvaluator;
    m_control.failProbe = c.failProbe;
    auto content = Texture(4, 2, true);
    const uint32_t key = ContentManager::TextureKey(*content);
    ClearLines();
    {
      ContentManager::TextureReadScope run(Manager());
      EXPECT_EQ(Manager().GetBitmapTexture(content.get()), nullptr);
      EXPECT_EQ(Manager().GetTextureCount(key), -1);
    }
    EXPECT_EQ(Manager().GetTextureCount(key), -1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Content Manager::GetBitmapTexture: Failed to read texture\n"});

    m_control.noEvaluator = m_control.failProbe = false;
    Orvex::IQVTexImage2D* texture = nullptr;
    {
      ContentManager::TextureReadScope run(Manager());
      texture = Manager().GetBitmapTexture(content.get());
      ASSERT_NE(texture, nullptr);
    }
    ExpectImage(texture->GetQVTexture(), 4, 2, 0.25f);
    Manager().ReleaseBitmapTexture(texture);
    Manager().CollectGarbage(true);  // the next case asks for the same key
  }
}

// Rows that fail on the reads' thread, after the request was answered: the
// run's end reports the failure and takes the texture out of the cache; its
// holder keeps it until it gives it back, and the next collection destroys
// it. Asked for again, as the run's users are, the bitmap gives what a read
// at once gives: nothing, without a second warning, or, once the rows read,
// a new texture with the image.
TEST_F(BitmapCache, RowsThatFailInAChangeRunLeaveNothingCachedAndAreAskedForAgain) {
  m_control.failFromV = 0.5;
  auto content = Texture(4, 2, true);
  const uint32_t key = ContentManager::TextureKey(*content);
  Orvex::IQVTexImage2D* held = nullptr;
  ClearLines();
  {
    ContentManager::TextureReadScope run(Manager());
    held = Manager().GetBitmapTexture(content.get());
    ASSERT_NE(held, nullptr);
  }
  EXPECT_EQ(Manager().GetTextureCount(key), -1);
  std::vector<Orvex::IQVTexImage2D*> askedAgain;
  Manager().AskAgainAfterLateReadFailures([&] { askedAgain.push_back(Manager().GetBitmapTexture(content.get())); });
  EXPECT_EQ(askedAgain, std::vector<Orvex::IQVTexImage2D*>{nullptr});
  EXPECT_EQ(Manager().GetTextureCount(key), -1);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Content Manager::GetBitmapTexture: Failed to read texture\n"});
  Manager().AskAgainAfterLateReadFailures([&] { askedAgain.push_back(nullptr); });
  EXPECT_EQ(askedAgain.size(), 1u) << "asked again once";

  _QVtexture* handle = held->GetQVTexture();
  ClearLines();
  Manager().ReleaseBitmapTexture(held);
  EXPECT_EQ(Warnings(), std::vector<std::string>{}) << "the holder's reference was counted";
  Manager().CollectGarbage(false);
  TextureReadback gone;
  EXPECT_FALSE(ReadTexture(*Session(), handle, gone));

  m_control.failFromV = 2.0;
  Orvex::IQVTexImage2D* texture = Manager().GetBitmapTexture(content.get());
  ASSERT_NE(texture, nullptr);
  ExpectImage(texture->GetQVTexture(), 4, 2, 0.25f);
  EXPECT_EQ(Manager().GetTextureCount(key), 1);
}

// What the host's evaluator throws on the reads' thread (at the read's own
// test evaluation, or in a row on a thread of its team) fails that read
// as failed rows do: the run's end, which runs in a destructor, throws
// nothing, reports the read once and takes the texture out of the cache.
TEST_F(BitmapCache, WhatAnEvaluatorThrowsInAChangeRunFailsItsReadAndIsNotThrownAtTheRunsEnd) {
  const struct {
    const char* name;
    int throwAtOriginCall;
    double failFromV;
  } cases[] = {{"at the reads' test evaluation", 2, 2.0}, {"in a row", 0, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_control.throwAtOriginCall = c.throwAtOriginCall;
    m_control.failFromV = c.failFromV;
    m_control.throwing = true;
    auto content = Texture(4, 2, true);
    const uint32_t key = ContentManager::TextureKey(*content);
    ClearLines();
    Manager().BeginTextureReads();
    Orvex::IQVTexImage2D* held = Manager().GetBitmapTexture(content.get());
    EXPECT_NE(held, nullptr) << "the request's own test evaluation passed";
    EXPECT_NO_THROW(Manager().FinishTextureReads());
    EXPECT_EQ(Manager().GetTextureCount(key), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Content Manager::GetBitmapTexture: Failed to read texture\n"});
    Manager().AskAgainAfterLateReadFailures([] {});
    Manager().ReleaseBitmapTexture(held);
    Manager().CollectGarbage(true);
    m_control.throwAtOriginCall = 0;
    m_control.failFromV = 2.0;
    m_control.throwing = false;
  }
}

// The bitmaps of one change run after another are read on the same threads
// (the background reads' thread and its team for the rows), kept between
// the runs and named as the plug-in's, not on threads made for each run.
TEST_F(BitmapCache, ChangeRunsReadTheirBitmapsOnTheSameNamedThreads) {
  std::vector<std::set<pid_t>> threadsOfRun;
  for (int run = 0; run < 3; ++run) {
    m_control.blue = 0.25f + 0.25f * run;  // a new image each run
    auto content = Texture(8, 64, true);
    Orvex::IQVTexImage2D* texture = nullptr;
    {
      ContentManager::TextureReadScope scope(Manager());
      texture = Manager().GetBitmapTexture(content.get());
      ASSERT_NE(texture, nullptr);
    }
    ExpectImage(texture->GetQVTexture(), 8, 64, m_control.blue);
    std::lock_guard<std::mutex> lock(m_control.threadsLock);
    m_control.threads.erase(static_cast<pid_t>(syscall(SYS_gettid)));  // the probe at the request
    threadsOfRun.push_back(m_control.threads);
    m_control.threads.clear();
    Manager().ReleaseBitmapTexture(texture);
    Manager().CollectGarbage(true);
  }
  ASSERT_FALSE(threadsOfRun[0].empty());
  EXPECT_EQ(threadsOfRun[1], threadsOfRun[0]);
  EXPECT_EQ(threadsOfRun[2], threadsOfRun[0]);
  const std::map<pid_t, std::string> names = ProcessThreads();
  for (pid_t thread : threadsOfRun[0]) {
    const auto name = names.find(thread);
    ASSERT_NE(name, names.end()) << "thread " << thread << " has ended";
    EXPECT_TRUE(name->second == "Tolvek::Reads" || name->second == "Tolvek::Rows") << name->second;
  }
}

// A tracker's frame asked for twice in one change run: the second frame is
// read at once into the texture whose first read is still queued, and the
// run's end keeps the second.
TEST_F(BitmapCache, AVideoFrameReadTwiceInOneChangeRunKeepsTheNewerImage) {
  m_control.video = true;
  auto content = Texture(4, 2, true);
  Orvex::IQVTexImage2D* texture = nullptr;
  {
    ContentManager::TextureReadScope run(Manager());
    texture = Manager().GetBitmapTexture(content.get());
    ASSERT_NE(texture, nullptr);
    m_control.blue = 0.75f;
    ++m_control.frame;
    ASSERT_EQ(Manager().GetBitmapTexture(content.get()), texture);
  }
  ExpectImage(texture->GetQVTexture(), 4, 2, 0.75f);
}

}  // namespace
