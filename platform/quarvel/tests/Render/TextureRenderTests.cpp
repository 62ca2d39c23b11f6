// Textures read by frame programs: filters, wrap modes, formats, mip-map
// levels chosen by level of detail or gradients, single texels, level sizes,
// client memory read live, copies that never see the caller's memory again,
// and samplers inside uniform blocks.
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pixel x of the frame makes lookup x: q[x] holds the coordinates and the
// level or gradient, mode chooses the function. The lookup's vec4 is
// accumulated, so alpha holds its alpha plus the sample weight 1.
const char* kLookups = R"(
uniform sampler2D s;
uniform vec4 q[16];
uniform int mode;
uniformblock held { sampler2D inBlock; };
vec4 lookup(vec4 a) {
  if (mode == 0) return texture2D(s, a.xy);
  if (mode == 1) return texture2DLod(s, a.xy, a.z);
  if (mode == 2) return texture2DGrad(s, a.xy, vec2(a.z, 0.0), vec2(0.0, a.w));
  if (mode == 3) return texelFetch(s, ivec2(a.xy), int(a.z));
  if (mode == 4) return vec4(vec2(textureSize(s, int(a.z))), 0.0, 0.0);
  if (mode == 5) return texelFetch(s, ivec2(a.xy), int(a.z)) * 255.0;
  return texelFetch(held.inBlock, ivec2(a.xy), 0);
}
void main() { accumulate(0, lookup(q[qv_PixelCoord.x])); }
)";

enum Mode { kBase = 0, kLod = 1, kGrad = 2, kFetch = 3, kSize = 4, kFetchBytes = 5, kBlockFetch = 6 };

struct Lookup {
  float q[4];
  std::vector<float> expected;  // RGBA
};

class TextureRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    program_ = UseFrameProgram(kLookups);
    AttachMemory(16, 1);
    qvViewport(0, 0, 16, 1);
  }

  // A texture of the image (client storage when asked), with filters and wraps.
  _QVtexture* Texture(int width, int height, QVenum format, QVenum type, const void* pixels, bool client = false) {
    _QVtexture* texture = nullptr;
    qvGenTextures(1, &texture);
    qvBindTexture(QV_TEXTURE_2D, texture);
    qvPixelStorei(QV_CLIENT_STORAGE, client ? 1 : 0);
    qvTexImage2D(QV_TEXTURE_2D, 0, static_cast<QVint>(format), width, height, 0, format, type, pixels);
    qvPixelStorei(QV_CLIENT_STORAGE, 0);
    Parameters(QV_NEAREST, QV_NEAREST, QV_REPEAT);
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    return texture;
  }

  // Parameters of the bound texture.
  static void Parameters(QVint minFilter, QVint magFilter, QVint wrap) {
    qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MIN_FILTER, minFilter);
    qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_MAG_FILTER, magFilter);
    qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_S, wrap);
    qvTexParameteri(QV_TEXTURE_2D, QV_TEXTURE_WRAP_T, wrap);
  }

  // Renders the lookups of one mode and checks each pixel; a texture given
  // becomes sampler s (null leaves s as it is).
  void Expect(_QVtexture* texture, Mode mode, const std::vector<Lookup>& lookups, float tolerance = 1e-6f) {
    std::vector<float> q(16 * 4, 0.0f);
    for (size_t i = 0; i < lookups.size(); ++i) std::copy(lookups[i].q, lookups[i].q + 4, &q[4 * i]);
    qvBindPrimitive(QV_PRIMITIVE, 0);
    if (texture != nullptr) qvUniformt(qvGetUniformLocation(program_, "s"), texture);
    qvUniform4fv(qvGetUniformLocation(program_, "q"), 16, q.data());
    qvUniform1i(qvGetUniformLocation(program_, "mode"), mode);
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    std::fill(memory_.begin(), memory_.end(), 0.0f);
    qvRenderFrame();
    ASSERT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    for (size_t i = 0; i < lookups.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "lookup " << i << " at (" << lookups[i].q[0] << ", " << lookups[i].q[1]
                                        << ", " << lookups[i].q[2] << ", " << lookups[i].q[3] << ")");
      const float* p = &memory_[4 * i];
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(p[c], lookups[i].expected[c] + (c == 3 ? 1.0f : 0.0f), tolerance) << "channel " << c;
    }
  }

  static std::vector<float> Grey(float v) { return {v, v, v, 1.0f}; }

  _QVprogram* program_ = nullptr;
};

// A 4 x 2 luminance texture: row 0 holds 0.1 to 0.4, row 1 0.5 to 0.8.
const float kRamp[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};

