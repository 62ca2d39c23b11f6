// A shader's own graph seen from an outer graph: declarations of its root's
// methods, its values applied and its uploads handed on, its structure
// changes and its deletion reported.

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/ReferenceShaderGraph.h>
#include <Orvex/Effects/String.h>

#include <set>
#include <string>
#include <vector>

#include "../Parameters/EffectsFixture.h"
#include "GraphFixture.h"
#include "Support/KnownUniformsProgram.h"
#include "Support/ModulePtr.h"
#include "Support/RecordingGraph.h"
#include "Support/RecordingPrimitive.h"

using namespace Orvex;
using namespace Orvex::Effects;

namespace {

// Counts the notifications by kind. The listeners are bound to this object's address, so it has to
// stay where it was constructed for as long as they are registered.
struct ImplEvents {
  int values = 0, structures = 0, impls = 0, deletes = 0;
  // The comma operator discards the incremented count and returns true, so the callback reports
  // success whatever the count is.
  bool OnValue(IReferenceShader*) { return ++values, true; }
  bool OnStructure(IReferenceShader*) { return ++structures, true; }
  bool OnDelete(IReferenceShader*) { return ++deletes, true; }
  bool OnImpl() { return ++impls, true; }
  IReferenceShader::Listener value{this, &ImplEvents::OnValue};
  IReferenceShader::Listener structure{this, &ImplEvents::OnStructure};
  IReferenceShader::Listener destroy{this, &ImplEvents::OnDelete};
  IImplReferenceShader::ListenerImpl impl{this, &ImplEvents::OnImpl};
};

}  // namespace

class ReferenceShaderGraphTest : public GraphFixture {
 protected:
  // The inner graph is compiled before the reference is attached, and the listeners are added
  // after Init, so the counts in a test start from an attached, idle reference.
  void SetUp() override {
    GraphFixture::SetUp();
    ASSERT_TRUE(MakeGraph());
    Result result;
    ASSERT_TRUE(graph->Compile(&result)) << result.ToString();
    ASSERT_TRUE(reference.Init(graph.get(), &outer));
    reference.AddListenerChangeValue(events.value);
    reference.AddListenerChangeStructure(events.structure);
    reference.AddListenerDelete(events.destroy);
    reference.AddListenerChangeImpl(events.impl);
  }
  // The reference lets go before the base fixture is torn down; the last test shows that losing
  // the inner graph first raises an assert. That test has already called Shutdown itself, so this
  // second call has to be harmless.
  void TearDown() override {
    reference.Shutdown();
    GraphFixture::TearDown();
  }
  // The base fixture, and with it manager, is constructed before this member, so its address can
  // be used here. Members are destroyed in reverse order, which ends events before reference; the
  // Shutdown in TearDown comes ahead of both.
  Testing::RecordingGraph outer{&manager};
  ReferenceShaderGraph reference;
  ImplEvents events;
  AssertRecorder asserts;
};

TEST_F(ReferenceShaderGraphTest, TheOuterModuleGetsDeclarationsOfTheInnerRootsMethods) {
  EXPECT_EQ(reference.GetShader(), root);
  EXPECT_EQ(reference.GetGraph(), &outer);
  EXPECT_EQ(reference.GetCountParameters(), 0);
  EXPECT_EQ(reference.GetMethodMangled("Shade"), root->GetMethodMangled("Shade"));
  // Init leaves one collect delegate on the outer graph. RecordingGraph keeps it, and the test
  // runs it by hand on an empty module to see what it adds.
  ASSERT_EQ(outer.collects.size(), 1u);
  ModulePtr module(Module::Create());
  EXPECT_TRUE(outer.RunCollects(module.get()));
  EXPECT_TRUE(module->GetFunctionDefinitions().empty());
  std::set<std::string> declared;
  for (const FunctionPrototype* prototype : module->GetFunctionDeclarations())
    declared.insert(prototype->GetName()->GetString());
  // The set ignores order and would also hide a prototype declared twice. The root's constructor
  // is expected beside its two methods, under the prefix and the root's key.
  EXPECT_EQ(declared, (std::set<std::string>{root->GetMethodMangled("Shade"), root->GetMethodMangled("Unused"),
                                             "__ctor_" + root->GetKeyString()}));
}

