// A built mesh traced by the stand-in API: rays straight down onto the sample
// mesh's fan read back the coordinates and tangent frame that its streams
// feed through their separate index streams.

#include "MeshFixture.h"

#include <Orvex/IQuarvelContext.h>

using namespace Orvex;
using namespace Orvex::Entities;
using namespace Orvex::Entities::Testing;

namespace {

// One ray per pixel of an 8 x 8 film, from z = 5 straight down, over
// x and y in (-1, 1).
const char kCamera[] =
    "void main() {\n"
    "  vec2 p = (vec2(qv_PixelCoord) + 0.5) / 4.0 - 1.0;\n"
    "  qvEmitRay(0, vec3(p, 5.0), vec3(0.0, 0.0, -1.0));\n"
    "}\n";

const char kVertex[] =
    "attribute vec3 a_Position;\nattribute vec3 a_Normal;\nattribute vec3 a_Coord;\n"
    "attribute vec3 a_CoordTangent;\nattribute vec3 a_CoordBiTangent;\n"
    "varying vec3 Normal;\nvarying vec3 Coord;\nvarying vec3 Tangent;\nvarying vec3 BiTangent;\n"
    "void main() { qv_Position = vec4(a_Position, 1.0); Normal = a_Normal; Coord = a_Coord;\n"
    "  Tangent = a_CoordTangent; BiTangent = a_CoordBiTangent; }\n";

const char kSurface[] =
    "varying vec3 Normal;\nvarying vec3 Coord;\nvarying vec3 Tangent;\nvarying vec3 BiTangent;\n"
    "void main() { accumulate(0, vec3(Coord.x, Coord.y, Tangent.x + BiTangent.y + Normal.z)); }\n";

class MeshRenderTest : public MeshTest {
 protected:
  void TearDown() override {
    if (framebuffer != 0) qvDeleteFramebuffers(1, &framebuffer);
    if (texture != nullptr) qvDeleteTextures(1, &texture);
    if (frame != nullptr) qvDeleteProgram(frame);
    if (camera != nullptr) m_context->DeleteShaderHandle(camera);
    MeshTest::TearDown();
  }

  // Attachment 0: an 8 x 8 float RGBA texture in memory, cleared; the camera
  // as the frame program of the null primitive.
  void PrepareFrame() {
    memory.assign(8 * 8 * 4, 0.0f);
    qvGenTextures(1, &texture);
    qvBindTexture(QV_TEXTURE_2D, texture);
    qvPixelStorei(QV_CLIENT_STORAGE, 1);
    qvTexImage2D(QV_TEXTURE_2D, 0, QV_RGBA, 8, 8, 0, QV_RGBA, QV_FLOAT, memory.data());
    qvPixelStorei(QV_CLIENT_STORAGE, 0);
    qvGenFramebuffers(1, &framebuffer);
    qvBindFramebuffer(QV_FRAMEBUFFER, framebuffer);
    qvFramebufferTexture2D(QV_FRAMEBUFFER, QV_COLOR_ATTACHMENT0, QV_TEXTURE_2D, texture, 0);
    const char* strings[] = {kCamera};
    camera = m_context->CompileShaderHandle(QV_FRAME_SHADER, strings, 1);
    ASSERT_NE(nullptr, camera);
    frame = Imp()->LinkProgramHandle(camera);
    ASSERT_NE(nullptr, frame);
    qvBindPrimitive(QV_PRIMITIVE, 0);
    qvUseProgram(frame);
    ASSERT_TRUE(m_context->SetViewport(0, 0, 8, 8));
    ASSERT_FALSE(m_context->CheckError());
  }
  std::vector<float> Pixel(int x, int y) const {
    const float* p = &memory[(static_cast<size_t>(y) * 8 + static_cast<size_t>(x)) * 4];
    return std::vector<float>(p, p + 4);
  }

  std::vector<float> memory;
  _QVtexture* texture = nullptr;
  QVframebuffer framebuffer = 0;
  _QVshader* camera = nullptr;
  _QVprogram* frame = nullptr;
};

}  // namespace

TEST_F(MeshRenderTest, TheTracedFanShowsItsCoordinatesTangentFrameAndNormal) {
  Make(SampleMesh());
  ASSERT_TRUE(mesh->BuildBuffers());
  _QVprogram* surface = Link(kVertex, kSurface);
  qvUseProgram(surface);
  ASSERT_TRUE(mesh->ApplyProgramAttributes(surface, 0));
  ASSERT_TRUE(mesh->ApplyPrimitive(0));
  PrepareFrame();
  ASSERT_EQ(IQuarvelContext::kRendered, m_context->RenderFrame());

  // Partition 0 covers the upper half and the lower left corner's upper
  // triangle; the lower right quarter is empty.
  const struct {
    int x, y;
    bool covered;
  } pixels[] = {{6, 6, true}, {1, 6, true}, {1, 3, true}, {6, 1, false}, {5, 2, false}};
  for (const auto& c : pixels) {
    SCOPED_TRACE(::testing::Message() << "pixel " << c.x << ", " << c.y);
    const std::vector<float> p = Pixel(c.x, c.y);
    if (!c.covered) {
      EXPECT_EQ(std::vector<float>({0, 0, 0}), std::vector<float>(p.begin(), p.begin() + 3));
      continue;
    }
    EXPECT_NEAR((c.x + 0.5f) / 4.0f - 1.0f, p[0], 1e-5f);
    EXPECT_NEAR((c.y + 0.5f) / 4.0f - 1.0f, p[1], 1e-5f);
    EXPECT_NEAR(3.0f, p[2], 1e-5f) << "tangent x, bitangent y and normal z";
  }
}