struct FilterWrapCase {
  const char* name;
  QVint filter;
  QVint wrap;
  std::vector<Lookup> lookups;
};

TEST_F(TextureRenderTest, NearestAndLinearAtTexelCentresAndEdgesInEveryWrapMode) {
  _QVtexture* texture = Texture(4, 2, QV_LUMINANCE, QV_FLOAT, kRamp);
  const std::vector<FilterWrapCase> cases = {
      {"nearest repeat", QV_NEAREST, QV_REPEAT,
       {{{0.125f, 0.25f}, Grey(0.1f)}, {{0.875f, 0.75f}, Grey(0.8f)}, {{0.25f, 0.25f}, Grey(0.2f)},
        {{1.125f, 0.25f}, Grey(0.1f)}, {{-0.125f, 0.25f}, Grey(0.4f)}, {{0.125f, 1.25f}, Grey(0.1f)}}},
      {"nearest clamp", QV_NEAREST, QV_CLAMP_TO_EDGE,
       {{{1.125f, 0.25f}, Grey(0.4f)}, {{-0.125f, 0.25f}, Grey(0.1f)}, {{0.125f, 7.0f}, Grey(0.5f)}}},
      {"nearest mirrored", QV_NEAREST, QV_MIRRORED_REPEAT,
       {{{1.125f, 0.25f}, Grey(0.4f)}, {{1.375f, 0.25f}, Grey(0.3f)}, {{-0.125f, 0.25f}, Grey(0.1f)},
        {{2.125f, 0.25f}, Grey(0.1f)}}},
      {"linear repeat", QV_LINEAR, QV_REPEAT,
       {{{0.125f, 0.25f}, Grey(0.1f)}, {{0.25f, 0.25f}, Grey(0.15f)}, {{0.125f, 0.5f}, Grey(0.3f)},
        {{0.0f, 0.25f}, Grey(0.25f)}, {{1.25f, 0.25f}, Grey(0.15f)}}},
      {"linear clamp", QV_LINEAR, QV_CLAMP_TO_EDGE,
       {{{0.0f, 0.25f}, Grey(0.1f)}, {{1.25f, 0.25f}, Grey(0.4f)}, {{0.25f, 0.5f}, Grey(0.35f)}}},
      {"linear mirrored", QV_LINEAR, QV_MIRRORED_REPEAT, {{{0.0f, 0.25f}, Grey(0.1f)}, {{1.25f, 0.25f}, Grey(0.35f)}}},
  };
  for (const FilterWrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    qvBindTexture(QV_TEXTURE_2D, texture);
    Parameters(c.filter, c.filter, c.wrap);
    Expect(texture, kBase, c.lookups);
  }
}

struct FormatCase {
  const char* name;
  QVenum format;
  QVenum type;
  std::vector<float> expected;
};

