// A graph of fixture shaders compiled on the stand-in API: linked with a
// root that calls its entry points, every uniform and uniform block it
// declares has a location, and applying the graph uploads the values.

#include <Orvex/Effects/IParameter.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Result.h>
#include <quarvel/quarvel_test.h>

#include <sstream>
#include <string>
#include <vector>

#include "../Graphs/GraphFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// The names declared by lines beginning with the word (its last token
// before the ';', or the token after the word for a block).
std::vector<std::string> Declared(const std::string& text, const std::string& word) {
  std::vector<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(word + " ", 0) != 0) continue;
    if (line.back() == ';') line.pop_back();
    names.push_back(line.substr(line.find_last_of(' ') + 1));
  }
  return names;
}

}  // namespace

class CompileGraph : public GraphFixture {
 protected:
  void TearDown() override {
    IQuarvelContext* context = manager.GetQuarvelContext();
    if (primitive != nullptr) context->DestroyPrimitive(primitive);
    if (program != nullptr) context->DestroyProgram(program);
    if (rootShader != nullptr) context->DestroyShader(rootShader);
    GraphFixture::TearDown();
  }
  IQVShader* rootShader = nullptr;
  IQVProgram* program = nullptr;
  IQVPrimitive* primitive = nullptr;
  ScopedEnvironment optimisations{"KRM_DISABLE_EFFECTS_OPTIMIZATIONS", nullptr};
};

TEST_F(CompileGraph, TheCompiledGraphLinksWithItsRootAndEveryUniformHasALocation) {
  ASSERT_TRUE(MakeGraph());
  Result result;
  ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
  const std::string& text = graph->GetSourceLast();

  // What the root of a surface effect does with its graph: construct, then
  // shade. The graph's functions go by the names its text prints.
  const std::string shade = graph->GetNamePrinted(root->GetMethodMangled("Shade"));
  const std::string constructorStatic = graph->GetNamePrinted(graph->GetConstructorStatic());
  const std::string constructor = graph->GetNamePrinted(graph->GetConstructor());
  std::string source = "void " + constructorStatic + "();\n" + "void " + constructor + "();\n" + "void " + shade +
                       "();\n" + "void setup() { " + constructorStatic + "(); }\n" + "void main() { " + constructor +
                       "(); " + shade + "(); }\n";
  IQuarvelContext* context = manager.GetQuarvelContext();
  rootShader = context->CreateShader(IQVShader::kType_Ray);
  ASSERT_NE(rootShader, nullptr);
  ASSERT_TRUE(rootShader->SetString(source, &result)) << result.ToString() << source;
  program = context->CreateProgram();
  // As an effect does: the uniforms' mangled names are found as printed.
  program->SetNameTranslation(graph->GetNameTranslation());
  ASSERT_TRUE(program->AttachShader(rootShader));
  ASSERT_TRUE(program->AttachShader(graph->GetQVShader()));
  ASSERT_TRUE(program->Link()) << text;

  const std::vector<std::string> uniforms = Declared(text, "uniform");
  const std::vector<std::string> blocks = Declared(text, "uniformblock");
  ASSERT_EQ(uniforms.size(), 3u) << text;
  ASSERT_EQ(blocks.size(), 1u) << text;
  for (const std::string& name : uniforms) EXPECT_GE(program->GetUniformLocation(name.c_str()), 0) << name;
  for (const std::string& name : blocks) EXPECT_GE(program->GetUniformBlockIndex(name.c_str()), 0) << name;

  // Applying the graph uploads the lamp's tint to the primitive.
  primitive = context->CreatePrimitive();
  primitive->Bind();
  qvUseProgram(program->GetQVProgram());
  ASSERT_TRUE(graph->Apply(primitive, program, nullptr));
  const std::string tint = static_cast<ParameterValue*>(lamp->GetParameter("tint"))->GetNameMangled();
  float value[3] = {};
  const QVint size = QuarvelTestGetUniform(static_cast<QuarvelContextImp*>(context)->GetApiContext(),
                                           primitive->GetHandle(), program->GetUniformLocation(tint.c_str()), value,
                                           sizeof value);
  ASSERT_EQ(size, static_cast<QVint>(sizeof value));
  EXPECT_EQ(value[0], 1.0f);
  EXPECT_EQ(value[1], 0.5f);
  EXPECT_EQ(value[2], 0.25f);
}
