// Compiling graphs of fixture shaders: the printed text, the environment
// switch of the dead-function pass, the names of the API shaders and the
// translation of the API's compile log.

#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/ParameterValueArray.h>
#include <Orvex/Result.h>
#include <quarvel/quarvel_test.h>

#include <string>
#include <vector>

#include "GraphFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// The golden text of the fixture's ray graph: $g the graph's printed key
// name, $r and $l the root's and the lamp's, $w and $t the uniforms of the
// weights and the tint.
const char kGoldenRay[] =
    "uniform int __outputAttachmentIndex_o_color;\n"
    "\n"
    "uniformblock $w\n"
    "{\n"
    "\tfloat a[1];\n"
    "};\n"
    "\n"
    "\n"
    "ivec4 g_rayDepthMax;\n"
    "int g_rayDepthMaxDummy;\n"
    "int g_rayDepthMaxTotal;\n"
    "float g_rayMinContrib;\n"
    "varying vec3 Normal;\n"
    "varying vec4 Position_WorldSpace;\n"
    "uniform vec3 $t;\n"
    "uniform int $wLength;\n"
    "rayattribute int auxInfo;\n"
    "rayattribute vec3 color;\n"
    "rayattribute int depthInfo;\n"
    "rayattribute vec3 prefixPrimitiveAuxColor;\n"
    "rayattribute float prefixPrimitiveAuxFloat;\n"
    "rayattribute int samplingState;\n"
    "\n"
    "vec3 Lamp_Color$l();\n"
    "void Root_Shade$r();\n"
    "// optimizer removed prototype for never-called function Root_Unused$r;\n"
    "// optimizer removed prototype for empty function __ctor_Lamp;\n"
    "// optimizer removed prototype for empty function __ctor_Root;\n"
    "void __ctor_$r();\n"
    "// optimizer removed prototype for empty function __ctor_$l;\n"
    "void _ctor_instance$g();\n"
    "void _ctor_static$g();\n"
    "\n"
    "vec3 Lamp_Color$l()\n"
    "{\n"
    "\treturn $t;\n"
    "}\n"
    "\n"
    "void Root_Shade$r()\n"
    "{\n"
    "\taccumulate(__outputAttachmentIndex_o_color, (Lamp_Color$l()*$w.a[0]));\n"
    "}\n"
    "\n"
    "// optimizer removed definition of never-called function Root_Unused$r\n"
    "\n"
    "// optimizer removed definition of empty function __ctor_Lamp\n"
    "\n"
    "// optimizer removed definition of empty function __ctor_Root\n"
    "\n"
    "void __ctor_$r()\n"
    "{\n"
    "\t// optimizer removed call to empty function __ctor_$l\n"
    ";\n"
    "}\n"
    "\n"
    "// optimizer removed definition of empty function __ctor_$l\n"
    "\n"
    "void _ctor_instance$g()\n"
    "{\n"
    "\t__ctor_$r();\n"
    "}\n"
    "\n"
    "void _ctor_static$g()\n"
    "{\n"
    "\t// optimizer removed call to empty function __ctor_Root\n"
    ";\n"
    "\t// optimizer removed call to empty function __ctor_Lamp\n"
    ";\n"
    "}\n"
    "\n";

int LineOf(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  if (at == std::string::npos) return -1;
  int line = 1;
  for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

}  // namespace

class GraphCompile : public GraphFixture {
 protected:
  // The golden text with the names the graph printed: the keys numbered
  // from the graph's entry functions on, whatever their values.
  std::string Golden(std::string text) {
    text = Replace(text, "$wLength", "weights_g4_g5Length");
    text = Replace(text, "$w", "weights_g4_g5");
    text = Replace(text, "$t", "tint_g6_g7");
    text = Replace(text, "$g", "_g1");
    text = Replace(text, "$r", "_g2");
    return Replace(text, "$l", "_g3");
  }
  ScopedEnvironment optimisations{"KRM_DISABLE_EFFECTS_OPTIMIZATIONS", nullptr};
};

TEST_F(GraphCompile, ARayGraphPrintsItsWholeTreeWithLoweredAccumulate) {
  ASSERT_TRUE(MakeGraph());
  Result result;
  ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
  EXPECT_TRUE(graph->IsCompiled());
  EXPECT_EQ(graph->GetSourceLast(), Golden(kGoldenRay));
  EXPECT_EQ(graph->GetOutputsUsed(), std::set<std::string>{"o_color"});
  EXPECT_EQ(graph->GetCountOutputs(), 1);
}