TEST_F(TextureRenderTest, EveryFormatAndTypeReadsAsRgba) {
  const uint8_t bytes[4] = {51, 102, 153, 204};
  const float floats[4] = {0.2f, 0.4f, 0.6f, 0.8f};
  const std::vector<FormatCase> cases = {
      {"luminance bytes", QV_LUMINANCE, QV_UNSIGNED_BYTE, {0.2f, 0.2f, 0.2f, 1.0f}},
      {"RGB bytes", QV_RGB, QV_UNSIGNED_BYTE, {0.2f, 0.4f, 0.6f, 1.0f}},
      {"RGBA bytes", QV_RGBA, QV_UNSIGNED_BYTE, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"luminance floats", QV_LUMINANCE, QV_FLOAT, {0.2f, 0.2f, 0.2f, 1.0f}},
      {"RGB floats", QV_RGB, QV_FLOAT, {0.2f, 0.4f, 0.6f, 1.0f}},
      {"RGBA floats", QV_RGBA, QV_FLOAT, {0.2f, 0.4f, 0.6f, 0.8f}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    _QVtexture* texture = Texture(1, 1, c.format, c.type, c.type == QV_FLOAT ? static_cast<const void*>(floats) : bytes);
    Expect(texture, kBase, {{{0.5f, 0.5f}, c.expected}, {{-3.7f, 12.2f}, c.expected}});
    Expect(texture, kFetch, {{{0, 0, 0}, c.expected}, {{5, -2, 0}, c.expected}});
  }
}

// Every byte value reads as its quotient by 255, to the last bit.
TEST_F(TextureRenderTest, EveryByteReadsAsItsQuotientBy255) {
  std::vector<uint8_t> bytes(256);
  for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<uint8_t>(b);
  _QVtexture* texture = Texture(8, 8, QV_RGBA, QV_UNSIGNED_BYTE, bytes.data());
  volatile float divisor = 255.0f;  // divided when the test runs
  for (int first = 0; first < 64; first += 16) {
    std::vector<Lookup> lookups;
    for (int t = first; t < first + 16; ++t) {
      Lookup lookup{{static_cast<float>(t % 8), static_cast<float>(t / 8), 0, 0}, {}};
      for (int c = 0; c < 4; ++c) lookup.expected.push_back(static_cast<float>(4 * t + c) / divisor);
      lookups.push_back(lookup);
    }
    Expect(texture, kFetch, lookups, 0.0f);
  }
}

TEST_F(TextureRenderTest, LookupsWithoutATextureOrWithADeadOneReadZero) {
  const std::vector<float> none = {0, 0, 0, 0};
  // The sampler was never set.
  Expect(nullptr, kBase, {{{0.5f, 0.5f}, none}});
  Expect(nullptr, kSize, {{{0, 0, 0}, none}});
  _QVtexture* texture = Texture(4, 2, QV_LUMINANCE, QV_FLOAT, kRamp);
  Expect(texture, kFetch, {{{0, 0, 0}, Grey(0.1f)}});
  // The sampler still names the texture after it was deleted.
  qvDeleteTextures(1, &texture);
  Expect(nullptr, kBase, {{{0.5f, 0.5f}, none}});
  Expect(nullptr, kFetch, {{{0, 0, 0}, none}});
  Expect(nullptr, kSize, {{{0, 0, 0}, none}});
}

TEST_F(TextureRenderTest, TexelFetchClampsCoordinatesAndTextureSizeGivesEachLevel) {
  _QVtexture* texture = Texture(4, 2, QV_LUMINANCE, QV_FLOAT, kRamp);
  Expect(texture, kFetch,
         {{{1, 1, 0}, Grey(0.6f)}, {{9, 0, 0}, Grey(0.4f)}, {{-4, 5, 0}, Grey(0.5f)}, {{3, 0, 0}, Grey(0.4f)}});
  // Without a chain every level is the base level.
  Expect(texture, kSize, {{{0, 0, 0}, {4, 2, 0, 0}}, {{0, 0, 1}, {4, 2, 0, 0}}});
  qvBindTexture(QV_TEXTURE_2D, texture);
  qvGenerateMipmap(QV_TEXTURE_2D);
  Expect(texture, kSize,
         {{{0, 0, 0}, {4, 2, 0, 0}}, {{0, 0, 1}, {2, 1, 0, 0}}, {{0, 0, 2}, {1, 1, 0, 0}}, {{0, 0, 9}, {1, 1, 0, 0}},
          {{0, 0, -1}, {4, 2, 0, 0}}});
  // Level 1 averages 2 x 2 texels: (0.1 + 0.2 + 0.5 + 0.6) / 4 and (0.3 + 0.4 + 0.7 + 0.8) / 4.
  Expect(texture, kFetch, {{{0, 0, 1}, Grey(0.35f)}, {{1, 0, 1}, Grey(0.55f)}, {{0, 0, 2}, Grey(0.45f)}});
}

// A 4 x 4 checker of single black and white texels: level 1 and below are grey.
std::vector<uint8_t> Checker() {
  std::vector<uint8_t> texels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
      texels.insert(texels.end(), {v, v, v, 255});
    }
  return texels;
}

TEST_F(TextureRenderTest, ACheckersMipLevelsAverageThroughLodAndGradients) {
  const std::vector<uint8_t> checker = Checker();
  _QVtexture* texture = Texture(4, 4, QV_RGBA, QV_UNSIGNED_BYTE, checker.data());
  // Texel (0, 0) is white, (1, 0) black.
  const float white[2] = {0.125f, 0.125f}, black[2] = {0.375f, 0.125f};
  // Without a chain a mip-map filter reads the base level.
  Parameters(QV_NEAREST_MIPMAP_NEAREST, QV_NEAREST, QV_REPEAT);
  Expect(texture, kLod, {{{white[0], white[1], 2.0f}, Grey(1.0f)}, {{black[0], black[1], 2.0f}, Grey(0.0f)}});

  qvBindTexture(QV_TEXTURE_2D, texture);
  qvGenerateMipmap(QV_TEXTURE_2D);
  Expect(texture, kLod,
         {{{white[0], white[1], 0.0f}, Grey(1.0f)},
          {{black[0], black[1], -1.0f}, Grey(0.0f)},
          {{white[0], white[1], 0.4f}, Grey(1.0f)},  // the nearest level is still 0
          {{white[0], white[1], 1.0f}, Grey(0.5f)},
          {{black[0], black[1], 2.0f}, Grey(0.5f)},
          {{black[0], black[1], 7.0f}, Grey(0.5f)}},
         1e-6f);
  // Gradients of one texel per pixel keep level 0; two texels choose level 1.
  Expect(texture, kGrad,
         {{{white[0], white[1], 0.25f, 0.25f}, Grey(1.0f)},
          {{black[0], black[1], 0.25f, 0.25f}, Grey(0.0f)},
          {{black[0], black[1], 0.5f, 0.5f}, Grey(0.5f)},
          {{black[0], black[1], 0.0f, 0.5f}, Grey(0.5f)}});
  // Between levels 0 and 1: halfway from the texel towards grey.
  qvBindTexture(QV_TEXTURE_2D, texture);
  Parameters(QV_NEAREST_MIPMAP_LINEAR, QV_NEAREST, QV_REPEAT);
  Expect(texture, kLod,
         {{{white[0], white[1], 0.5f}, Grey(0.75f)}, {{black[0], black[1], 0.5f}, Grey(0.25f)},
          {{black[0], black[1], 1.5f}, Grey(0.5f)}});
}

