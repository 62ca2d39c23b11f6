// The generated roots of surface, renderer and prefix programs: their
// texts, their names, linking them with their graphs (and the vertex
// shader), roots that cannot be entered and texts the API refuses.

#include <Orvex/Effects/CompilerShaderRoot.h>
#include <Orvex/Effects/IReferenceGraph.h>
#include <Orvex/Effects/ShaderVertex.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>
#include <quarvel/quarvel_test.h>

#include <ostream>
#include <string>

#include "GraphFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// The classes differ in which methods they have, and that decides which roots can enter them. Film
// has Render and a GetRayCount without arguments, as the frame root calls it; Filter and Surf have
// Shade and a GetRayCount that takes a ray index. Bare has neither Init nor GetRayCount, and
// Nothing has neither Render nor Shade, so it can be refused as a root.
const char kRoots[] =
    "class Film { input float exposure = 1.0;\n"
    "  void Init() { g_rayMinContrib = 0.5; }\n"
    "  int GetRayCount() { return 2; }\n"
    "  void Render() { color = vec3(exposure); } }\n"
    "class Filter { input float step = 1.0;\n"
    "  void Init() { g_rayMinContrib = 0.25; }\n"
    "  int GetRayCount(int i) { return i; }\n"
    "  void Shade() { color = vec3(step); } }\n"
    "class Bare { input float step = 1.0; void Shade() { color = vec3(step); } }\n"
    "class Surf { coord vec2 uv;\n"
    "  void Init() { g_rayMinContrib = 0.125; }\n"
    "  int GetRayCount(int i) { return i + 1; }\n"
    "  void Shade() { color = vec3(uv, 1.0); } }\n"
    "class Nothing { input float step = 1.0; float F() { return step; } }\n"
    // A member's initialiser: run by the instance constructor.
    "class Scaled { float twice = 2.0; void Shade() { color = vec3(twice); } }\n";

// The ray attributes every root declares, in the manager's order.
const char kRayAttributes[] =
    "rayattribute int auxInfo;\n"
    "rayattribute vec3 color;\n"
    "rayattribute int depthInfo;\n"
    "rayattribute vec3 prefixPrimitiveAuxColor;\n"
    "rayattribute float prefixPrimitiveAuxFloat;\n"
    "rayattribute int samplingState;\n";

// Expected at the head of the prefix and surface roots, before the ray attributes. The frame
// root's expected text leaves them out. The texts are compared whole, so the order and the line
// ends count.
const char kGlobals[] =
    "ivec4 g_rayDepthMax;\n"
    "int g_rayDepthMaxDummy;\n"
    "int g_rayDepthMaxTotal;\n"
    "float g_rayMinContrib;\n";

}  // namespace

