// The generated roots of renderer and prefix programs: their texts, their
// names, linking them with their graphs, and roots that cannot be entered.

#include <Orvex/Effects/CompilerShaderRoot.h>
#include <Orvex/Effects/IReferenceGraph.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>

#include <string>

#include "GraphFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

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
    "class Nothing { input float step = 1.0; float F() { return step; } }\n";

// The ray attributes every root declares, in the manager's order.
const char kRayAttributes[] =
    "rayattribute int auxInfo;\n"
    "rayattribute vec3 color;\n"
    "rayattribute int depthInfo;\n"
    "rayattribute vec3 prefixPrimitiveAuxColor;\n"
    "rayattribute float prefixPrimitiveAuxFloat;\n"
    "rayattribute int samplingState;\n";

const char kGlobals[] =
    "ivec4 g_rayDepthMax;\n"
    "int g_rayDepthMaxDummy;\n"
    "int g_rayDepthMaxTotal;\n"
    "float g_rayMinContrib;\n";

}  // namespace

class CompilerRoot : public GraphFixture {
 protected:
  void SetUp() override {
    GraphFixture::SetUp();
    Add("Roots.orfx", kRoots);
  }
  void TearDown() override {
    if (program != nullptr) Context()->DestroyProgram(program);
    if (shader != nullptr) Context()->DestroyShader(shader);
    GraphFixture::TearDown();
  }
  IQuarvelContext* Context() { return manager.GetQuarvelContext(); }
  // A compiled graph of the type over a new shader of the class, with its
  // reference graph and an empty root API shader.
  bool Prepare(const std::string& className, IQVShader::Type type) {
    Shader* rootShader = Create(className);
    graph = std::make_unique<Graph>();
    if (rootShader == nullptr || !graph->Init(&manager, type, rootShader, "Init")) return false;
    reference = graph->CreateReference(nullptr);
    Result result;
    EXPECT_TRUE(graph->Compile(&result)) << result.ToString();
    shader = Context()->CreateShader(type);
    key = graph->GetNameMangled().substr(4);
    shaderKey = rootShader->GetKeyString();
    return reference != nullptr && shader != nullptr;
  }
  bool Link() {
    program = Context()->CreateProgram();
    return program->AttachShader(shader) && program->AttachShader(graph->GetQVShader()) && program->Link();
  }
  std::string Keyed(std::string text) { return Replace(Replace(text, "$g", key), "$s", shaderKey); }

  IReferenceGraph* reference = nullptr;
  IQVShader* shader = nullptr;
  IQVProgram* program = nullptr;
  std::string key, shaderKey;
};

TEST_F(CompilerRoot, ARendererRootRunsInitCountsRaysAndRendersAfterTheConstructors) {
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
                                      "void main()\n{\n\t_ctor_static$g();\n\t_ctor_instance$g();\n\tFilm_Render$s();\n}\n"
                                      "\n"
                                      "void setup()\n{\n\tFilm_Init$s();\n\tqv_OutputRayCount = Film_GetRayCount$s();\n}\n"
                                      "\n"));
  EXPECT_EQ(shader->GetName(), "Init" + key + "_root");
  EXPECT_TRUE(Link()) << compiler.GetText() << graph->GetSourceLast();
}

TEST_F(CompilerRoot, APrefixRootFillsTheEightRayCounts) {
  ASSERT_TRUE(Prepare("Filter", IQVShader::kType_PrefixRay));
  CompilerShaderRootPrefixRay compiler(&manager, reference, shader);
  Result result;
  ASSERT_TRUE(compiler.Compile(&result)) << result.ToString() << compiler.GetText();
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
                  "void main()\n{\n\t_ctor_static$g();\n\t_ctor_instance$g();\n\tFilter_Shade$s();\n}\n"
                  "\n"
                  "void setup()\n{\n\tFilter_Init$s();\n" +
                  counts + "}\n\n"));
  EXPECT_TRUE(Link()) << compiler.GetText() << graph->GetSourceLast();
}

TEST_F(CompilerRoot, ARootWithoutInitAndRayCountHasAnEmptySetup) {
  ASSERT_TRUE(Prepare("Bare", IQVShader::kType_PrefixRay));
  CompilerShaderRootPrefixRay compiler(&manager, reference, shader);
  Result result;
  ASSERT_TRUE(compiler.Compile(&result)) << result.ToString();
  EXPECT_NE(compiler.GetText().find("void setup()\n{\n}\n"), std::string::npos) << compiler.GetText();
  EXPECT_TRUE(Link()) << compiler.GetText() << graph->GetSourceLast();
}

TEST_F(CompilerRoot, ARootThatCannotBeEnteredSaysSo) {
  struct Case {
    IQVShader::Type type;
    const char* line;
  };
  for (const Case& c : {Case{IQVShader::kType_Frame, "Root shader 'Filter' has no method 'Render'"},
                        Case{IQVShader::kType_PrefixRay, "Root shader 'Nothing' has no method 'Shade'"}}) {
    ASSERT_TRUE(Prepare(c.type == IQVShader::kType_Frame ? "Filter" : "Nothing", c.type));
    Result result;
    const bool compiled = c.type == IQVShader::kType_Frame
                              ? CompilerShaderRootFrame(&manager, reference, shader).Compile(&result)
                              : CompilerShaderRootPrefixRay(&manager, reference, shader).Compile(&result);
    EXPECT_FALSE(compiled);
    EXPECT_EQ(result.GetLines(), std::vector<std::string>{c.line});
    Context()->DestroyShader(shader);
    shader = nullptr;
  }
}
