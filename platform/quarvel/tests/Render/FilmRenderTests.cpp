// How samples reach the attachments: splatted through the frame's pixel
// filter into filter-enabled add-mode attachments (across tile borders),
// at their pixel elsewhere, and combined by the four blend modes over the
// samples and rays of a pixel.
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace {

class FilmRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    qvGenFramebuffers(1, &framebuffer_);
    qvBindFramebuffer(QV_FRAMEBUFFER, framebuffer_);
  }

  // Attachment point of size × size pixels in client memory filled with fill.
  void Attach(int point, int size, QVenum mode, bool filter, float fill = 0.0f) {
    std::vector<float>& memory = attachments_[static_cast<size_t>(point)];
    memory.assign(static_cast<size_t>(size) * size * 4, fill);
    size_ = size;
    _QVtexture* texture = nullptr;
    qvGenTextures(1, &texture);
    qvBindTexture(QV_TEXTURE_2D, texture);
    qvPixelStorei(QV_CLIENT_STORAGE, 1);
    qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, size, size, 0, QV_RGBA, QV_FLOAT, memory.data());
    qvPixelStorei(QV_CLIENT_STORAGE, 0);
    const QVenum at = QV_COLOR_ATTACHMENT0 + static_cast<QVenum>(point);
    qvFramebufferTexture2D(QV_FRAMEBUFFER, at, QV_TEXTURE_2D, texture, 0);
    qvFramebufferAttachmentParameter1i(QV_FRAMEBUFFER, at, QV_ATTACHMENT_FILTER, filter ? 1 : 0);
    qvFramebufferAttachmentParameter1i(QV_FRAMEBUFFER, at, QV_ATTACHMENT_BLEND_MODE, static_cast<QVint>(mode));
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }

  const float* Pixel(int point, int x, int y) const {
    return &attachments_[static_cast<size_t>(point)][(static_cast<size_t>(y) * size_ + x) * 4];
  }

  // A primitive whose ray program is text.
  QVprimitive RayPrimitive(const std::string& text) {
    _QVprogram* program = Link({Compile(QV_RAY_SHADER, text)});
    const QVprimitive primitive = NewBoundPrimitive();
    qvUseProgram(program);
    return primitive;
  }

  std::array<std::vector<float>, 17> attachments_;
  int size_ = 0;
};

// Entry (i, j) of the 16 x 16 table: falls with both indices and turns
// negative far out, as filters with negative lobes do.
float Entry(int i, int j) { return 1.0f - 0.1f * static_cast<float>(i) - 0.07f * static_cast<float>(j); }

// Pixel (15, 15) begins one sample at its centre, pixel (1, 1) one at film
// position (1.2, 1.9); both accumulate into the filtered and the plain attachment.
const char* kTwoSamples = R"(
void main() {
  ivec2 p = qv_PixelCoord;
  if (p == ivec2(15, 15)) qvBeginSample(vec2(15.5, 15.5));
  else if (p == ivec2(1, 1)) qvBeginSample(vec2(1.2, 1.9), 0.5);
  else return;
  accumulate(0, vec3(2.0, 3.0, 4.0));
  accumulate(1, vec3(2.0, 3.0, 4.0));
}
)";

