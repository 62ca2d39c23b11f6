// A shader's own graphs of the three kinds: made once and announced once,
// answered again, destroyed on request or with the shader, and chosen by a
// graph that binds the shader below its root.

#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IReferenceShader.h>

#include <string>
#include <vector>

#include "ShaderFixture.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

const char kLibrary[] =
    "interface ISource { vec3 Value(); }\n"
    "class Constant : ISource { input vec3 value = vec3(0.5); vec3 Value() { return value; } }\n"
    "class Show { input ISource m_rSource; void Render() { color = m_rSource.Value(); } }\n";

// The five own-graph operations of one kind.
struct Kind {
  const char* name;
  IQVShader::Type type;
  bool (IShader::*addListener)(IShader::ListenerCreateGraph&);
  bool (IShader::*removeListener)(IShader::ListenerCreateGraph&);
  IGraph* (IShader::*create)();
  IGraph* (IShader::*get)();
  bool (IShader::*destroy)();
};

const Kind kKinds[] = {
    {"Ray", IQVShader::kType_Ray, &IShader::AddListenerCreateGraphRay, &IShader::RemoveListenerCreateGraphRay,
     &IShader::CreateGraphRay, &IShader::GetGraphRay, &IShader::DestroyGraphRay},
    {"Frame", IQVShader::kType_Frame, &IShader::AddListenerCreateGraphFrame,
     &IShader::RemoveListenerCreateGraphFrame, &IShader::CreateGraphFrame, &IShader::GetGraphFrame,
     &IShader::DestroyGraphFrame},
    {"PrefixRay", IQVShader::kType_PrefixRay, &IShader::AddListenerCreateGraphPrefixRay,
     &IShader::RemoveListenerCreateGraphPrefixRay, &IShader::CreateGraphPrefixRay, &IShader::GetGraphPrefixRay,
     &IShader::DestroyGraphPrefixRay},
};

// What the create listeners and the graphs' delete listeners were told.
struct Told {
  std::vector<std::pair<IShader*, IGraph*>> created;
  std::vector<IGraph*> deleted;
  bool OnCreate(IShader* shader, IGraph* graph) { return created.emplace_back(shader, graph), true; }
  bool OnDelete(IGraph* graph) { return deleted.push_back(graph), true; }
  IShader::ListenerCreateGraph create{this, &Told::OnCreate};
  IGraph::Listener destroy{this, &Told::OnDelete};
};

}  // namespace

class OwnGraphs : public ShaderFixture, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    ShaderFixture::SetUp();
    Add("Sources.orfx", kLibrary);
    shader = Create("Constant");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE((shader->*GetParam().addListener)(told.create));
  }
  IGraph* Make() {
    IGraph* graph = (shader->*GetParam().create)();
    if (graph != nullptr) graph->AddListenerDelete(told.destroy);
    return graph;
  }

  Shader* shader = nullptr;
  Told told;
};

TEST_P(OwnGraphs, AreMadeOnceAnnouncedOnceAndAnsweredAgain) {
  ASSERT_TRUE(shader->SetName("Sky"));
  EXPECT_EQ((shader->*GetParam().get)(), nullptr);
  IGraph* graph = Make();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->GetType(), GetParam().type);
  EXPECT_EQ(graph->GetShader(), shader);
  EXPECT_EQ(graph->GetName(), "Sky");
  EXPECT_TRUE(graph->IsComplete());
  ASSERT_EQ(told.created.size(), 1u);
  EXPECT_EQ(told.created[0].first, shader);
  EXPECT_EQ(told.created[0].second, graph);

  EXPECT_EQ((shader->*GetParam().create)(), graph) << "the same graph";
  EXPECT_EQ(told.created.size(), 1u) << "announced once";
  EXPECT_EQ((shader->*GetParam().get)(), graph);
  EXPECT_EQ(shader->GetGraphOfType(GetParam().type), graph);
  // The root of its own graph is compiled as a node.
  EXPECT_EQ(graph->GetReferenceShader()->GetConstructor(), shader->GetConstructor());
}