TEST_F(TextureRenderTest, ClientMemoryIsReadLiveAndRecordsGiveTheirBytes) {
  // One 4-byte record per texel, as a sampler's control records are laid out.
  std::vector<uint8_t> records = {1, 2, 3, 4, 250, 0, 17, 255};
  _QVtexture* texture = Texture(2, 1, QV_RGBA, QV_UNSIGNED_BYTE, records.data(), /*client=*/true);
  Expect(texture, kFetchBytes, {{{0, 0, 0}, {1, 2, 3, 4}}, {{1, 0, 0}, {250, 0, 17, 255}}}, 1e-3f);
  records[0] = 9;
  records[6] = 200;
  Expect(texture, kFetchBytes, {{{0, 0, 0}, {9, 2, 3, 4}}, {{1, 0, 0}, {250, 0, 200, 255}}}, 1e-3f);
}

TEST_F(TextureRenderTest, AClientImagesChainKeepsTheMemoryAsItWasAtTheCall) {
  std::vector<float> pixels = {0.2f, 0.4f};
  _QVtexture* texture = Texture(2, 1, QV_LUMINANCE, QV_FLOAT, pixels.data(), /*client=*/true);
  qvGenerateMipmap(QV_TEXTURE_2D);
  pixels[0] = 1.0f;
  // Level 0 is read live; level 1 is the mean of the texels when the chain was made.
  Expect(texture, kFetch, {{{0, 0, 0}, Grey(1.0f)}, {{0, 0, 1}, Grey(0.3f)}});
  qvBindTexture(QV_TEXTURE_2D, texture);
  qvGenerateMipmap(QV_TEXTURE_2D);
  Expect(texture, kFetch, {{{0, 0, 1}, Grey(0.7f)}});
}

TEST_F(TextureRenderTest, ACopiedImageNeverReadsTheCallersMemoryAgain) {
  // The caller may free or reuse its pixels once the image is given.
  std::vector<float> pixels = {0.25f, 0.5f, 0.75f, 1.0f};
  _QVtexture* texture = Texture(1, 1, QV_RGBA, QV_FLOAT, pixels.data());
  std::fill(pixels.begin(), pixels.end(), -7.0f);
  pixels.clear();
  pixels.shrink_to_fit();
  Expect(texture, kFetch, {{{0, 0, 0}, {0.25f, 0.5f, 0.75f, 1.0f}}});
}

TEST_F(TextureRenderTest, ASamplerInAUniformBlockReadsTheTextureItNames) {
  _QVtexture* texture = Texture(4, 2, QV_LUMINANCE, QV_FLOAT, kRamp);
  // The value-buffer layout keeps a texture as its 8-byte handle.
  uint64_t handle = 0;
  std::memcpy(&handle, &texture, sizeof texture);
  _QVbuffer* buffer = nullptr;
  qvGenBuffers(1, &buffer);
  qvBindBuffer(QV_ARRAY_BUFFER, buffer);
  qvBufferData(QV_ARRAY_BUFFER, sizeof handle, &handle, QV_STATIC_DRAW);
  qvBindPrimitive(QV_PRIMITIVE, 0);
  qvUniformBlockBuffer(qvGetUniformBlockIndex(program_, "held"), buffer);
  Expect(nullptr, kBlockFetch, {{{2, 1, 0}, Grey(0.7f)}});
  // A block naming a texture deleted since reads none.
  qvDeleteTextures(1, &texture);
  Expect(nullptr, kBlockFetch, {{{2, 1, 0}, {0, 0, 0, 0}}});
}

}  // namespace