TEST_F(FilmRenderTest, AFilteredAttachmentGetsTheTableEntriesAroundEachSampleAndAPlainOneThePixel) {
  UseFrameProgram(kTwoSamples);
  Attach(0, 24, QV_BLEND_ADD, true);
  Attach(1, 24, QV_BLEND_ADD, false);
  std::vector<float> table;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) table.push_back(Entry(i, j));
  qvFrameParameter1f(QV_FILTER_RADIUS, 2.0f);
  qvFrameParameter1i(QV_FILTER_SIZE, 16);
  qvFrameParameterfv(QV_FILTER_TABLE, table.data());
  qvViewport(0, 0, 24, 24);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  // (x, y, weight): the centre sample reaches its eight neighbours, which
  // lie in four tiles; the other sample's offsets give the table indices
  // floor(|d| * 16 / 2) (pixels left of column 0 are outside).
  struct Splat {
    int x, y;
    float weight;
  };
  std::vector<Splat> expected;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) expected.push_back({15 + dx, 15 + dy, Entry(8 * (dy != 0), 8 * (dx != 0))});
  const int columns[3][2] = {{0, 5}, {1, 2}, {2, 10}};             // x, j for |x + 0.5 - 1.2|
  const int rows[4][2] = {{0, 11}, {1, 3}, {2, 4}, {3, 12}};        // y, i for |y + 0.5 - 1.9|
  for (const auto& row : rows)
    for (const auto& column : columns) expected.push_back({column[0], row[0], 0.5f * Entry(row[1], column[1])});

  std::vector<float> alpha(24 * 24, 0.0f);
  for (const Splat& s : expected) alpha[static_cast<size_t>(s.y) * 24 + s.x] = s.weight;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
      const float w = alpha[static_cast<size_t>(y) * 24 + x];
      const float* filtered = Pixel(0, x, y);
      EXPECT_NEAR(filtered[0], 2.0f * w, 1e-5f);
      EXPECT_NEAR(filtered[1], 3.0f * w, 1e-5f);
      EXPECT_NEAR(filtered[2], 4.0f * w, 1e-5f);
      EXPECT_NEAR(filtered[3], w, 1e-6f);
      // The plain attachment: each sample at its own pixel only.
      const float* plain = Pixel(1, x, y);
      const float own = (x == 15 && y == 15) ? 1.0f : (x == 1 && y == 1) ? 0.5f : 0.0f;
      EXPECT_FLOAT_EQ(plain[0], 2.0f * own);
      EXPECT_FLOAT_EQ(plain[2], 4.0f * own);
      EXPECT_FLOAT_EQ(plain[3], own);
    }
}

TEST_F(FilmRenderTest, AnUnusableTableMeansNoFilter) {
  UseFrameProgram(kTwoSamples);
  Attach(0, 24, QV_BLEND_ADD, true);
  qvFrameParameter1f(QV_FILTER_RADIUS, 2.0f);
  qvFrameParameter1i(QV_FILTER_SIZE, 2);
  const float table[4] = {1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
  qvFrameParameterfv(QV_FILTER_TABLE, table);
  qvViewport(0, 0, 24, 24);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  EXPECT_FLOAT_EQ(Pixel(0, 15, 15)[3], 1.0f);
  EXPECT_FLOAT_EQ(Pixel(0, 1, 1)[3], 0.5f);
  EXPECT_FLOAT_EQ(Pixel(0, 14, 15)[3], 0.0f);
  EXPECT_FLOAT_EQ(Pixel(0, 1, 2)[3], 0.0f);
}

// Three samples of weight 0.5 per pixel; each accumulates a value and sends
// a ray that misses into the environment, which accumulates another.
const char* kSamplesAndRays = R"(
uniform primitive m_hEnvironment;
void setup() { qv_OutputRayCount = 3; }
void main() {
  for (int s = 0; s < 3; ++s) {
    qvBeginSample(vec2(qv_PixelCoord) + 0.5, 0.5);
    vec3 v = vec3(2.0 + float(s), 0.5, -1.0 - float(s));
    for (int k = 0; k < 4; ++k) accumulate(k, v);
    qvEmitRay(0, vec3(0.0), vec3(0.0, 0.0, 1.0), 0.0, qv_Infinity, m_hEnvironment);
  }
}
)";

const char* kSampleEnvironment = R"(
void main() {
  vec3 v = vec3(3.0, 0.25 + float(qv_SampleIndex), 4.0);
  for (int k = 0; k < 4; ++k) accumulate(k, v);
}
)";

// Two samples of weights 0.5 and 1.5 off each pixel's centre, each sending
// a ray whose value (1, then 2) the environment accumulates as RGBA into
// both points, with a non-finite value besides.
const char* kWeightedRays = R"(
uniform primitive m_hEnvironment;
rayattribute float value;
void setup() { qv_OutputRayCount = 2; }
void main() {
  for (int s = 0; s < 2; ++s) {
    qvBeginSample(vec2(qv_PixelCoord) + vec2(0.25 + 0.5 * float(s), 0.75), 0.5 + float(s));
    value = 1.0 + float(s);
    qvEmitRay(0, vec3(0.0), vec3(0.0, 0.0, 1.0), 0.0, qv_Infinity, m_hEnvironment);
  }
}
)";

