#pragma once
// A sampler over a real frame buffer on a stand-in context; the tests write
// the frame buffer's normalised image directly and run passes over it.

#include <Orvex/Render/AdaptiveFrameSamplerNSucceed.h>
#include <Orvex/Render/IDisplayDataServer.h>
#include <Orvex/Render/IFrameBuffer.h>

#include <gtest/gtest.h>

#include <quarvel/quarvel_test.h>

#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/QuarvelContextImp.h>

namespace Orvex::Render::Testing {

class SamplerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    m_context = GetMgrQuarvel()->CreateContext(&m_consoles, false, true, nullptr);
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(m_context));
  }
  void TearDown() override {
    m_sampler.Shutdown();
    for (IFrameBuffer* frameBuffer : {m_frameBuffer, m_otherFrameBuffer})
      if (frameBuffer != nullptr) frameBuffer->DeleteThis();
    if (m_context != nullptr) GetMgrQuarvel()->DestroyContext(m_context);
  }

  static IFrameBuffer* MakeFrameBuffer(MgrConsole& consoles, IQuarvelContext* context, int width, int height) {
    IFrameBuffer* frameBuffer = CreateFrameBuffer();
    if (frameBuffer != nullptr && !frameBuffer->Init(&consoles, context, width, height)) {
      frameBuffer->DeleteThis();
      return nullptr;
    }
    return frameBuffer;
  }

  // A frame buffer and a sampler of the same size, the image filled with
  // one colour and the frame started with the given sample count.
  void Make(int width, int height, Color4fSSE fill = Color4fSSE(0.25f, 0.5f, 0.75f, 1.0f), int samples = 1) {
    m_frameBuffer = MakeFrameBuffer(m_consoles, m_context, width, height);
    ASSERT_NE(m_frameBuffer, nullptr);
    ASSERT_TRUE(m_sampler.Init(m_context, width, height));
    m_width = width;
    m_height = height;
    for (int i = 0; i < width * height; ++i) Image()[i] = fill;
    m_sampler.InitPassSequence(samples);
  }

  Color4fSSE* Image() { return m_frameBuffer->GetDisplayDataServer()->GetFloatBuffer(); }
  Color4fSSE& Pixel(int x, int y) { return Image()[y * m_width + x]; }
  AFSampleData& Record(int x, int y) { return m_sampler.GetAFSampleData()[y * m_width + x]; }
  int LiveTextures() {
    return static_cast<QuarvelContextImp*>(m_context)->GetLiveCount(QuarvelContextImp::kTexImages2D);
  }

  // Runs the passes from first to last over the frame buffer, each answering
  // the frame's sample count.
  void RunPasses(int first, int last, int samples = 1) {
    for (int pass = first; pass <= last; ++pass) ASSERT_EQ(m_sampler.SetPassResult(pass, m_frameBuffer), samples) << pass;
  }

  MgrConsole m_consoles;
  IQuarvelContext* m_context = nullptr;
  IFrameBuffer* m_frameBuffer = nullptr;
  IFrameBuffer* m_otherFrameBuffer = nullptr;
  AdaptiveFrameSamplerNSucceed m_sampler;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace Orvex::Render::Testing