TEST_P(OwnGraphs, DestroyDeletesTheGraphAndAnswersTrueWithoutOne) {
  IGraph* graph = Make();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(shader->GetCountReference(graph), 1u) << "the graph holds its root's reference";
  EXPECT_TRUE((shader->*GetParam().destroy)());
  EXPECT_EQ(told.deleted, std::vector<IGraph*>{graph});
  EXPECT_EQ((shader->*GetParam().get)(), nullptr);
  EXPECT_EQ(shader->GetCountReference(graph), 0u) << "the root's reference was given back";
  EXPECT_TRUE((shader->*GetParam().destroy)());

  // A later create makes a new graph and announces it again.
  ASSERT_NE(Make(), nullptr);
  EXPECT_EQ(told.created.size(), 2u);
}

TEST_P(OwnGraphs, GoWithTheShader) {
  IGraph* graph = Make();
  ASSERT_NE(graph, nullptr);
  ASSERT_TRUE((shader->*GetParam().removeListener)(told.create));
  manager.DestroyShader(shader);
  shader = nullptr;
  EXPECT_EQ(told.deleted, std::vector<IGraph*>{graph});
}

TEST_P(OwnGraphs, OnlyTheirOwnKindIsMade) {
  ASSERT_NE(Make(), nullptr);
  for (const Kind& other : kKinds)
    if (other.type != GetParam().type) { EXPECT_EQ((shader->*other.get)(), nullptr) << other.name; }
  EXPECT_EQ(shader->GetGraphOfType(IQVShader::kType_Vertex), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnGraphs, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// A graph that binds a shader owning a graph of its kind below its root sees
// the shader through the owned graph; a graph of another kind compiles the
// shader's own code.
TEST_F(ShaderFixture, AGraphBelowTheRootUsesTheShadersOwnGraphOfItsKind) {
  Add("Sources.orfx", kLibrary);
  Shader* source = Create("Constant");
  Shader* show = Create("Show");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(show, nullptr);
  IGraph* own = source->CreateGraphFrame();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(show->SetParameter(nullptr, "m_rSource", static_cast<IShader*>(source)));

  Graph frame, ray;
  ASSERT_TRUE(frame.Init(&manager, IQVShader::kType_Frame, show, "Frame"));
  ASSERT_TRUE(ray.Init(&manager, IQVShader::kType_Ray, show, "Ray"));
  IReferenceShader* throughOwn = source->GetReference(&frame);
  IReferenceShader* asNode = source->GetReference(&ray);
  ASSERT_NE(throughOwn, nullptr);
  ASSERT_NE(asNode, nullptr);
  EXPECT_EQ(throughOwn->GetConstructor(), "ReferenceShaderGraph");
  EXPECT_EQ(throughOwn->GetShader(), source);
  EXPECT_EQ(throughOwn->GetCountParameters(), 0);
  EXPECT_EQ(asNode->GetConstructor(), source->GetConstructor());
  EXPECT_EQ(asNode->GetCountParameters(), 1);

  // The frame graph declares the source's methods and leaves their code to
  // the owned graph, whose own compile keeps every method of its root.
  Result result;
  ASSERT_TRUE(frame.Compile(&result)) << result.ToString();
  const std::string value = source->GetMethodMangled("Value");
  EXPECT_NE(frame.GetSourceLast().find("vec3 " + value + "();"), std::string::npos) << frame.GetSourceLast();
  EXPECT_EQ(frame.GetSourceLast().find("vec3 " + value + "()\n"), std::string::npos) << frame.GetSourceLast();
  ASSERT_TRUE(own->Compile(&result)) << result.ToString();
  const std::string inner = static_cast<Graph*>(own)->GetSourceLast();
  EXPECT_NE(inner.find("vec3 " + value + "()\n"), std::string::npos) << inner;
  EXPECT_NE(inner.find("void " + source->GetConstructor() + "()\n"), std::string::npos) << inner;
  frame.Shutdown();
  ray.Shutdown();
}
