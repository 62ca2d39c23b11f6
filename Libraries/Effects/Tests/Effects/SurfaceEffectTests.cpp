// Surface effects: vertex, root and graph shaders linked into one program,
// the vertex program following the coordinates of the effect's graph, and
// a vertex shader the API cannot make.

#include <Orvex/Effects/Effect.h>
#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IAttributeVertex.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IReferenceEffect.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/ShaderVertex.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/IQVShader.h>
#include <Orvex/Result.h>
#include <quarvel/quarvel.h>
#include <quarvel/quarvel_test.h>

#include <map>
#include <string>
#include <vector>

#include "../EffectLibraries/OneRowFrame.h"
#include "../Parameters/EffectsFixture.h"

#include "../Shaders/ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

const char kLibrary[] =
    "class Matte {\n"
    "  input float gain = 1.0;\n"
    "  coord vec2 uv;\n"
    "  void Shade() { color = vec3(uv, gain); } }\n"
    "class Flat { input float gain = 1.0; void Shade() { color = vec3(gain); } }\n"
    "class Tint { input float blue = 0.5; coord vec2 uv; output vec3 o_color;\n"
    "  void Shade() { accumulate(o_color, vec3(uv, blue)); } }\n"
    "interface ISource { vec3 Value(); }\n"
    "class Constant : ISource { input vec3 value = vec3(0.0); vec3 Value() { return value; } }\n"
    "class Show { input ISource m_rSource; output vec3 o_color;\n"
    "  void Shade() { accumulate(o_color, m_rSource.Value()); } }\n";

// One camera ray per pixel along +z through the point q[pixel] of z = 0.
const char kCamera[] =
    "uniform vec2 q[4];\n"
    "void setup() { qv_OutputRayCount = 1; }\n"
    "void main() {\n"
    "  qvBeginSample(vec2(qv_PixelCoord) + vec2(0.5));\n"
    "  qvEmitRay(0, vec3(q[qv_PixelCoord.x], -1.0), vec3(0.0, 0.0, 1.0));\n"
    "}\n";

// A float vertex stream of `size` components bound to the attribute.
void Stream(int location, int size, const std::vector<float>& values) {
  _QVbuffer* buffer = nullptr;
  qvGenBuffers(1, &buffer);
  qvBindBuffer(QV_ARRAY_BUFFER, buffer);
  qvBufferData(QV_ARRAY_BUFFER, sizeof(float) * values.size(), values.data(), QV_STATIC_DRAW);
  qvVertexAttribBuffer(location, size, QV_FLOAT, 0, size * 4, 0);
}

std::string SourceOf(IQVShader* shader) {
  const char* text = shader != nullptr ? qvGetShaderString(shader->GetQVShader(), QV_SHADER_SOURCE) : nullptr;
  return text != nullptr ? text : "";
}

bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

}  // namespace

