// A frame rendered into the wrapper's frame buffer with a render-library
// pixel filter: one sample at a pixel centre reaches its neighbours with the
// filter's own weights, and an attachment without the filter gets it at its
// pixel only.
#include <Orvex/Color.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQVFrameBuffer.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/Render/ImageFilter.h>

#include <gtest/gtest.h>

#include <quarvel/quarvel.h>
#include <quarvel/quarvel_test.h>

#include <cmath>

using namespace Orvex;

namespace {

// Pixel (2, 2) of a 5 x 5 frame takes one sample at its centre and accumulates white.
const char* kOneSample =
    "void main() {\n"
    "  if (qv_PixelCoord != ivec2(2, 2)) return;\n"
    "  qvBeginSample(vec2(2.5, 2.5));\n"
    "  accumulate(0, vec3(1.0));\n"
    "  accumulate(1, vec3(1.0));\n"
    "}\n";

class FilteredFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    m_context = GetMgrQuarvel()->CreateContext(&m_consoles, false, true, nullptr);
    ASSERT_NE(m_context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(m_context));
  }
  void TearDown() override {
    if (m_frameBuffer != nullptr) m_context->DestroyFrameBuffer(m_frameBuffer);
    GetMgrQuarvel()->DestroyContext(m_context);
  }

  // The frame program on the null primitive.
  static void UseFrameProgram(const char* text) {
    _QVshader* shader = qvCreateShader(QV_FRAME_SHADER);
    qvShaderSource(shader, 1, &text, nullptr);
    qvCompileShader(shader);
    _QVprogram* program = qvCreateProgram();
    qvAttachShader(program, shader);
    qvLinkProgram(program);
    QVint linked = 0;
    qvGetProgramiv(program, QV_LINK_STATUS, &linked);
    ASSERT_EQ(linked, 1) << qvGetProgramString(program, QV_PROGRAM_LOG);
    qvBindPrimitive(QV_PRIMITIVE, 0);
    qvUseProgram(program);
  }

  static const float* Pixel(IQVFrameBufferAttachment* attachment, int x, int y) {
    return reinterpret_cast<const float*>(attachment->GetClientBuffer()) + (y * 5 + x) * 4;
  }

  MgrConsole m_consoles;
  IQuarvelContext* m_context = nullptr;
  IQVFrameBuffer* m_frameBuffer = nullptr;
};

TEST_F(FilteredFrameTest, ASampleReachesItsNeighboursWithTheFiltersWeights) {
  Render::ImageFilterMitNet filter;
  m_frameBuffer = m_context->CreateFrameBuffer();
  ASSERT_TRUE(m_frameBuffer->Init(5, 5));
  const Color4f clear(0.0f, 0.0f, 0.0f, 0.0f);
  IQVFrameBufferAttachment* filtered = m_frameBuffer->CreateAttachment(
      0, IQVFrameBufferAttachment::kFormat_RGBA, IQVFrameBufferAttachment::kDataType_Float, true,
      IQVFrameBufferAttachment::kBlendMode_0, clear);
  IQVFrameBufferAttachment* plain = m_frameBuffer->CreateAttachment(
      1, IQVFrameBufferAttachment::kFormat_RGBA, IQVFrameBufferAttachment::kDataType_Float, false,
      IQVFrameBufferAttachment::kBlendMode_0, clear);
  ASSERT_NE(filtered, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(m_frameBuffer->SetFilter(&filter));
  ASSERT_TRUE(m_frameBuffer->Bind());
  m_frameBuffer->Clear();
  UseFrameProgram(kOneSample);
  qvViewport(0, 0, 5, 5);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
      const int dx = std::abs(x - 2), dy = std::abs(y - 2);
      // The neighbours' centres lie 1 or sqrt(2) from the sample; farther ones are outside the radius.
      const float weight =
          dx <= 1 && dy <= 1 ? filter.GetValueAtRadius(std::sqrt(static_cast<float>(dx * dx + dy * dy))) : 0.0f;
      EXPECT_NEAR(Pixel(filtered, x, y)[0], weight, 1e-6f);
      EXPECT_NEAR(Pixel(filtered, x, y)[3], weight, 1e-6f);
      const float own = dx == 0 && dy == 0 ? 1.0f : 0.0f;
      EXPECT_EQ(Pixel(plain, x, y)[0], own);
      EXPECT_EQ(Pixel(plain, x, y)[3], own);
    }
}

}  // namespace