TEST_F(FilmRenderTest, RaysAddingAtTheirPixelMatchTheFilteredPathWithAOnePixelFilter) {
  // Point 0 adds at the pixel (the accumulate service's inline path), point
  // 1 through a filter whose table of one entry of 1 and radius of 0.5
  // reaches only the sample's own pixel (the general path): the same sums.
  const QVprimitive environment = RayPrimitive(
      "rayattribute float value;\n"
      "void main() {\n"
      "  for (int k = 0; k < 2; ++k) {\n"
      "    accumulate(k, vec4(value, 2.0 * value, 3.0, 0.5));\n"
      "    accumulate(k, vec3(qv_Infinity));\n"
      "  }\n"
      "}\n");
  _QVprogram* frame = UseFrameProgram(kWeightedRays);
  qvUniformp(qvGetUniformLocation(frame, "m_hEnvironment"), environment);
  Attach(0, 20, QV_BLEND_ADD, false);
  Attach(1, 20, QV_BLEND_ADD, true);
  qvFrameParameter1f(QV_FILTER_RADIUS, 0.5f);
  qvFrameParameter1i(QV_FILTER_SIZE, 1);
  const float table[1] = {1.0f};
  qvFrameParameterfv(QV_FILTER_TABLE, table);
  qvViewport(0, 0, 20, 20);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  // Weights 0.5 and 1.5 on (1, 2, 3, 0.5) and (2, 4, 3, 0.5); alpha also takes the weights.
  const std::array<float, 4> expected = {3.5f, 7.0f, 6.0f, 3.0f};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y << ", channel " << c);
        EXPECT_EQ(Pixel(0, x, y)[c], expected[static_cast<size_t>(c)]);
        EXPECT_EQ(Pixel(1, x, y)[c], expected[static_cast<size_t>(c)]);
      }
  bool dropped = false;
  for (const Diagnostic& entry : diagnostics_.Entries())
    dropped = dropped || entry.message.find("non-finite values given to accumulate were dropped") != std::string::npos;
  EXPECT_TRUE(dropped) << diagnostics_.Text();
}

TEST_F(FilmRenderTest, BlendModesCombineEverySampleAndRayOfAPixel) {
  const QVprimitive environment = RayPrimitive(kSampleEnvironment);
  _QVprogram* frame = UseFrameProgram(kSamplesAndRays);
  qvUniformp(qvGetUniformLocation(frame, "m_hEnvironment"), environment);
  // Each mode starts from what its host clears it to.
  Attach(0, 2, QV_BLEND_ADD, false);
  Attach(1, 2, QV_BLEND_MULTIPLY, false, 1.0f);
  Attach(2, 2, QV_BLEND_MINIMUM, false, 100.0f);
  Attach(3, 2, QV_BLEND_MAXIMUM, false, -100.0f);
  Attach(4, 2, QV_BLEND_ADD, false);  // written by nobody
  qvViewport(0, 0, 2, 2);
  qvRenderFrame();
  ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));

  struct Expected {
    const char* mode;
    int point;
    std::array<float, 4> value;
  };
  // Frame values (2 + s, 0.5, -1 - s) and ray values (3, 0.25 + s, 4) for s = 0, 1, 2.
  const std::vector<Expected> expected = {
      {"add: weighted sums, weights in alpha", 0, {9.0f, 2.625f, 3.0f, 1.5f}},
      {"multiply: the product, alpha kept", 1, {648.0f, 0.087890625f, -384.0f, 1.0f}},
      {"minimum", 2, {2.0f, 0.25f, -3.0f, 100.0f}},
      {"maximum", 3, {4.0f, 2.25f, 4.0f, -100.0f}},
      {"add, never written: the weights", 4, {0.0f, 0.0f, 0.0f, 1.5f}},
  };
  for (const Expected& e : expected)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        SCOPED_TRACE(::testing::Message() << e.mode << " at " << x << ", " << y);
        const float* p = Pixel(e.point, x, y);
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(p[c], e.value[static_cast<size_t>(c)]) << "channel " << c;
      }
}

}  // namespace