TEST_F(GraphCompile, OnlyRayGraphsDeclareVaryings) {
  ASSERT_TRUE(MakeGraph(IQVShader::kType_Frame));
  ASSERT_TRUE(graph->AcquireAttribute(kType_Vec2, "uv", kTransformation_Coord));
  Result result;
  ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
  EXPECT_EQ(graph->GetSourceLast().find("varying"), std::string::npos) << graph->GetSourceLast();

  ASSERT_TRUE(MakeGraph(IQVShader::kType_Ray));
  ASSERT_TRUE(graph->AcquireAttribute(kType_Vec2, "uv", kTransformation_Coord));
  ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
  EXPECT_NE(graph->GetSourceLast().find("varying vec3 Normal;\nvarying vec4 Position_WorldSpace;\nvarying vec2 uv;\n"),
            std::string::npos)
      << graph->GetSourceLast();
}

TEST_F(GraphCompile, TheEnvironmentSwitchKeepsNeverCalledFunctions) {
  struct Case {
    const char* value;
    bool kept;
  };
  for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"yes", false}, Case{nullptr, false}}) {
    ScopedEnvironment switched("KRM_DISABLE_EFFECTS_OPTIMIZATIONS", c.value);
    ASSERT_TRUE(MakeGraph());
    Result result;
    ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
    const std::string& text = graph->GetSourceLast();
    const std::string unused = "float Root_Unused" + graph->GetNamePrinted(root->GetKeyString()) + "()\n{\n\treturn 2.0;\n}\n";
    EXPECT_EQ(text.find(unused) != std::string::npos, c.kept) << (c.value ? c.value : "unset") << "\n" << text;
    EXPECT_EQ(text.find("// optimizer removed definition of never-called function Root_Unused") == std::string::npos,
              c.kept)
        << text;
  }
}

// The printed text follows what a graph is, not the keys a session gave its
// objects: a second tree of the same classes, made in another order after
// other keys were made and given back (so it takes reused keys and new ones),
// prints the first tree's text, and its uniforms are found by their names.
TEST_F(GraphCompile, GraphsOfOneStructurePrintOneTextWhateverTheirKeys) {
  ASSERT_TRUE(MakeGraph());
  Result result;
  ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
  const std::string first = graph->GetSourceLast();

  std::vector<Shader*> made;
  for (int i = 0; i < 6; ++i) made.push_back(Create(i % 2 == 0 ? "Lamp" : "Root"));
  for (int i : {4, 1, 2}) manager.DestroyShader(made[i]);
  Shader* lamp2 = Create("Lamp");
  Shader* root2 = Create("Root");
  ASSERT_NE(lamp2, nullptr);
  ASSERT_NE(root2, nullptr);
  ASSERT_NE(root2->GetKeyString(), root->GetKeyString());
  ASSERT_TRUE(root2->SetParameter(nullptr, "light", static_cast<IShader*>(lamp2)));
  ASSERT_TRUE(root2->GetParameter("weights")->SetLength(2));
  const float weights[] = {0.5f, 0.25f};
  ASSERT_TRUE(root2->SetParameter(nullptr, "weights", weights, 2));
  Graph second;
  ASSERT_TRUE(second.Init(&manager, IQVShader::kType_Ray, root2, "Root"));
  ASSERT_TRUE(second.Compile(&result)) << result.ToString();
  EXPECT_EQ(second.GetSourceLast(), first);

  const std::string tint = static_cast<ParameterValue*>(lamp2->GetParameter("tint"))->GetNameMangled();
  EXPECT_EQ(second.GetNamePrinted(tint), "tint_g6_g7");
  EXPECT_EQ(second.GetNameTranslation()(tint), "tint_g6_g7");
  // The first lamp's tint shares the class's key but not the instance's: a
  // key the text does not hold stays as made, so the name matches nothing
  // printed.
  const std::string foreign = static_cast<ParameterValue*>(lamp->GetParameter("tint"))->GetNameMangled();
  EXPECT_NE(second.GetNamePrinted(foreign), "tint_g6_g7");
  EXPECT_EQ(first.find(second.GetNamePrinted(foreign)), std::string::npos);
  second.Shutdown();
  for (int i : {0, 3, 5}) manager.DestroyShader(made[i]);
}

