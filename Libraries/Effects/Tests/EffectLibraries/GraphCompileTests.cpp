// The light, shadow and table-texture classes compiled as the renderer will
// compile them: each class, created by name with its defaults, is the root
// of a ray graph that compiles on the stand-in and links with a root
// program calling the graph's constructors and every method of the class's
// interface, in both differential modes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IShader.h>

#include "../Graphs/GraphFixture.h"
#include "ManagerFixture.h"

namespace Orvex {
namespace Effects {
namespace Testing {
namespace {

struct GraphRoot {
  const char* name;
  // Calls of the interface's methods with arguments of their types.
  std::vector<std::string> calls;
};

const std::vector<std::string> kLightCalls = {
    "GetSampleCount()",
    "Sample(vec3(0.0, 0.0, -1.0), 0, vToLight, fDistance, vLight, vIllum)",
    "Shadow(vec3(0.0, 0.0, 1.0), 1.0, vec3(1.0))",
    "IsEnvironment()",
    "GetRayCount()"};
const std::vector<std::string> kShadowCalls = {"Trace(vec3(0.0, 0.0, 1.0), 1.0, vec3(1.0))", "GetRayCount()"};

const std::vector<GraphRoot> kRoots = {
    {"LightPlanarArea", kLightCalls},
    {"LightCylindricalCapped", kLightCalls},
    {"LightPortalRect", kLightCalls},
    {"LightDome", kLightCalls},
    {"LightDecayInverse", {"Decay(2.0)"}},
    {"LightDecayInvSquare", {"Decay(2.0)"}},
    {"LightFocusCone", {"Focus(vec3(0.0, 0.0, -1.0))"}},
    {"LightFocusCylinder", {"Focus(vec3(0.0, 0.0, -1.0))"}},
    {"LightFocusRectArea", {"Focus(vec3(0.0, 0.0, -1.0))"}},
    {"LightFocusDiscArea", {"Focus(vec3(0.0, 0.0, -1.0))"}},
    {"EmissionGoniophotometric", {"Emission(vec3(0.0, 0.0, -1.0))"}},
    {"ShadowSharp", kShadowCalls},
    {"ShadowBlurred", kShadowCalls},
    {"ShadowAreaPlanar", kShadowCalls},
    {"TextureImageLod", {"Color()", "ColorAt(vec3(0.5))", "PerturbNormal(vec3(0.0, 0.0, 1.0))"}},
};

class GraphCompile : public LibrariesFixture {
 protected:
  void SetUp() override {
    LibrariesFixture::SetUp();
    LoadEveryLibrary();
  }
  // Every method stays in the compiled text, so every body is compiled.
  ScopedEnvironment keepEverything{"KRM_DISABLE_EFFECTS_OPTIMIZATIONS", "1"};
};

TEST_P(GraphCompile, EachClassCompilesAsAGraphRootAndLinks) {
  for (const GraphRoot& root : kRoots) {
    SCOPED_TRACE(root.name);
    Result result;
    IShader* shader = manager.CreateShader(root.name, &result);
    ASSERT_NE(shader, nullptr) << result.ToString();
    {
      Graph graph;
      ASSERT_TRUE(graph.Init(&manager, IQVShader::kType_Ray, shader, root.name));
      EXPECT_TRUE(graph.Compile(&result)) << result.ToString() << graph.GetSourceLast();
      if (graph.IsCompiled()) {
        std::string body = "  vec3 vToLight;\n  float fDistance;\n  vec3 vLight;\n  vec2 vIllum;\n";
        std::string declarations;
        for (const std::string& call : root.calls) {
          const std::string method = call.substr(0, call.find('('));
          const std::string mangled = graph.GetNamePrinted(shader->GetMethodMangled(method));
          body += "  " + mangled + call.substr(call.find('(')) + ";\n";
        }
        // The graph's forward declarations serve the root as well.
        const std::string& text = graph.GetSourceLast();
        for (const std::string& call : root.calls) {
          const std::string mangled = graph.GetNamePrinted(shader->GetMethodMangled(call.substr(0, call.find('('))));
          const size_t at = text.find(" " + mangled + "(");
          ASSERT_NE(at, std::string::npos) << mangled << "\n" << text;
          const size_t start = text.rfind('\n', at) + 1;
          declarations += text.substr(start, text.find(')', at) + 1 - start) + ";\n";
        }
        const std::string constructorStatic = graph.GetNamePrinted(graph.GetConstructorStatic());
        const std::string constructor = graph.GetNamePrinted(graph.GetConstructor());
        std::string source = "void " + constructorStatic + "();\nvoid " + constructor + "();\n" + declarations +
                             "void setup() { " + constructorStatic + "(); }\nvoid main() {\n  " + constructor +
                             "();\n" + body + "}\n";
        IQuarvelContext* apiContext = manager.GetQuarvelContext();
        IQVShader* rootShader = apiContext->CreateShader(IQVShader::kType_Ray);
        ASSERT_NE(rootShader, nullptr);
        EXPECT_TRUE(rootShader->SetString(source, &result)) << result.ToString() << source;
        IQVProgram* program = apiContext->CreateProgram();
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->AttachShader(rootShader));
        EXPECT_TRUE(program->AttachShader(graph.GetQVShader()));
        EXPECT_TRUE(program->Link()) << source << text;
        apiContext->DestroyProgram(program);
        apiContext->DestroyShader(rootShader);
      }
    }
    manager.DestroyShader(shader);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphCompile, ::testing::Bool(), ModeName);

}  // namespace
}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
