// Surface effects: vertex, root and graph shaders linked into one program,
// the vertex program following the coordinates of the effect's graph, a
// vertex shader the API cannot make, and effects compiled together in a
// compile run.

#include <Orvex/Effects/CompileRun.h>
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
#include <thread>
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
    "  void Shade() { accumulate(o_color, m_rSource.Value()); } }\n"
    "class Broken { input float gain = 1.0;\n"
    "  void Shade() { color = vec3(gain) * gain(); } }\n";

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
    Draw(effect, triangle);
    return triangle;
  }
  // The triangle's vertex streams on the primitive, which the effect's
  // values reached already.
  void Draw(IEffect* effect, IQVPrimitive* triangle) {
    const std::map<std::string, int> at = Locations(effect);
    qvBindPrimitive(QV_PRIMITIVE, triangle->GetHandle());
    qvUseProgram(effect->GetQVProgram()->GetQVProgram());
    Stream(at.at("Position"), 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    if (at.count("Coord") != 0) Stream(at.at("Coord"), 2, {0, 0, 1, 0, 0, 1});
    qvVertexAttrib3f(at.at("Normal"), 0, 0, 1);
    qvDrawVertexAttribIndices(QV_TRIANGLES, 3);
    EXPECT_EQ(qvGetError(), static_cast<QVenum>(QV_NO_ERROR));
  }
  // Surface effects over one root of each class, the coordinates reading
  // "Coord"; a Tint's blue is 0.75.
  std::vector<EffectSurface*> Materials(const std::vector<std::string>& classes) {
    std::vector<EffectSurface*> effects;
    for (const std::string& name : classes) {
      auto* effect = static_cast<EffectSurface*>(manager.CreateEffectSurface());
      Shader* root = Create(name);
      if (name == "Matte" || name == "Tint") { EXPECT_TRUE(root->SetCoord(nullptr, "uv", "Coord")); }
      if (name == "Tint") { EXPECT_TRUE(root->SetParameter(nullptr, "blue", 0.75f)); }
      EXPECT_TRUE(effect->SetRoot(root));
      effects.push_back(effect);
    }
    return effects;
  }
  static Graph* GraphOf(EffectSurface* effect) { return static_cast<Graph*>(effect->GetGraph()); }
  // Waits until the effect's started graph compile is done (no time limit:
  // the compile threads finish it).
  static void WaitForStartedCompile(EffectSurface* effect) {
    while (!GraphOf(effect)->IsCompileStartedDone()) std::this_thread::yield();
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

// What a compile run gives is what compiling one effect after another gives:
// the texts byte for byte, one compile each, the same attribute locations,
// and the values uploaded at the close, so a primitive referenced before
// the run shades with them.
// A run gives the texts, programs, locations and uploads that compiles one
// after another give, whether it finishes every effect at its close or, run
// to finish ahead, finishes each whose compile is done as the next comes to
// wait (here always done: the test waits for it).
TEST_F(SurfaceEffectTest, ACompileRunGivesWhatSerialCompilesGive) {
  ASSERT_TRUE(manager.SetOutputAttachmentIndex("o_color", 0));
  const std::vector<std::string> classes = {"Tint", "Matte", "Flat", "Tint"};
  struct Compiled {
    std::string text;
    std::string vertex;
    std::map<std::string, int> locations;
  };
  auto gather = [&](const std::vector<EffectSurface*>& effects) {
    std::vector<Compiled> all;
    for (EffectSurface* effect : effects) {
      EXPECT_TRUE(effect->IsCompiled());
      EXPECT_EQ(GraphOf(effect)->GetCountCompiles(), 1u);
      all.push_back({GraphOf(effect)->GetSourceLast(), SourceOf(Vertex(effect)->GetQVShader()), Locations(effect)});
    }
    return all;
  };
  // A Tint referenced on its triangle: the picture of its values.
  auto shade = [&](EffectSurface* effect, IQVPrimitive* triangle) {
    Draw(effect, triangle);
    return Shoot({0.25f, 0.25f, 0.5f, 0.125f});
  };
  Result result;
  IQuarvelContext* context = manager.GetQuarvelContext();

  std::vector<EffectSurface*> serial = Materials(classes);
  IQVPrimitive* serialTriangle = context->CreatePrimitive();
  IReferenceEffect* serialReference = serial[0]->CreateReference(serialTriangle);
  for (EffectSurface* effect : serial) ASSERT_TRUE(effect->Update(&result)) << result.ToString();
  const std::vector<Compiled> expected = gather(serial);
  const std::vector<float> expectedPixels = shade(serial[0], serialTriangle);
  ASSERT_NEAR(expectedPixels[2], 0.75f, 1e-6) << "the Tint's blue";

  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "finishing ahead" : "finishing at the close");
    std::vector<EffectSurface*> effects = Materials(classes);
    IQVPrimitive* triangle = context->CreatePrimitive();
    IReferenceEffect* reference = effects[0]->CreateReference(triangle);
    CompileRun* run = manager.GetCompileRun();
    ASSERT_NE(run, nullptr);
    {
      CompileRunScope scope(run, ahead);
      for (size_t i = 0; i < effects.size(); ++i) {
        if (ahead && i > 0) WaitForStartedCompile(effects[i - 1]);
        ASSERT_TRUE(effects[i]->Update(&result)) << result.ToString();
        EXPECT_FALSE(effects[i]->IsCompiled()) << "not before the close or the next effect";
        EXPECT_TRUE(GraphOf(effects[i])->IsCompileStarted());
        if (i > 0) { EXPECT_EQ(effects[i - 1]->IsCompiled(), ahead) << "finished as the next one came"; }
      }
      EXPECT_EQ(run->GetCountWaiting(), ahead ? 1 : static_cast<int>(classes.size()));
    }
    EXPECT_FALSE(run->IsOpen());
    EXPECT_EQ(run->GetCountWaiting(), 0);
    const std::vector<Compiled> got = gather(effects);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, expected[i].text) << classes[i];
      EXPECT_EQ(got[i].vertex, expected[i].vertex) << classes[i];
      EXPECT_EQ(got[i].locations, expected[i].locations) << classes[i];
    }
    EXPECT_EQ(shade(effects[0], triangle), expectedPixels) << "uploaded as finished";
    effects[0]->DestroyReference(reference);
    context->DestroyPrimitive(triangle);
    for (EffectSurface* effect : effects) manager.DestroyEffectSurface(effect);
  }

  serial[0]->DestroyReference(serialReference);
  context->DestroyPrimitive(serialTriangle);
}

