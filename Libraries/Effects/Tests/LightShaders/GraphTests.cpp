// Light elements in a compiled graph: the elements of one array class reach
// the graph as their one array shader.

#include <Orvex/Effects/Graph.h>

#include <memory>
#include <string>

#include "../Graphs/GraphFixture.h"
#include "LightShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

class LightGraphTest : public LightShaderFixture {};

TEST_F(LightGraphTest, TwoElementsOfOneArrayClassCompileIntoOneCopyOfTheClassCode) {
  // Every function stays in the text, so each copy would show.
  ScopedEnvironment keepAll("KRM_DISABLE_EFFECTS_OPTIMIZATIONS", "1");
  Shader* receiverShader = Create("Receiver");
  ASSERT_NE(receiverShader, nullptr);
  Shader_LightShaderReceiver receiver;
  ASSERT_TRUE(receiver.Init(&manager, receiverShader));
  Shader* lights = ArrayShader("LightOtherArray", 4);
  IParameter* input = receiver.GetParameter("lights");
  ASSERT_TRUE(input->SetLength(2));
  ASSERT_TRUE(input->Set(Element(lights, 0), 0));
  ASSERT_TRUE(input->Set(Element(lights, 3), 1));
  Shader* shadows = ArrayShader("ShadowArray", 1);
  ASSERT_TRUE(receiver.GetParameter("one")->Set(static_cast<IShader*>(Element(shadows, 0))));

  Graph graph;
  ASSERT_TRUE(graph.Init(&manager, IQVShader::kType_Ray, receiverShader, "Lit"));
  Result result;
  ASSERT_TRUE(graph.Compile(&result)) << result.ToString();
  const std::string& text = graph.GetSourceLast();
  const std::string key = graph.GetNamePrinted(lights->GetKeyString());
  const std::string emit = "vec3 LightOtherArray_Emit" + key + "()\n{";
  EXPECT_EQ(Count(text, emit), 1) << text;
  EXPECT_EQ(Count(text, "void __ctor_LightOtherArray()\n{"), 1) << text;
  EXPECT_EQ(Count(text, "void __ctor_" + key + "()\n{"), 1) << text;
  // The receiver's array holds the array shader once, so its dispatch has
  // one case.
  EXPECT_EQ(Count(text, "return LightOtherArray_Emit" + key + "();"), 1) << text;
  graph.Shutdown();
}