class SurfaceEffectTest : public ShaderFixture {
 protected:
  void SetUp() override {
    QuarvelTestReset();
    ShaderFixture::SetUp();
    Add("Surfaces.orfx", kLibrary);
  }
  void TearDown() override {
    QuarvelTestReset();
    ShaderFixture::TearDown();
  }
  // A surface effect over a Matte whose coordinate reads the varying.
  EffectSurface* Surface(const std::string& varying) {
    auto* effect = static_cast<EffectSurface*>(manager.CreateEffectSurface());
    EXPECT_NE(effect, nullptr);
    Shader* matte = Create("Matte");
    EXPECT_TRUE(matte->SetCoord(nullptr, "uv", varying));
    EXPECT_TRUE(effect->SetRoot(matte));
    return effect;
  }
  static ShaderVertex* Vertex(EffectSurface* effect) { return effect->GetPolicyVertex().GetShaderVertex(); }
  // Each attribute's cached location by name.
  static std::map<std::string, int> Locations(IEffect* effect) {
    struct Gather {
      std::map<std::string, int> locations;
      bool On(const std::string& name, IAttributeVertex* attribute) {
        return locations[name] = attribute->GetQVLocation(), true;
      }
    } gather;
    IEffect::VisitorAttribute visit(&gather, &Gather::On);
    EXPECT_TRUE(effect->VisitAttributes(visit));
    return gather.locations;
  }
  // The triangle (0,0,0) (1,0,0) (0,1,0) facing -z, with the coordinate
  // "Coord" equal to x and y where the effect reads it, drawn with the
  // effect's program on a new primitive that the effect was applied to.
  IQVPrimitive* Triangle(IEffect* effect) {
    IQVPrimitive* triangle = manager.GetQuarvelContext()->CreatePrimitive();
    Result result;
    EXPECT_TRUE(effect->Apply(triangle, &result)) << result.ToString();
    const std::map<std::string, int> at = Locations(effect);
    qvBindPrimitive(QV_PRIMITIVE, triangle->GetHandle());
    qvUseProgram(effect->GetQVProgram()->GetQVProgram());
    Stream(at.at("Position"), 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    if (at.count("Coord") != 0) Stream(at.at("Coord"), 2, {0, 0, 1, 0, 0, 1});
    qvVertexAttrib3f(at.at("Normal"), 0, 0, 1);
    qvDrawVertexAttribIndices(QV_TRIANGLES, 3);
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
    return triangle;
  }
  // One frame of one camera ray per point (x, y) of z = 0, at most four;
  // four floats per pixel.
  std::vector<float> Shoot(const std::vector<float>& points) {
    IQuarvelContext* context = manager.GetQuarvelContext();
    IQVShader* camera = context->CreateShader(IQVShader::kType_Frame);
    std::string text = kCamera;
    Result result;
    EXPECT_TRUE(camera->SetString(text, &result)) << result.ToString();
    IQVProgram* frame = context->CreateProgram();
    EXPECT_TRUE(frame->AttachShader(camera));
    EXPECT_TRUE(frame->Link());
    qvBindPrimitive(QV_PRIMITIVE, 0);
    qvUseProgram(frame->GetQVProgram());
    qvUniform2fv(frame->GetUniformLocation("q"), static_cast<QVsizei>(points.size() / 2), points.data());
    const std::vector<float> pixels = Testing::RenderOneRow(static_cast<int>(points.size() / 2));
    context->DestroyProgram(frame);
    context->DestroyShader(camera);
    return pixels;
  }
};

TEST_F(SurfaceEffectTest, LinksVertexRootAndGraphWithTheCoordinateOnBothSides) {
  EffectSurface* effect = Surface("Coord");
  EXPECT_EQ(Locations(effect), (std::map<std::string, int>{{"Coord", -1}, {"Normal", -1}, {"Position", -1}}))
      << "no location before the first link";
  Result result;
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  ASSERT_TRUE(effect->IsCompiled());
  // The root's side of the varying is checked with the compiler roots.
  const std::string vertex = SourceOf(Vertex(effect)->GetQVShader());
  EXPECT_TRUE(Has(vertex, "\nattribute vec2 a_Coord;\n")) << vertex;
  EXPECT_TRUE(Has(vertex, "\nvarying vec2 Coord;\n")) << vertex;
  IQVProgram* program = effect->GetQVProgram();
  for (const auto& [name, location] : Locations(effect)) {
    EXPECT_GE(location, 0) << name;
    EXPECT_EQ(location, program->GetAttribLocation(("a_" + name).c_str())) << name;
  }
  ASSERT_TRUE(effect->SetName("Mat"));
  EXPECT_EQ(Vertex(effect)->GetQVShader()->GetName(), "Mat") << "the vertex shader carries the effect's name";
}

TEST_F(SurfaceEffectTest, TheVertexProgramFollowsTheGraphsCoordinates) {
  EffectSurface* effect = Surface("Coord");
  Result result;
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  struct Count {
    int calls = 0;
    bool On(IEffect*) { return ++calls, true; }
  } changes;
  IEffect::Listener onChange(&changes, &Count::On);
  ASSERT_TRUE(effect->AddListenerChangeAttribute(onChange));
  IShader* root = nullptr;
  effect->GetRoot(root);
  ASSERT_TRUE(root->SetCoord(nullptr, "uv", "Other"));
  EXPECT_EQ(changes.calls, 2) << "one release, one acquisition";
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  EXPECT_EQ(static_cast<Graph*>(effect->GetGraph())->GetCountCompiles(), 2u) << "the graph reads the new varying";
  const std::string vertex = SourceOf(Vertex(effect)->GetQVShader());
  EXPECT_TRUE(Has(vertex, "attribute vec2 a_Other;")) << vertex;
  EXPECT_FALSE(Has(vertex, "a_Coord")) << vertex;
  // A new root gives the old graph's coordinates back.
  ASSERT_TRUE(effect->SetRoot(Create("Flat")));
  EXPECT_EQ(Locations(effect).count("Other"), 0u);
  EXPECT_EQ(changes.calls, 3);
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  ASSERT_TRUE(effect->RemoveListenerChangeAttribute(onChange));
  manager.DestroyEffectSurface(effect);
}

// A coordinate named like the built-in normal is refused by the vertex
// program; giving it back must not take the built-in normal away.
TEST_F(SurfaceEffectTest, ARefusedCoordinateLeavesTheBuiltInAttributes) {
  EffectSurface* effect = Surface("Normal");
  EXPECT_EQ(Vertex(effect)->GetCountAcquisitions("Normal"), 1);
  IShader* root = nullptr;
  effect->GetRoot(root);
  ASSERT_TRUE(root->SetCoord(nullptr, "uv", "Coord"));
  EXPECT_EQ(Vertex(effect)->GetCountAcquisitions("Normal"), 1);
  EXPECT_EQ(Vertex(effect)->GetCountAcquisitions("Coord"), 1);
}

TEST_F(SurfaceEffectTest, AVertexShaderTheAPICannotMakeLeavesNoEffect) {
  QuarvelTestFailNextShaderCreation();
  EXPECT_EQ(manager.CreateEffectSurface(), nullptr);
  struct Count {
    int effects = 0;
    bool On(IEffect*) { return ++effects, true; }
  } surfaces;
  IMgrEffects::DelegateEffect count(&surfaces, &Count::On);
  EXPECT_TRUE(manager.VisitEffectsSurface(count));
  EXPECT_EQ(surfaces.effects, 0);
  IEffect* effect = manager.CreateEffectSurface();
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(manager.VisitEffectsSurface(count));
  EXPECT_EQ(surfaces.effects, 1);
}

// The generated vertex shader on the stand-in: a triangle drawn with the
// effect's program passes its coordinates through the "Coord" varying to
// the graph's code, which writes them into the output.
TEST_F(SurfaceEffectTest, ATriangleDrawnWithTheProgramShadesItsInterpolatedCoordinates) {
  auto* effect = static_cast<EffectSurface*>(manager.CreateEffectSurface());
  Shader* tint = Create("Tint");
  ASSERT_TRUE(tint->SetCoord(nullptr, "uv", "Coord"));
  ASSERT_TRUE(effect->SetRoot(tint));
  ASSERT_TRUE(manager.SetOutputAttachmentIndex("o_color", 0));
  Result result;
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  IQVPrimitive* triangle = Triangle(effect);

  const std::vector<float> points = {0.25f, 0.25f, 0.5f, 0.125f, 0.125f, 0.75f, 2.0f, 2.0f};
  const std::vector<float> pixels = Shoot(points);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(pixels[4 * i + 0], points[2 * i], 1e-5) << "pixel " << i;
    EXPECT_NEAR(pixels[4 * i + 1], points[2 * i + 1], 1e-5) << "pixel " << i;
    EXPECT_NEAR(pixels[4 * i + 2], 0.5f, 1e-6) << "pixel " << i;
  }
  EXPECT_EQ(pixels[12], 0.0f) << "a ray beside the triangle finds nothing";
  manager.GetQuarvelContext()->DestroyPrimitive(triangle);
}

// A shader below the root that owns a ray graph: the effect's graph only
// declares its method, the owned graph's code is linked into the effect's
// program, its value reaches the primitive at the first update and a later
// change of it at the next.
TEST_F(SurfaceEffectTest, AShaderThatOwnsItsGraphShadesThroughIt) {
  Shader* source = Create("Constant");
  ASSERT_TRUE(source->SetParameter(nullptr, "value", Vector3f(0.25f, 0.5f, 0.75f)));
  IGraph* own = source->CreateGraphRay();
  ASSERT_NE(own, nullptr);
  Shader* show = Create("Show");
  ASSERT_TRUE(show->SetParameter(nullptr, "m_rSource", static_cast<IShader*>(source)));
  auto* effect = static_cast<EffectSurface*>(manager.CreateEffectSurface());
  ASSERT_TRUE(effect->SetRoot(show));
  ASSERT_TRUE(manager.SetOutputAttachmentIndex("o_color", 0));
  Result result;
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  ASSERT_TRUE(effect->IsCompiled());
  EXPECT_TRUE(own->IsCompiled()) << "compiled for the effect's program";
  IReferenceShader* reference = source->GetReference(effect->GetGraph());
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetConstructor(), "ReferenceShaderGraph");

  IQVPrimitive* triangle = Triangle(effect);
  IReferenceEffect* bound = effect->CreateReference(triangle);
  ASSERT_NE(bound, nullptr);
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  std::vector<float> pixels = Shoot({0.25f, 0.25f});
  EXPECT_NEAR(pixels[0], 0.25f, 1e-6);
  EXPECT_NEAR(pixels[1], 0.5f, 1e-6);
  EXPECT_NEAR(pixels[2], 0.75f, 1e-6);

  ASSERT_TRUE(source->SetParameter(nullptr, "value", Vector3f(1.0f, 0.0f, 0.5f)));
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  pixels = Shoot({0.25f, 0.25f});
  EXPECT_NEAR(pixels[0], 1.0f, 1e-6);
  EXPECT_NEAR(pixels[1], 0.0f, 1e-6);
  EXPECT_NEAR(pixels[2], 0.5f, 1e-6);
  effect->DestroyReference(bound);
  manager.GetQuarvelContext()->DestroyPrimitive(triangle);
}

// The shader that owns the graph going first: its reference in the effect's
// graph goes before its own graph, so nothing reports a fault, and the
// effect waits for a new shader.
TEST_F(SurfaceEffectTest, AShaderThatOwnsItsGraphCanGoBeforeTheEffect) {
  Shader* source = Create("Constant");
  ASSERT_NE(source->CreateGraphRay(), nullptr);
  Shader* show = Create("Show");
  ASSERT_TRUE(show->SetParameter(nullptr, "m_rSource", static_cast<IShader*>(source)));
  auto* effect = static_cast<EffectSurface*>(manager.CreateEffectSurface());
  ASSERT_TRUE(effect->SetRoot(show));
  Result result;
  ASSERT_TRUE(manager.Update(&result)) << result.ToString();
  AssertRecorder asserts;
  manager.DestroyShader(source);
  EXPECT_TRUE(asserts.expressions.empty()) << asserts.expressions.front();
  EXPECT_FALSE(manager.Update(&result)) << "the input has no shader any more";
  EXPECT_FALSE(effect->IsCompiled());
}