// Prepare has to succeed before Compile, Link or Keyed is used, because it fills the graph, the
// reference, the root's API shader and the two keys they read.
class CompilerRoot : public GraphFixture {
 protected:
  // The root of the kind over the prepared graph.
  bool Compile(IQVShader::Type type, ShaderVertex* vertex, Result* result) {
    // Only the surface root takes the vertex shader; the other two ignore it. The compilers here
    // are temporaries whose text is lost on return, so tests that compare the text build their own
    // compiler instead.
    switch (type) {
      case IQVShader::kType_Frame: return CompilerShaderRootFrame(&manager, reference, shader).Compile(result);
      case IQVShader::kType_PrefixRay: return CompilerShaderRootPrefixRay(&manager, reference, shader).Compile(result);
      default: return CompilerShaderRootRay(&manager, vertex, reference, shader).Compile(result);
    }
  }
  // The base adds its own library and creates Root and Lamp, but leaves graph null. Each test
  // picks its class from kRoots through Prepare.
  void SetUp() override {
    GraphFixture::SetUp();
    Add("Roots.orfx", kRoots);
  }
  // The program goes before the shader attached to it, and both before the base teardown, since
  // the context is reached through the fixture's manager. The null checks cover tests that never
  // linked and the one that destroys its shader itself.
  void TearDown() override {
    if (program != nullptr) Context()->DestroyProgram(program);
    if (shader != nullptr) Context()->DestroyShader(shader);
    GraphFixture::TearDown();
  }
  IQuarvelContext* Context() { return manager.GetQuarvelContext(); }
  // A compiled graph of the type over a new shader of the class, with its
  // reference graph and an empty root API shader.
  // A coordinate "uv" of the class reads the varying when one is given.
  bool Prepare(const std::string& className, IQVShader::Type type, const char* varying = nullptr) {
    // The varying is bound before the graph is initialised, so the shader enters the graph with
    // its coordinate already set.
    Shader* rootShader = Create(className);
    if (rootShader != nullptr && varying != nullptr) { EXPECT_TRUE(rootShader->SetCoord(nullptr, "uv", varying)); }
    // A second Prepare in one test destroys the earlier graph here, so reference and both keys
    // must be taken again from the new one.
    graph = std::make_unique<Graph>();
    if (rootShader == nullptr || !graph->Init(&manager, type, rootShader, "Init")) return false;
    reference = graph->CreateReference(nullptr);
    Result result;
    // A failed compile marks the test as failed but does not make Prepare return false; the result
    // below only tells whether the objects exist.
    EXPECT_TRUE(graph->Compile(&result)) << result.ToString();
    shader = Context()->CreateShader(type);
    // The mangled name is the graph's name followed by its key. The graph was named "Init" above,
    // so dropping four characters turns "Init_k5" into "_k5", which is then mapped to the key as
    // printed. A name of another length would need another offset. The printed keys belong to the
    // compiled text, so they are read after the compile.
    key = graph->GetNamePrinted(graph->GetNameMangled().substr(4));
    // The suffix the root class's methods carry in the text, as in Film_Render followed by this
    // key.
    shaderKey = graph->GetNamePrinted(rootShader->GetKeyString());
    return reference != nullptr && shader != nullptr;
  }
  // The root only declares the functions it calls; their bodies are in the graph's shader. Linking
  // therefore shows that the names and signatures of both texts agree, which comparing the root's
  // text alone cannot. The program is kept in the member for TearDown, so a test should link only
  // once.
  bool Link(IQVShader* vertex = nullptr) {
    program = Context()->CreateProgram();
    return program->AttachShader(shader) && program->AttachShader(graph->GetQVShader()) &&
           (vertex == nullptr || program->AttachShader(vertex)) && program->Link();
  }
  // A compiled vertex shader with the graph's attributes, as a surface
  // effect's vertex program holds them.
  bool FollowGraph(ShaderVertex& vertex) {
    // Adapts the graph's attribute visit to the vertex shader, passing on type, name and
    // transformation unchanged.
    struct Acquire {
      ShaderVertex* vertex;
      bool On(IGraph::Attribute a) { return vertex->AcquireAttribute(a.type, a.name, a.transformation); }
    } acquire{&vertex};
    IGraph::ListenerAttribute visit(&acquire, &Acquire::On);
    // The order matters: the vertex shader is initialised first, then takes the graph's
    // attributes, and is compiled only once it has them. Its varyings then match those the graph's
    // shader reads.
    return vertex.Init(&manager, nullptr) && graph->VisitAttributes(visit) && vertex.Compile();
  }
  // Expected texts are written with $g for the graph's key and $s for the root shader's, so they
  // hold whatever keys the run gave out.
  std::string Keyed(std::string text) { return Replace(Replace(text, "$g", key), "$s", shaderKey); }

  IReferenceGraph* reference = nullptr;
  IQVShader* shader = nullptr;
  IQVProgram* program = nullptr;
  std::string key, shaderKey;
};

// A frame root has a single ray count, so qv_OutputRayCount is assigned without an index and
// GetRayCount is called without an argument.
TEST_F(CompilerRoot, ARendererRootRunsInitCountsRaysAndTheConstructorsInSetupAndRendersInMain) {
  ASSERT_TRUE(Prepare("Film", IQVShader::kType_Frame));
  CompilerShaderRootFrame compiler(&manager, reference, shader);
  Result result;
  ASSERT_TRUE(compiler.Compile(&result)) << result.ToString() << compiler.GetText();
  EXPECT_EQ(compiler.GetText(), Keyed(std::string("\n") + kRayAttributes +
                                      "\n"
                                      "int Film_GetRayCount$s();\n"
                                      "void Film_Init$s();\n"
                                      "void Film_Render$s();\n"
                                      "void _ctor_instance$g();\n"
                                      "void _ctor_static$g();\n"
                                      "\n"
                                      "void main()\n{\n\tFilm_Render$s();\n}\n"
                                      "\n"
                                      "void setup()\n{\n\tFilm_Init$s();\n\tqv_OutputRayCount = Film_GetRayCount$s();\n"
                                      "\t_ctor_static$g();\n\t_ctor_instance$g();\n}\n"
                                      "\n"));
  EXPECT_EQ(shader->GetName(), graph->GetNameMangled() + "_root");
  EXPECT_TRUE(Link()) << compiler.GetText() << graph->GetSourceLast();
}