// The printer orders declarations by the names it prints, never by the
// keys' values: trees of one structure whose keys were made in other orders
// (the lamp's before the root's, or across a change in the number of hex
// digits, where "_kf" sorts after "_k10") print the same text.
TEST_F(GraphCompile, TheOrderOfKeyCreationDoesNotChangeTheText) {
  struct Case {
    const char* name;
    bool lampFirst;
    int keysBefore;  // shaders made and kept before the tree's
  };
  const Case cases[] = {
      {"root, then lamp", false, 0},
      {"lamp, then root", true, 0},
      {"lamp, then root, after other keys", true, 5},
      {"root, then lamp, after other keys", false, 13},
  };
  std::string firstText;
  for (const Case& c : cases) {
    std::vector<Shader*> kept;
    for (int i = 0; i < c.keysBefore; ++i) kept.push_back(Create("Lamp"));
    Shader* first = Create(c.lampFirst ? "Lamp" : "Root");
    Shader* second = Create(c.lampFirst ? "Root" : "Lamp");
    ASSERT_NE(first, nullptr) << c.name;
    ASSERT_NE(second, nullptr) << c.name;
    Shader* treeRoot = c.lampFirst ? second : first;
    Shader* treeLamp = c.lampFirst ? first : second;
    ASSERT_TRUE(treeRoot->SetParameter(nullptr, "light", static_cast<IShader*>(treeLamp))) << c.name;
    ASSERT_TRUE(treeRoot->GetParameter("weights")->SetLength(2)) << c.name;
    const float weights[] = {0.5f, 0.25f};
    ASSERT_TRUE(treeRoot->SetParameter(nullptr, "weights", weights, 2)) << c.name;
    Graph tree;
    ASSERT_TRUE(tree.Init(&manager, IQVShader::kType_Ray, treeRoot, "Root")) << c.name;
    Result result;
    ASSERT_TRUE(tree.Compile(&result)) << c.name << ": " << result.ToString();
    if (firstText.empty())
      firstText = tree.GetSourceLast();
    else
      EXPECT_EQ(tree.GetSourceLast(), firstText) << c.name;
    tree.Shutdown();
    manager.DestroyShader(first);
    manager.DestroyShader(second);
    for (Shader* shader : kept) manager.DestroyShader(shader);
  }
}

TEST_F(GraphCompile, EveryCompileMakesANewApiShaderNamedWithTheCount) {
  ASSERT_TRUE(MakeGraph());
  const std::string mangled = graph->GetNameMangled();
  EXPECT_EQ(mangled, "Root" + Key(std::stoul(mangled.substr(6), nullptr, 16)).ToString());
  Result result;
  ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
  EXPECT_EQ(graph->GetQVShader()->GetName(), mangled + "_1");

  QuarvelTestFailNextCompile("ERROR: String 0 Line 1: refused\n");
  EXPECT_FALSE(graph->Compile(&result));
  EXPECT_FALSE(graph->IsCompiled());
  EXPECT_EQ(graph->GetQVShader()->GetName(), mangled + "_2");

  ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
  EXPECT_EQ(graph->GetQVShader()->GetName(), mangled + "_3");
  EXPECT_EQ(graph->GetCountCompiles(), 3u);
  // A new name reaches the API shader too.
  EXPECT_TRUE(graph->SetName("Other"));
  EXPECT_EQ(graph->GetQVShader()->GetName(), "Other");
}

TEST_F(GraphCompile, TheApiLogComesBackAsLibraryLines) {
  ASSERT_TRUE(MakeGraph());
  Result first;
  ASSERT_TRUE(graph->Compile(&first)) << first.ToString();
  const int returnLine = LineOf(graph->GetSourceLast(), "\treturn ");
  const int accumulateLine = LineOf(graph->GetSourceLast(), "\taccumulate(");
  ASSERT_GT(returnLine, 0);
  const std::string log = "ERROR: String 0 Line " + std::to_string(returnLine) + ": x\n" +
                          "WARNING: String 0 Line " + std::to_string(accumulateLine) + ": y\n" +
                          "ERROR: String 0 Line 12345678901234567890: z\n" + "2 errors\n";
  QuarvelTestFailNextCompile(log.c_str());
  Result result;
  EXPECT_FALSE(graph->Compile(&result));
  ASSERT_EQ(result.GetNumLines(), 1u);
  EXPECT_EQ(result.GetLine(0),
            "Lights.orfx:4: x\nLights.orfx:10: y\nERROR: String 0 Line 12345678901234567890: z\n2 errors\n");
}

TEST_F(GraphCompile, AnIncompleteRootIsRefusedWithAWord) {
  ASSERT_TRUE(root->SetParameter(nullptr, "light", static_cast<IShader*>(nullptr)));
  ASSERT_TRUE(MakeGraph());
  EXPECT_FALSE(graph->IsComplete());
  Result result;
  EXPECT_FALSE(graph->Compile(&result));
  EXPECT_EQ(result.GetLines(), std::vector<std::string>{"Graph 'Root': shader 'Root' is incomplete"});
  EXPECT_EQ(graph->GetQVShader(), nullptr);
}