TEST_F(ReferenceShaderGraphTest, UploadsOfTheInnerGraphAreHandedToTheOuterGraph) {
  // The value is set on the lamp, not on the root, so the one event also shows that a change
  // deeper in the inner graph arrives at the reference.
  ASSERT_TRUE(lamp->SetParameter(nullptr, "tint", Vector3f(0.0f, 1.0f, 0.0f)));
  EXPECT_EQ(events.values, 1);
  ASSERT_EQ(outer.updates.size(), 1u);
  // The upload handed on writes the new tint.
  const std::string tint = static_cast<ParameterValue*>(lamp->GetParameter("tint"))->GetNameMangled();
  KnownUniformsProgram program;
  program.known = {tint};
  RecordingPrimitive primitive;
  EXPECT_TRUE(outer.RunUpdates(&primitive, &program));
  ASSERT_EQ(primitive.calls.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the recorded call is left open.
  EXPECT_EQ(primitive.calls[0].rfind(tint + "@9 ", 0), 0u) << primitive.calls[0];
  // Applying a reference applies its inner graph: here one of the lamp
  // alone, whose only value is the tint.
  Graph lampGraph;
  ASSERT_TRUE(lampGraph.Init(&manager, IQVShader::kType_Ray, lamp, "Lamp"));
  Testing::RecordingGraph lampOuter{&manager};
  ReferenceShaderGraph lampReference;
  // Declared after both graphs, this reference is destroyed before them, which keeps the order
  // TearDown uses.
  ASSERT_TRUE(lampReference.Init(&lampGraph, &lampOuter));
  primitive.calls.clear();
  EXPECT_TRUE(lampReference.Apply(&primitive, &program));
  ASSERT_EQ(primitive.calls.size(), 1u);
  EXPECT_EQ(primitive.calls[0].rfind(tint + "@9 ", 0), 0u) << primitive.calls[0];
  // With no known uniform left, the same Apply that just succeeded has to fail.
  program.known.clear();
  EXPECT_FALSE(lampReference.Apply(&primitive, &program)) << "the inner graph's failure is the reference's";
}

TEST_F(ReferenceShaderGraphTest, AStructureChangeOfTheInnerGraphIsReportedAndRelayed) {
  Shader* other = Create("Lamp");
  // Replacing the light with another Lamp changes which shaders the compiled root uses. The cast
  // selects the IShader overload of SetParameter.
  ASSERT_TRUE(root->SetParameter(nullptr, "light", static_cast<IShader*>(other)));
  EXPECT_EQ(asserts.expressions, std::vector<std::string>{"false"});
  EXPECT_EQ(asserts.files, std::vector<std::string>{"ReferenceShaderGraph"});
  EXPECT_EQ(events.structures, 1);
}

TEST_F(ReferenceShaderGraphTest, TheInnerGraphGoingFirstIsReportedAndForgotten) {
  // Destroys the inner graph while the reference is still attached to it. The reference must drop
  // its pointer and stay usable: GetShader gives null and Apply returns false even for null
  // arguments.
  graph.reset();
  EXPECT_EQ(asserts.expressions, std::vector<std::string>{"false"});
  EXPECT_EQ(events.impls, 1);
  EXPECT_TRUE(outer.updates.empty()) << "dropping the inner graph's uploads is not handed on";
  EXPECT_EQ(reference.GetShader(), nullptr);
  EXPECT_FALSE(reference.Apply(nullptr, nullptr));
  reference.Shutdown();
  EXPECT_EQ(events.deletes, 1);
  // Shutdown also takes back the collect delegate that Init had added to the outer graph.
  EXPECT_TRUE(outer.collects.empty());
}