TEST_F(CompilerRoot, APrefixRootFillsTheEightRayCounts) {
  ASSERT_TRUE(Prepare("Filter", IQVShader::kType_PrefixRay));
  CompilerShaderRootPrefixRay compiler(&manager, reference, shader);
  Result result;
  ASSERT_TRUE(compiler.Compile(&result)) << result.ToString() << compiler.GetText();
  // Each index is both the array slot and the argument: i = 2 gives "qv_OutputRayCount[2] =
  // Filter_GetRayCount$s(2);". The $s stays in place until Keyed replaces it along with the rest
  // of the text.
  std::string counts;
  for (int i = 0; i < 8; ++i)
    counts += "\tqv_OutputRayCount[" + std::to_string(i) + "] = Filter_GetRayCount$s(" + std::to_string(i) + ");\n";
  EXPECT_EQ(compiler.GetText(),
            Keyed(std::string("\n") + kGlobals + kRayAttributes +
                  "\n"
                  "int Filter_GetRayCount$s(int i);\n"
                  "void Filter_Init$s();\n"
                  "void Filter_Shade$s();\n"
                  "void _ctor_instance$g();\n"
                  "void _ctor_static$g();\n"
                  "\n"
                  "void main()\n{\n\tFilter_Shade$s();\n}\n"
                  "\n"
                  "void setup()\n{\n\tFilter_Init$s();\n" +
                  counts + "\t_ctor_static$g();\n\t_ctor_instance$g();\n}\n\n"));
  EXPECT_TRUE(Link()) << compiler.GetText() << graph->GetSourceLast();
}

TEST_F(CompilerRoot, ASurfaceRootDeclaresTheVertexVaryingsAndFillsTheEightRayCounts) {
  // Binding uv to "Coord" is what brings that varying into the expected text. Normal and
  // Position_WorldSpace stand there too, although Surf names neither.
  ASSERT_TRUE(Prepare("Surf", IQVShader::kType_Ray, "Coord"));
  ShaderVertex vertex;
  // The root takes its varyings from this vertex shader, so it must hold the graph's attributes
  // before the root is compiled.
  ASSERT_TRUE(FollowGraph(vertex));
  CompilerShaderRootRay compiler(&manager, &vertex, reference, shader);
  Result result;
  ASSERT_TRUE(compiler.Compile(&result)) << result.ToString() << compiler.GetText();
  std::string counts;
  for (int i = 0; i < 8; ++i)
    counts += "\tqv_OutputRayCount[" + std::to_string(i) + "] = Surf_GetRayCount$s(" + std::to_string(i) + ");\n";
  EXPECT_EQ(compiler.GetText(),
            Keyed(std::string("\n") + kGlobals +
                  "varying vec2 Coord;\n"
                  "varying vec3 Normal;\n"
                  "varying vec4 Position_WorldSpace;\n" +
                  kRayAttributes +
                  "\n"
                  "int Surf_GetRayCount$s(int i);\n"
                  "void Surf_Init$s();\n"
                  "void Surf_Shade$s();\n"
                  "void _ctor_instance$g();\n"
                  "void _ctor_static$g();\n"
                  "\n"
                  "void main()\n{\n\tSurf_Shade$s();\n}\n"
                  "\n"
                  "void setup()\n{\n\tSurf_Init$s();\n" +
                  counts + "\t_ctor_static$g();\n\t_ctor_instance$g();\n}\n\n"));
  EXPECT_EQ(shader->GetName(), graph->GetNameMangled() + "_root");
  EXPECT_TRUE(Link(vertex.GetQVShader())) << compiler.GetText() << graph->GetSourceLast() << vertex.GetText();
}

// Every invocation starts from the globals setup leaves, so constructors
// that read nothing of the invocation (InvocationIndependenceTests) run once
// there, after Init as main ran them: here one that sets a member.
TEST_F(CompilerRoot, ConstructorsThatSetMembersRunInSetup) {
  ASSERT_TRUE(Prepare("Scaled", IQVShader::kType_PrefixRay));
  EXPECT_TRUE(graph->ConstructorsIndependentOfInvocation());
  // Makes sure the instance constructor really has work to do; if its body were empty, the calls
  // checked below would prove little.
  EXPECT_NE(graph->GetSourceLast().find(" = 2.0;"), std::string::npos) << graph->GetSourceLast();
  CompilerShaderRootPrefixRay compiler(&manager, reference, shader);
  Result result;
  ASSERT_TRUE(compiler.Compile(&result)) << result.ToString();
  const std::string& text = compiler.GetText();
  // The search covers main from its header to its closing brace, so a constructor call left in
  // main would break the match. Scaled has no Init or GetRayCount, which leaves setup with the two
  // constructor calls, static before instance.
  EXPECT_NE(text.find(Keyed("void main()\n{\n\tScaled_Shade$s();\n}\n")), std::string::npos) << text;
  EXPECT_NE(text.find(Keyed("void setup()\n{\n\t_ctor_static$g();\n\t_ctor_instance$g();\n}\n")), std::string::npos)
      << text;
  EXPECT_TRUE(Link()) << text << graph->GetSourceLast();
}