// A material the API refuses reports in a run what it reports alone: the
// log's line translated to the library's line, printed once and added to
// the close's result; the others in the run compile. Finished ahead, it
// prints as it finishes and its lines still reach the close's result.
TEST_F(SurfaceEffectTest, AFailingMaterialInARunReportsAsItsSerialCompileDoes) {
  EffectSurface* alone = Materials({"Broken"})[0];
  Result serial;
  console.Clear();
  EXPECT_FALSE(manager.Update(&serial));
  const std::vector<std::string> printed = console.Lines(IConsole::kError);
  ASSERT_EQ(GraphOf(alone)->GetCountCompiles(), 1u) << "refused by the API, not before";
  ASSERT_FALSE(serial.Empty());
  EXPECT_NE(serial.ToString().find("Surfaces.orfx:13:"), std::string::npos) << serial.ToString();
  manager.DestroyEffectSurface(alone);

  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "finishing ahead" : "finishing at the close");
    std::vector<EffectSurface*> effects = Materials({"Flat", "Broken", "Matte"});
    CompileRun* run = manager.GetCompileRun();
    console.Clear();
    run->Open(ahead);
    Result result;
    for (size_t i = 0; i < effects.size(); ++i) {
      if (ahead && i > 0) WaitForStartedCompile(effects[i - 1]);
      EXPECT_TRUE(effects[i]->Update(&result)) << result.ToString();
    }
    EXPECT_TRUE(result.Empty()) << result.ToString();
    EXPECT_EQ(console.Lines(IConsole::kError).size(), ahead ? printed.size() : 0u);
    EXPECT_FALSE(run->Close(&result));
    EXPECT_EQ(result.GetLines(), serial.GetLines());
    EXPECT_EQ(console.Lines(IConsole::kError), printed);
    EXPECT_TRUE(effects[0]->IsCompiled());
    EXPECT_FALSE(effects[1]->IsCompiled());
    EXPECT_TRUE(effects[2]->IsCompiled());
    EXPECT_EQ(GraphOf(effects[1])->GetCountCompiles(), 1u);
    for (EffectSurface* effect : effects) manager.DestroyEffectSurface(effect);
  }
}

// Out of turn in a run: an effect destroyed while it waits is left alone
// at the close, one whose root changes its coordinate is compiled anew from
// its new structure, one updated twice finishes at the second update, and
// runs nest.
TEST_F(SurfaceEffectTest, ACompileRunFollowsEffectsThatChangeWhileTheyWait) {
  std::vector<EffectSurface*> effects = Materials({"Matte", "Matte", "Flat"});
  CompileRun* run = manager.GetCompileRun();
  Result result;
  run->Open();
  run->Open();
  for (EffectSurface* effect : effects) ASSERT_TRUE(effect->Update(&result)) << result.ToString();
  manager.DestroyEffectSurface(effects[0]);
  IShader* root = nullptr;
  effects[1]->GetRoot(root);
  ASSERT_TRUE(root->SetCoord(nullptr, "uv", "Other"));
  EXPECT_FALSE(GraphOf(effects[1])->IsCompileStarted()) << "the started compile is dropped";
  ASSERT_TRUE(effects[2]->Update(&result)) << result.ToString();
  EXPECT_TRUE(effects[2]->IsCompiled()) << "finished at its second update";
  EXPECT_EQ(run->GetCountWaiting(), 2);
  EXPECT_TRUE(run->Close(&result));
  EXPECT_TRUE(run->IsOpen()) << "the inner close finishes nothing";
  EXPECT_FALSE(effects[1]->IsCompiled());
  EXPECT_TRUE(run->Close(&result)) << result.ToString();
  EXPECT_TRUE(effects[1]->IsCompiled());
  EXPECT_EQ(GraphOf(effects[1])->GetCountCompiles(), 2u);
  EXPECT_NE(GraphOf(effects[1])->GetSourceLast().find("varying vec2 Other;"), std::string::npos);
  EXPECT_EQ(GraphOf(effects[2])->GetCountCompiles(), 1u);
}