TEST_F(CompilerRoot, ARootWithoutInitAndRayCountSetsUpOnlyItsConstructors) {
  ASSERT_TRUE(Prepare("Bare", IQVShader::kType_PrefixRay));
  CompilerShaderRootPrefixRay compiler(&manager, reference, shader);
  Result result;
  ASSERT_TRUE(compiler.Compile(&result)) << result.ToString();
  // Matching the whole body of setup also shows that no Init call and no ray count assignment is
  // written for a class without those methods.
  EXPECT_NE(compiler.GetText().find(Keyed("void setup()\n{\n\t_ctor_static$g();\n\t_ctor_instance$g();\n}\n")),
            std::string::npos)
      << compiler.GetText();
  EXPECT_TRUE(Link()) << compiler.GetText() << graph->GetSourceLast();
}

TEST_F(CompilerRoot, ARootThatCannotBeEnteredSaysSo) {
  struct Case {
    IQVShader::Type type;
    const char* line;
  };
  // Filter has Shade but not Render, so it fails only as a frame root; the prefix and surface
  // roots look for Shade, which Nothing lacks.
  for (const Case& c : {Case{IQVShader::kType_Frame, "Root shader 'Filter' has no method 'Render'"},
                        Case{IQVShader::kType_PrefixRay, "Root shader 'Nothing' has no method 'Shade'"},
                        Case{IQVShader::kType_Ray, "Root shader 'Nothing' has no method 'Shade'"}}) {
    ASSERT_TRUE(Prepare(c.type == IQVShader::kType_Frame ? "Filter" : "Nothing", c.type));
    Result result;
    ShaderVertex vertex;
    ASSERT_TRUE(vertex.Init(&manager, nullptr));
    const bool compiled = Compile(c.type, &vertex, &result);
    EXPECT_FALSE(compiled);
    EXPECT_EQ(result.GetLines(), std::vector<std::string>{c.line});
    // The next Prepare overwrites the pointer, so the shader is destroyed here; setting it to null
    // keeps TearDown from destroying the last one again.
    Context()->DestroyShader(shader);
    shader = nullptr;
  }
}

namespace {

struct RefusalCase {
  const char* name;
  IQVShader::Type type;
  const char* console;  // the Debug line, or null
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it, a failing case would be shown as raw bytes instead of its name.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// CompilerRoot is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CompilerRootRefused : public CompilerRoot, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CompilerRootRefused, ATextTheAPIRefusesFailsTheCompileWithTheAPIsLog) {
  const RefusalCase& c = GetParam();
  ASSERT_TRUE(Prepare(c.type == IQVShader::kType_Frame ? "Film" : "Filter", c.type));
  ShaderVertex vertex;
  ASSERT_TRUE(vertex.Init(&manager, nullptr));
  // Armed only after Prepare, which compiles the graph's own shader and would otherwise use up the
  // injected failure. Clearing the console next leaves only the lines of the root's compile to be
  // compared.
  QuarvelTestFailNextCompile("ERROR: 0:1: injected\n");
  console.Clear();
  Result result;
  EXPECT_FALSE(Compile(c.type, &vertex, &result));
  EXPECT_NE(result.ToString().find("injected"), std::string::npos) << result.ToString();
  using Lines = std::vector<std::string>;
  // A null console entry means that the compile must write no Debug line at all, as for the frame
  // root.
  EXPECT_EQ(console.Lines(IConsole::kDebug), c.console != nullptr ? Lines{c.console} : Lines{});
  EXPECT_EQ(shader->GetName(), graph->GetNameMangled() + "_root") << "a refused root keeps its new name";
  QuarvelTestReset();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CompilerRootRefused,
    ::testing::Values(RefusalCase{"Renderer", IQVShader::kType_Frame, nullptr},
                      RefusalCase{"Prefix", IQVShader::kType_PrefixRay, "CompilerShaderRootPrefixRay::Compile SetString\n"},
                      RefusalCase{"Surface", IQVShader::kType_Ray, "CompilerShaderRootRay::Compile SetString\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });
